// Every screen of the play scene at the extreme rendering sizes the resolution rule can choose:
// controls on the screen and clear of each other (a popup's controls also clear of the
// controls it opens over), and every text inside its rectangle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/GameManager.h"
#include "content/SceneBuilders.h"
#include "gameplay/PlayScene.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/host/PhoneHost.h"
#include "platform/input/Input.h"
#include "platform/render/Rect.h"
#include "platform/render/TextRasterizer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiHitTest.h"
#include "platform/ui/UiTree.h"
#include "tests/app/TempDataDir.h"

namespace {

using CustomEnum::GameDataKey;
using CustomEnum::PlayState;

// A button as Look found it: its control name and its rectangle in rendered screen pixels, held by
// value so that it can be copied out of the Shown it came from.
struct Control {
    std::string name;
    fc::Rect rect;
};

// The result of one Look. A problem is ready-made text that starts with the name of the object or
// control at fault, and the tests filter on that wording: " over " marks an overlap of two
// controls.
struct Shown {
    std::vector<Control> controls;
    std::vector<std::string> problems;
};

bool Overlap(const fc::Rect& a, const fc::Rect& b) {
    // Half a pixel of slack, so that shared edges and rounding do not count: with a ending at x =
    // 100, b starting at 99.6 is clear of it (100.1 < 100 fails) and b starting at 99 is not.
    constexpr float e = 0.5f;
    return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height &&
           b.y + e < a.y + a.height;
}

std::string Describe(const fc::Rect& r) {
    std::string out = "[";
    out += std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " ";
    out += std::to_string(int(r.width)) + "x" + std::to_string(int(r.height)) + "]";
    return out;
}

// What the screen shows now: its buttons, and whatever lies off the screen or overflows.
Shown Look(const fc::Engine& engine) {
    Shown s;
    const float w = static_cast<float>(fc::Screen::RenderWidth());
    const float h = static_cast<float>(fc::Screen::RenderHeight());
    // The lambda returns void, which lets it use ASSERT_TRUE, as Look itself could not. A failed
    // assertion leaves the lambda for that one node only, and the walk goes on.
    fc::UiTree::Walk(engine, [&](const fc::UiNode& n) {
        const fc::Rect& r = n.screenRect;
        const bool drawn =
            n.object->GetComponent<fc::Button>() || n.object->GetComponent<fc::Text>();
        // The bounds are tested for each button or text, enabled or not; the two checks below take
        // enabled ones only.
        if (drawn &&
            (r.x < -0.5f || r.y < -0.5f || r.x + r.width > w + 0.5f || r.y + r.height > h + 0.5f))
            s.problems.push_back(n.object->Name() + " off the screen " + Describe(r));
        if (const auto* b = n.object->GetComponent<fc::Button>(); b && b->Enabled())
            s.controls.push_back({b->ControlName(), r});
        // Measures the text as rasterized now, so a translation or a long score is judged by its
        // real glyphs. The comparison uses the frame's own rectangle rather than screenRect,
        // because the font size and the wrap width are given in the frame's units.
        if (const auto* t = n.object->GetComponent<fc::Text>();
            t && t->Enabled() && !t->GetText().empty()) {
            fc::TextStyle style;
            style.pixelSize = t->FontSize();
            style.bold = t->Bold();
            style.wrapWidth = t->Wrap() ? static_cast<int>(std::lround(n.frame.rect.width)) : 0;
            const std::optional<fc::Picture> glyphs =
                fc::TextRasterizer::Render(t->GetText(), style);
            ASSERT_TRUE(glyphs) << t->GetText();
            // The outline adds its width on both sides: glyphs 100 wide with an outline of 2 need
            // a frame of 104, less the half pixel of slack.
            const float pad = 2.0f * t->OutlineWidth();
            if (glyphs->width + pad > n.frame.rect.width + 0.5f ||
                glyphs->height + pad > n.frame.rect.height + 0.5f)
                s.problems.push_back(n.object->Name() + " \"" + t->GetText() + "\" is " +
                                     std::to_string(glyphs->width) + "x" +
                                     std::to_string(glyphs->height) + " in " +
                                     Describe(n.frame.rect));
        }
    });
    // Takes each pair of enabled buttons once. Controls lying under an open popup are still in the
    // list, so a popup screen reports overlaps that its test has to sort out.
    for (size_t i = 0; i < s.controls.size(); ++i)
        for (size_t j = i + 1; j < s.controls.size(); ++j)
            if (Overlap(s.controls[i].rect, s.controls[j].rect))
                s.problems.push_back(s.controls[i].name + " over " + s.controls[j].name);
    return s;
}

// The parameter is the device's size, from which fc::Screen chooses the rendering size that Look
// measures against. Screen, Random and Input are shared by the whole process, so each test sets
// them up afresh.
class ScreensLayout : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        fc::Screen::SetDeviceSize(GetParam().first, GetParam().second);
        fc::Random::Seed(1);
        fc::Input::Get().Reset();
    }
    void TearDown() override {
        fc::Input::Get().Reset();
        // Puts the screen back to a fixed size, so that a later test in this process does not
        // inherit this parameter.
        fc::Screen::SetDeviceSize(640, 1136);
    }

    // Runs n whole frames, each in the order begin input, dispatch it to the UI, step the engine.
    // Press keeps the same order and puts its tap between the first two, so the tap is dispatched
    // in the frame it belongs to.
    void Steps(fc::Engine& engine, int n) {
        for (int i = 0; i < n; ++i) {
            fc::Input::Get().BeginFrame();
            fc::UiEventSystem::Process(engine, fc::Input::Get());
            engine.Step(fc::Time::FIXED_FRAME);
        }
    }
    // A touch on the control's centre through the real hit test, as a finger gives it.
    void Press(fc::Engine& engine, const std::string& name) {
        // The ASSERT_NE below ends Press alone: after a missing button the test body carries on
        // with the screen unchanged, and later checks may fail as a consequence.
        fc::Button* b = fc::UiHitTest::FindButtonByName(engine, name);
        ASSERT_NE(b, nullptr) << name;
        fc::Input::Get().BeginFrame();
        fc::Input::Get().InjectTap(*fc::UiHitTest::ScreenCenter(b->Object()));
        fc::UiEventSystem::Process(engine, fc::Input::Get());
        engine.Step(fc::Time::FIXED_FRAME);
    }
    static void ExpectClean(const Shown& s, const std::string& screen) {
        for (const std::string& p : s.problems) ADD_FAILURE() << screen << ": " << p;
    }
    // Returns the first control of that name, or nullptr. The pointer leads into s, so the Shown
    // must be kept in a variable for as long as the pointer is used.
    static const Control* Find(const Shown& s, const std::string& name) {
        for (const Control& c : s.controls)
            if (c.name == name) return &c;
        return nullptr;
    }

    // Built with the fixture before SetUp and destroyed after TearDown, so it outlives the engine
    // that a test body creates.
    TempDataDir m_data;
};

