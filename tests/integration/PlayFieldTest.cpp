// The play field in the real play scene: real physics, real templates, headless frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/GameManager.h"
#include "content/SceneBuilders.h"
#include "gameplay/Block.h"
#include "gameplay/BlockLine.h"
#include "gameplay/BlockLineMaker.h"
#include "gameplay/Config.h"
#include "gameplay/PlayCamera.h"
#include "gameplay/PlayScene.h"
#include "gameplay/Player.h"
#include "gameplay/PlayerSpine.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEventSystem.h"
#include "tests/app/TempDataDir.h"
#include "tests/support/NoContentServer.h"
#include "tools/bot/AutoplayBot.h"

namespace {

using CustomEnum::PlayerState;
using CustomEnum::PlayState;

// What a body met, with where it was and where the bottom mark stood.
class ContactProbe final : public fc::Behaviour {
public:
    struct Hit {
        std::string tag;
        fc::Vec2 normal;
        float localY = 0, worldY = 0, bottomY = 0;
        bool inView = false;
    };
    std::vector<Hit> hits;
    PlayCamera* camera = nullptr;

    void OnContactBegin(const fc::Collision& c) override {
        Hit h{c.tag,
              c.Normal(),
              Object().LocalPosition().y,
              Object().Position().y,
              camera ? camera->GetBottomY() : 0.0f,
              Object().GetComponent<PlayerSpine>()->IsScreen()};
        hits.push_back(h);
    }
    const Hit* Last(const std::string& tag) const {
        for (auto it = hits.rbegin(); it != hits.rend(); ++it)
            if (it->tag == tag) return &*it;
        return nullptr;
    }
};

// One play of the real scene, driven frame by frame as the host does.
class Play {
public:
    static constexpr uint64_t SEED = 3;
    std::unique_ptr<fc::Engine> engine;
    std::array<ContactProbe*, 2> probes{};
    bool tapNext = false;
    fc::test::NoContentServer noContent;

    Play() {
        fc::Screen::SetDeviceSize(640, 1136);
        fc::Random::Seed(SEED);
        fc::Input::Get().Reset();
        engine = std::make_unique<fc::Engine>();
        engine->RegisterScene("PlayScene", BuildPlayScene);
        engine->LoadSceneNow("PlayScene");
        Frame();
        for (size_t i = 0; i < 2; ++i) {
            probes[i] = Spine(i)->Object().AddComponent<ContactProbe>();
            probes[i]->camera = Camera();
        }
    }
    ~Play() {
        engine.reset();
        fc::Input::Get().Reset();
    }
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;