// One engine is led through home, tip, play, pause, result and share, so each stage needs the one
// before it to have opened and closed properly. Plain screens must have no problem at all; popup
// screens, where covered controls are still listed, get narrower checks.
TEST_P(ScreensLayout, EveryScreenFitsAndNoControlCoversAnother) {
    SCOPED_TRACE(std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second));
    fc::Engine engine;
    engine.RegisterScene("PlayScene", BuildPlayScene);
    ASSERT_TRUE(engine.LoadSceneNow("PlayScene"));
    Steps(engine, 5);
    // A long best score, so that the widest texts are tried.
    GameManager::Instance()->SetData(GameDataKey::BEST_SCORE, "88888");

    const Shown home = Look(engine);
    ExpectClean(home, "home");
    for (const char* name : {"START", "OURGAMES", "SOUND", "TIP"})
        EXPECT_TRUE(Find(home, name)) << name;

    Press(engine, "TIP");
    Steps(engine, 30);
    const Shown tip = Look(engine);
    const Control* close = Find(tip, "CLOSE");
    ASSERT_NE(close, nullptr);
    // Only CLOSE is compared with the other controls here, since it must not share its place with
    // one that the popup opened over.
    for (const Control& c : tip.controls)
        if (c.name != "CLOSE") {
            EXPECT_FALSE(Overlap(c.rect, close->rect)) << "CLOSE over " << c.name;
        }
    // Overlaps are dropped because the loop above has judged those that matter; what remains is
    // anything off the screen or too big for its rectangle.
    for (const std::string& p : tip.problems)
        if (p.find(" over ") == std::string::npos) ADD_FAILURE() << "tip: " << p;
    Press(engine, "CLOSE");
    Steps(engine, 30);

    Press(engine, "START");
    Steps(engine, 60);
    PlayScene* scene = engine.FindObjectOfType<PlayScene>();
    // The 60 steps after START must be enough to reach PLAY; everything below relies on a play
    // being under way.
    ASSERT_EQ(scene->PlayState(), PlayState::PLAY);
    scene->SetScore(88888);
    const Shown play = Look(engine);
    ExpectClean(play, "play");
    EXPECT_TRUE(Find(play, "PAUSE"));

    Press(engine, "PAUSE");
    Steps(engine, 30);
    const Shown pause = Look(engine);
    for (const char* name : {"CONTINUE", "RESTART"}) {
        const Control* c = Find(pause, name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_FALSE(Overlap(c->rect, Find(pause, "PAUSE")->rect)) << name << " over PAUSE";
    }
    // Only problems that mention PAUSE are passed over, since the loop above has compared it with
    // both popup buttons. CONTINUE over RESTART would still be reported.
    for (const std::string& p : pause.problems)
        if (p.find("PAUSE") == std::string::npos) ADD_FAILURE() << "pause: " << p;
    Press(engine, "CONTINUE");
    Steps(engine, 30);

    // One more than a tie is not enough to matter here, but 99999 is above the 88888 stored as
    // best score and still five digits wide. The state is then set directly, with no need to play
    // until the climber loses.
    scene->SetScore(99999);
    scene->SetPlayState(PlayState::GAMEOVER);
    Steps(engine, 120);
    const Shown result = Look(engine);
    ExpectClean(result, "result");
    for (const char* name : {"SHARE", "RANK", "RESTART", "OURGAMES"})
        EXPECT_TRUE(Find(result, name)) << name;

    // The share popup over the result: its own controls clear of each other, its CLOSE clear
    // of the result's controls under it.
    Press(engine, "SHARE");
    Steps(engine, 30);
    const Shown share = Look(engine);
    const Control* shareClose = Find(share, "CLOSE");
    ASSERT_NE(shareClose, nullptr);
    // The popup's four controls are copied out, to be compared with each other and apart from the
    // result's controls, which are in the same list.
    std::vector<Control> popup;
    for (const char* name : {"FACEBOOK", "TWITTER", "TUVIK", "CLOSE"}) {
        const Control* c = Find(share, name);
        ASSERT_NE(c, nullptr) << name;
        popup.push_back(*c);
    }
    for (size_t i = 0; i < popup.size(); ++i)
        for (size_t j = i + 1; j < popup.size(); ++j)
            EXPECT_FALSE(Overlap(popup[i].rect, popup[j].rect))
                << popup[i].name << " over " << popup[j].name;
    // Of the popup's controls only CLOSE must avoid the result's; the three share buttons may lie
    // over them.
    for (const char* name : {"SHARE", "RANK", "RESTART", "OURGAMES"})
        EXPECT_FALSE(Overlap(Find(share, name)->rect, shareClose->rect)) << "CLOSE over " << name;
    for (const std::string& p : share.problems)
        if (p.find(" over ") == std::string::npos) ADD_FAILURE() << "share: " << p;
}

// A rectangle of the tip panel's picture (540 x 720, y down) as it is drawn on the screen.
fc::Rect OnPanel(const fc::Rect& panel, float x0, float y0, float x1, float y1) {
    // Takes corners and gives a position and size. On a panel drawn 270 x 360 both factors are
    // 0.5, so the card (40, 110)-(500, 300) becomes 230 x 95 at (20, 55) from the panel's corner.
    const float kx = panel.width / 540.0f, ky = panel.height / 720.0f;
    return {panel.x + x0 * kx, panel.y + y0 * ky, (x1 - x0) * kx, (y1 - y0) * ky};
}

bool Inside(const fc::Rect& inner, const fc::Rect& outer) {
    constexpr float e = 0.5f;
    return inner.x + e >= outer.x && inner.y + e >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width + e &&
           inner.y + inner.height <= outer.y + outer.height + e;
}

// A positive d shrinks the rectangle by d on every side, and a negative one grows it; the tip test
// uses both.
fc::Rect Inset(const fc::Rect& r, float d) {
    return {r.x + d, r.y + d, r.width - 2.0f * d, r.height - 2.0f * d};
}

// Each lesson's sentence sits in its card (the wells drawn in popup_tip, picture pixels) with
// a margin, and as far from what the card draws: ground, climber, the tap rings, the items.
TEST_P(ScreensLayout, TipTextsLieInsideTheirCardsInEveryLanguage) {
    // text is the name of the text object, not its words. card and each entry of drawn are corners
    // x0, y0, x1, y1 in picture pixels, so they must be changed together with the picture.
    struct Lesson {
        const char* text;
        float card[4];
        std::vector<std::array<float, 4>> drawn;
    };
    const Lesson lessons[] = {
        {"TipJump",
         {40, 110, 500, 300},
         {{70, 119, 466, 181}, {252, 196, 328, 272}, {82, 210, 154, 282}}},
        {"TipItems", {40, 320, 500, 500}, {{138, 336, 358, 380}, {254, 384, 286, 418}, {70, 432, 466, 476}}},
        {"TipGround",
         {40, 520, 500, 680},
         {{70, 535, 466, 597}, {192, 584, 268, 660}, {132, 590, 192, 650}}},
    };
    constexpr float MARGIN = 6.0f;  // picture pixels
    for (const char* language : {"en", "ko", "ja", "zh-TW", "zh-CN"}) {
        SCOPED_TRACE(std::string(language) + " " + std::to_string(GetParam().first) + "x" +
                     std::to_string(GetParam().second));
        // Set before the scene is built, and each language gets a new engine, so no text is left
        // over from the language before.
        fc::PhoneHost::SetLanguage(language);
        fc::Engine engine;
        engine.RegisterScene("PlayScene", BuildPlayScene);
        ASSERT_TRUE(engine.LoadSceneNow("PlayScene"));
        Steps(engine, 5);
        Press(engine, "TIP");
        Steps(engine, 30);

        std::optional<fc::Rect> panel;
        std::map<std::string, fc::Rect> texts;
        fc::UiTree::Walk(engine, [&](const fc::UiNode& n) {
            if (n.object->Name() == "TipPanel") panel = n.screenRect;
            // Keyed by object name, so the names in lessons must match those the scene gives its
            // texts.
            if (n.object->GetComponent<fc::Text>()) texts[n.object->Name()] = n.screenRect;
        });
        ASSERT_TRUE(panel);
        // Keeps problems whose text begins with "Tip", that is, those of the tip's own objects.
        // This shows that the glyphs fit the text's rectangle, and the checks below place that
        // rectangle in the card.
        for (const std::string& p : Look(engine).problems)
            if (p.rfind("Tip", 0) == 0) ADD_FAILURE() << p;
        // The margin scales with the panel: 6 picture pixels are 3 on the screen when the panel is
        // 270 wide.
        const float margin = MARGIN * panel->width / 540.0f;
        for (const Lesson& l : lessons) {
            ASSERT_TRUE(texts.count(l.text)) << l.text;
            const fc::Rect box = texts[l.text];
            const fc::Rect card = OnPanel(*panel, l.card[0], l.card[1], l.card[2], l.card[3]);
            EXPECT_TRUE(Inside(box, Inset(card, margin)))
                << l.text << " " << Describe(box) << " in card " << Describe(card);
            for (const auto& d : l.drawn) {
                const fc::Rect r = OnPanel(*panel, d[0], d[1], d[2], d[3]);
                // The negative inset grows the drawn item by the margin, so a text that merely
                // comes too near counts as an overlap. At full panel size (252, 196)-(328, 272) is
                // kept clear from (246, 190) to (334, 278).
                EXPECT_FALSE(Overlap(box, Inset(r, -margin)))
                    << l.text << " " << Describe(box) << " near " << Describe(r);
            }
        }
    }
    // The setting outlasts the engines, so it is not left at the loop's last language for the
    // tests that follow.
    fc::PhoneHost::SetLanguage("");
}

// Device screens giving the rendering sizes 640x1136, 640x360 (16:9 landscape), 640x1493
// (21:9 phone), 1136x1136 and 757x1136.
INSTANTIATE_TEST_SUITE_P(Sizes, ScreensLayout,
                         ::testing::Values(std::pair{640, 1136}, std::pair{1920, 1080},
                                           std::pair{1080, 2520}, std::pair{1000, 1000},
                                           std::pair{640, 960}));

}  // namespace