    // One host frame: input, the interface step, the engine step.
    void Frame(AutoplayBot* bot = nullptr) {
        fc::Input::Get().BeginFrame();
        if (bot) bot->Update(*engine);
        if (tapNext) {
            // A finger in the middle of the screen, where no control is.
            fc::Input::Get().InjectTap(
                {fc::Canvas::TargetWidth() * 0.5f, fc::Canvas::TargetHeight() * 0.6f});
            tapNext = false;
        }
        fc::UiEventSystem::Process(*engine, fc::Input::Get());
        fc::HttpClient::Shared().Poll();
        engine->Step(fc::Time::FIXED_FRAME);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void TapInNextFrame() {
        tapNext = true;
        Frame();
    }

    PlayScene* Scene() const { return engine->FindObjectOfType<PlayScene>(); }
    Player* Character() const { return Scene()->m_player; }
    PlayerSpine* Spine(size_t i) const { return Character()->Spines()[i]; }
    PlayerSpine* View() const { return Character()->ScreenSpine(); }
    PlayCamera* Camera() const { return Scene()->m_playCamera; }
    BlockLineMaker* Maker() const { return Scene()->m_blockLineMaker; }
    int Score() const { return Scene()->GetScore().GetValue(); }
    BlockLine* Line(int n) const {
        for (BlockLine* l : Maker()->BlockLines())
            if (l->LineIndex() == n) return l;
        return nullptr;
    }
    static float Top(const BlockLine* l) { return l->Object().Position().y + 0.255f; }
    static float IceX(const BlockLine* l) {
        return Config::BLOCK_SIZE * static_cast<float>(l->IceIndex());
    }
    float ViewX() const { return View() ? View()->Object().LocalPosition().x : -100.0f; }

    void StartPlay() {
        Scene()->SetPlayState(PlayState::READY);
        for (int i = 0; i < 40 && Scene()->PlayState() != PlayState::PLAY; ++i) Frame();
        ASSERT_EQ(Scene()->PlayState(), PlayState::PLAY);
    }
    const ContactProbe::Hit* LastHit(const std::string& tag, const PlayerSpine* spine) const {
        return probes[spine == Spine(0) ? 0 : 1]->Last(tag);
    }
    // Walks until the body in view will stand `offset` right of `x` in the coming frame.
    bool WalkTo(float x, float offset, int maxFrames = 400) {
        const float step = Config::PLAYER_BASIC_SPEED * fc::Time::FIXED_FRAME;
        for (int i = 0; i < maxFrames; ++i) {
            const float next = ViewX() + step;
            if (next >= x + offset && next < x + offset + step) return true;
            Frame();
        }
        return false;
    }
    // Frames until the character rests on something (two frames without vertical speed).
    bool Settle(int maxFrames = 120) {
        int still = 0;
        for (int i = 0; i < maxFrames; ++i) {
            Frame();
            if (Scene()->PlayState() == PlayState::GAMEOVER) return false;
            const bool resting = View() && std::abs(View()->Body()->Velocity().y) < 1e-4f;
            still = resting ? still + 1 : 0;
            if (still >= 2) return true;
        }
        return false;
    }
    // Climbs from the line the character stands on to line `n` with a tap in the middle of the
    // window.
    void ClimbTo(int n) {
        BlockLine* line = Line(n);
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(WalkTo(IceX(line), 0.42f));
        TapInNextFrame();
        ASSERT_TRUE(Settle());
    }
    void PlayWithBot(AutoplayBot& bot, const std::function<bool()>& until, int maxFrames) {
        for (int i = 0; i < maxFrames && !until(); ++i) {
            Frame(&bot);
            ASSERT_NE(Scene()->PlayState(), PlayState::GAMEOVER) << "score " << Score();
        }
        ASSERT_TRUE(until());
    }
};

// The data folder comes first: the play's manager opens its saved data in the first frame.
struct WithDataDir {
    TempDataDir dataDir;
};

class PlayFieldTest : public ::testing::Test, public WithDataDir, public Play {
protected:
    void SetUp() override { ASSERT_EQ(Scene()->PlayState(), PlayState::HOME); }
};

TEST_F(PlayFieldTest, ATimedTapClimbsThroughTheIceOntoTheLine) {
    StartPlay();
    BlockLine* line = Line(1);
    const int k = line->IceIndex();
    ASSERT_TRUE(WalkTo(IceX(line), 0.42f));
    const float cameraBefore = Camera()->Object().Position().y;
    TapInNextFrame();
    EXPECT_EQ(Character()->PlayerState(), PlayerState::JUMP);
    EXPECT_EQ(View()->Body()->Velocity().y, Config::PLAYER_JUMP_ACCEL);  // mass 1: exactly 15.5
    ASSERT_TRUE(Settle());

    EXPECT_EQ(Score(), 1);
    EXPECT_EQ(Scene()->PlayState(), PlayState::PLAY);
    EXPECT_EQ(Character()->PlayerState(), PlayerState::WALK);
    // Only ice of the stretch was crushed, and some was.
    int crushed = 0;
    for (int i = 0; i < 13; ++i) {
        const bool c = line->Blocks()[static_cast<size_t>(i)]->IsCrash();
        crushed += c ? 1 : 0;
        if (c) {
            EXPECT_TRUE(i >= k && i <= k + 2) << "block " << i;
        }
    }
    EXPECT_GE(crushed, 1);
    // Standing on the line, 0.37 (the soles) above its top.
    EXPECT_NEAR(View()->Object().Position().y, Top(line) + 0.37f, 0.03f);
    // The bump from below asked the camera for the bumping height plus 3.67.
    const ContactProbe::Hit* bump = probes[0]->Last("CAMERA_MOVE") ? probes[0]->Last("CAMERA_MOVE")
                                                                   : probes[1]->Last("CAMERA_MOVE");
    ASSERT_NE(bump, nullptr);
    EXPECT_LT(bump->normal.y, 0.0f);
    EXPECT_EQ(Camera()->TargetY(), bump->localY + 3.6699998f);
    EXPECT_FALSE(line->CameraMoveBox()->Enabled());
    EXPECT_FALSE(line->ScoreBox()->Enabled());
    Frames(30);
    EXPECT_GT(Camera()->Object().Position().y, cameraBefore);
    EXPECT_EQ(Camera()->Object().Position().y, Camera()->TargetY());
    // The bottom mark now lies between the line stood on and the one below it.
    EXPECT_LT(Camera()->GetBottomY(), View()->Object().Position().y);
    EXPECT_GT(Camera()->GetBottomY(), Top(line) - 2.01f + 0.37f);
}

// The geometry's promise, measured: which tap frames climb from the floor to line 1.
TEST(PlayFieldWindow, TheTapWindowUnderTheIceIsAboutFourteenFramesWide) {
    TempDataDir dataDir;
    const float step = Config::PLAYER_BASIC_SPEED * fc::Time::FIXED_FRAME;
    std::vector<float> climbing;
    for (int frame = 0; frame < 40; ++frame) {
        // Each candidate tap in a fresh play with the same seed: the same line 1.
        Play play;
        play.StartPlay();
        const float offset = -0.6f + step * static_cast<float>(frame);
        ASSERT_TRUE(play.WalkTo(play.IceX(play.Line(1)), offset));
        play.TapInNextFrame();
        const bool stood = play.Settle();
        if (stood && play.Score() == 1) climbing.push_back(offset);
        if (!stood) {
            EXPECT_EQ(play.Scene()->PlayState(), PlayState::GAMEOVER) << offset;
        }
    }
    ASSERT_FALSE(climbing.empty());
    const int frames = static_cast<int>(climbing.size());
    RecordProperty("windowFrames", frames);
    RecordProperty("windowStart", std::to_string(climbing.front()));
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 16);
    // One unbroken window, starting at the stretch's left edge.
    EXPECT_NEAR(climbing.back() - climbing.front(), step * static_cast<float>(frames - 1), 1e-3f);
    EXPECT_NEAR(climbing.front(), 0.0f, 2 * step);
}

TEST_F(PlayFieldTest, ATapUnderTheSolidPartEndsThePlayByAnUndersideContact) {
    StartPlay();
    BlockLine* line = Line(1);
    ASSERT_TRUE(WalkTo(IceX(line), 1.25f));  // late: the body rises into the solid right of the ice
    TapInNextFrame();
    EXPECT_FALSE(Settle());
    ASSERT_EQ(Scene()->PlayState(), PlayState::GAMEOVER);
    EXPECT_EQ(Score(), 0);
    EXPECT_EQ(Character()->PlayerState(), PlayerState::GAMEOVER);
    const PlayerSpine* view = View();
    ASSERT_NE(view, nullptr);
    const ContactProbe::Hit* hit = LastHit("BLOCK", view);
    ASSERT_NE(hit, nullptr);
    EXPECT_LE(hit->normal.y, -0.9f);
    EXPECT_TRUE(hit->inView);
    // The losing body's collider slid left once; the bodies stopped walking.
    EXPECT_FLOAT_EQ(view->Box()->Offset().x, -0.3f);
    EXPECT_FALSE(view->IsMove());
}

TEST_F(PlayFieldTest, WithScoreZeroTheFloorNeverEndsThePlay) {
    StartPlay();
    ASSERT_LT(View()->Object().Position().y, Camera()->GetBottomY());  // already below the mark
    // A drop onto the floor: a contact with it below the mark.
    Character()->SetPositionY(View()->Object().LocalPosition().y + 0.5f);
    Frames(40);
    const ContactProbe::Hit* floor =
        probes[0]->Last("GROUND") ? probes[0]->Last("GROUND") : probes[1]->Last("GROUND");
    ASSERT_NE(floor, nullptr);
    EXPECT_LT(floor->worldY, floor->bottomY);
    Frames(400);
    EXPECT_EQ(Scene()->PlayState(), PlayState::PLAY);
}

TEST_F(PlayFieldTest, AfterAClimbFallingBackBelowTheBottomMarkEndsThePlay) {
    StartPlay();
    ClimbTo(1);
    ASSERT_EQ(Score(), 1);
    // No more taps: the character walks into the line's own ice stretch and drops to the floor.
    for (int i = 0; i < 300 && Scene()->PlayState() == PlayState::PLAY; ++i) Frame();
    ASSERT_EQ(Scene()->PlayState(), PlayState::GAMEOVER);
    const PlayerSpine* view = View();
    ASSERT_NE(view, nullptr);
    const ContactProbe::Hit* floor = LastHit("GROUND", view);
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floor->inView);
    EXPECT_LT(floor->worldY, floor->bottomY);
    EXPECT_EQ(Score(), 1);
}

TEST_F(PlayFieldTest, ASecondTapInTheAirSetsTheRiseBackToFullSpeed) {
    StartPlay();
    ASSERT_TRUE(WalkTo(IceX(Line(1)), 0.42f));
    TapInNextFrame();
    Frames(3);  // a tap needs the previous one lifted
    ASSERT_LT(View()->Body()->Velocity().y, Config::PLAYER_JUMP_ACCEL);
    TapInNextFrame();
    EXPECT_EQ(View()->Body()->Velocity().y, Config::PLAYER_JUMP_ACCEL);
    EXPECT_EQ(Character()->PlayerState(), PlayerState::JUMP);
}

TEST_F(PlayFieldTest, TapsThatAreNotForTheGameDoNotJump) {
    // Home screen and the half second after the start.
    TapInNextFrame();
    EXPECT_EQ(Character()->PlayerState(), PlayerState::WALK);
    Scene()->SetPlayState(PlayState::READY);
    Frames(3);
    TapInNextFrame();
    EXPECT_EQ(Character()->PlayerState(), PlayerState::WALK);
    Frames(40);
    ASSERT_EQ(Scene()->PlayState(), PlayState::PLAY);

    // A button of the in-play display under the finger.
    fc::GameObject* ui = nullptr;
    for (size_t i = 0; i < engine->ActiveScene().RootCount(); ++i)
        if (engine->ActiveScene().Root(i)->Name() == "PlayUI") ui = engine->ActiveScene().Root(i);
    ASSERT_NE(ui, nullptr);
    fc::GameObject* button = engine->CreateObject("PAUSE", ui->FindChild("PlayPanel"));
    auto* rt = button->AddComponent<fc::RectTransform>();
    rt->SetAnchor({0.5f, 0.4f});  // canvas y is up: 0.6 of the screen from the top
    rt->SetSizeDelta({200.0f, 200.0f});
    button->AddComponent<fc::Image>();
    button->AddComponent<fc::Button>()->SetControlName("PAUSE");
    TapInNextFrame();
    EXPECT_EQ(Character()->PlayerState(), PlayerState::WALK);
    button->SetActive(false);

    // Two fingers at once, and a finger that stays down.
    Frames(3);
    fc::Input::Get().BeginFrame();
    fc::Input::Get().PressTouch(1, {100.0f, 700.0f});
    fc::Input::Get().PressTouch(2, {500.0f, 700.0f});
    engine->Step(fc::Time::FIXED_FRAME);
    EXPECT_EQ(Character()->PlayerState(), PlayerState::WALK);
    fc::Input::Get().BeginFrame();
    fc::Input::Get().ReleaseTouch(2);
    engine->Step(fc::Time::FIXED_FRAME);
    EXPECT_EQ(Character()->PlayerState(), PlayerState::WALK);
    EXPECT_NEAR(View()->Body()->Velocity().y, 0.0f, 1e-4f);

    // The same finger lifted and put down again is a new tap.
    fc::Input::Get().Reset();
    Frames(2);
    TapInNextFrame();
    EXPECT_EQ(Character()->PlayerState(), PlayerState::JUMP);
}

TEST_F(PlayFieldTest, TheFifthItemTurnsTheLinesAboveToIceThatCarriesAfterTheBump) {
    AutoplayBot bot;
    // Lines 1 to 5 always carry an item: the bot's climbs collect them.
    PlayWithBot(
        bot,
        [this] {
            for (BlockLine* l : Maker()->BlockLines())
                if (l->IsSetIcePommetMode()) return true;
            return false;
        },
        3000);
    EXPECT_EQ(Scene()->GetIcePommet().GetValue(), 0);
    ASSERT_TRUE(Settle());
    const int score = Score();
    int iceLines = 0;
    for (BlockLine* l : Maker()->BlockLines()) {
        if (!l->IsSetIcePommetMode()) continue;
        ++iceLines;
        EXPECT_GE(l->LineIndex(), score - 1);
    }
    EXPECT_EQ(iceLines, 5);
    BlockLine* next = Line(score + 1);
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(next->IsSetIcePommetMode());
    for (const Block* b : next->Blocks()) EXPECT_TRUE(b->IsVisible() && b->Box()->IsTrigger());

    // A tap wherever the character happens to be goes up through the all-ice line.
    Frames(3);
    TapInNextFrame();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Score(), score + 1);
    EXPECT_NEAR(View()->Object().Position().y, Top(next) + 0.37f, 0.03f);
    EXPECT_EQ(Character()->PlayerState(), PlayerState::WALK);
    int open = 0;
    for (const Block* b : next->Blocks()) {
        if (b->IsCrash()) {
            ++open;
            EXPECT_FALSE(b->Box()->Enabled());
        } else {
            EXPECT_FALSE(b->Box()->IsTrigger());  // turned solid by the bump
        }
    }
    EXPECT_GE(open, 1);
}

TEST_F(PlayFieldTest, LinesBelowTheViewAreRecycledAndTheNumbersRunOn) {
    AutoplayBot bot;
    fc::ParticleSystem* snow = nullptr;
    const fc::Color untinted{1, 1, 1, 1};
    int checkedFrames = 0;
    PlayWithBot(
        bot,
        [&] {
            const auto& lines = Maker()->BlockLines();
            EXPECT_EQ(lines.size(), 10u);
            for (size_t i = 1; i < lines.size(); ++i)
                EXPECT_EQ(lines[i]->LineIndex(), lines[i - 1]->LineIndex() + 1);
            EXPECT_EQ(lines.back()->LineIndex(), Maker()->BlockLineIndex());
            ++checkedFrames;
            return Score() >= 34;
        },
        6000);
    ASSERT_TRUE(Settle());  // the score comes on the way up, the recycling with the bump
    const auto& lines = Maker()->BlockLines();
    // Climbing to line n recycles the lines up to n - 3: line n - 2 still shows its snow at
    // the bottom of the view until the next climb.
    EXPECT_EQ(lines.front()->LineIndex(), Score() - 2);
    EXPECT_EQ(lines.back()->LineIndex(), Score() + 7);
    const float bottom = Camera()->Object().Position().y - Config::SCREEN_HARF_RECT_Y;
    for (const BlockLine* l : lines) {
        EXPECT_FLOAT_EQ(l->Object().Position().y,
                        0.475f + 2.01f * static_cast<float>(l->LineIndex()));
        EXPECT_GE(l->Object().Position().y, bottom - 2.01f * 2.0f);
    }
    // Line 40 (ground style 4) exists by now: the snow has taken its tint.
    for (size_t i = 0; i < engine->ActiveScene().RootCount() && !snow; ++i)
        if (fc::GameObject* cam = engine->ActiveScene().Root(i); cam->Name() == "PlayCamera")
            snow = cam->FindChild("Snow")->GetComponent<fc::ParticleSystem>();
    ASSERT_NE(snow, nullptr);
    EXPECT_NE(snow->StartColor(), untinted);
    EXPECT_EQ(snow->StartColor(), GameManager::HexToColor("ffb9b787"));
    EXPECT_GT(checkedFrames, 1000);
}

// Top edge of what a line shows: the ground pieces (snow included) and the item.
float PictureTop(const BlockLine& l) {
    float top = -1e9f;
    auto raise = [&top](const fc::SpriteRenderer* sr) {
        if (!sr || !sr->Object().ActiveInHierarchy() || !sr->Sprite()) return;
        top = std::max(top, sr->Object().Position().y +
                                (1.0f - sr->Sprite()->Pivot().y) * sr->WorldSize().y);
    };
    raise(l.GroundPicture(0));
    raise(l.GroundPicture(1));
    raise(l.IcePommet()->GetComponent<fc::SpriteRenderer>());
    return top;
}

TEST_F(PlayFieldTest, ALineIsRecycledOnlyOnceAllOfItIsBelowTheView) {
    const fc::Camera* view = Camera()->Object().GetComponent<fc::Camera>();
    ASSERT_NE(view, nullptr);
    struct Seen {
        int lineIndex;
        float top;
    };
    std::vector<Seen> before;
    float viewBottom = 0.0f;
    int recycled = 0;
    AutoplayBot bot;
    PlayWithBot(
        bot,
        [&] {
            // The lines that went since the last frame left during this one, before the camera
            // moved on: the last drawn frame must not have shown any part of them.
            const auto& lines = Maker()->BlockLines();
            for (const Seen& s : before) {
                const bool live = std::any_of(lines.begin(), lines.end(), [&](const BlockLine* l) {
                    return l->LineIndex() == s.lineIndex;
                });
                if (live) continue;
                ++recycled;
                EXPECT_LT(s.top, viewBottom) << "line " << s.lineIndex << " left in view";
            }
            before.clear();
            for (const BlockLine* l : lines) {
                before.push_back({l->LineIndex(), PictureTop(*l)});
                EXPECT_GE(before.back().top, l->Object().Position().y + 0.35f) << "ground snow";
            }
            viewBottom = Camera()->Object().Position().y - view->HalfHeight();
            return Score() >= 40;
        },
        8000);
    EXPECT_GE(recycled, 30);
}

}  // namespace
