/*
 * Opens the list popup against a local test server and checks what the player sees, which files
 * land in the cache folder and what gets reported. A test sets its routes first, calls
 * ShowOurGamesUI and then runs frames, because the document and the pictures it names are taken up
 * as frames pass. AnsweredFrames suits requests that get an answer, while NetFrames lets time pass
 * for those left open. The popup shows at once with its loading CLOSE button, and the panel inside
 * it follows when the pictures are settled, so the tests watch the two objects separately.
 */
#include "screens/OurGamesUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "gameplay/PlayScene.h"
#include "platform/core/Screen.h"
#include "platform/render/Display.h"
#include "platform/render/TextRasterizer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/OurGameItemBtn.h"
#include "screens/ScrollView.h"
#include "tests/screens/PromoFixture.h"
#include "tests/support/TempDir.h"

namespace {

class OurGamesUITest : public PromoFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because the lookups below start from its canvas.
        PromoFixture::SetUp();
        popup = canvas->FindChild("OurGamesUI");
        ASSERT_NE(popup, nullptr);
        ui = popup->GetComponent<OurGamesUI>();
        panel = popup->FindChild("OurGamesPanel");
        scroll = panel->FindChild("GameScrollView")->GetComponent<ScrollView>();
        loadingClose = popup->FindChild("CLOSE")->GetComponent<fc::Button>();
        // The popup has to start closed, or finding it active later would not prove that the
        // opening did it.
        ASSERT_FALSE(popup->ActiveSelf());
    }

    /// An entry of the document.
    static nlohmann::json Entry(const std::string& name, const std::string& imagePath,
                                const std::string& bundle) {
        // A braced list of pairs that each begin with a string becomes a JSON object, not an
        // array. The name also ends the landing page address, which lets a test tell from the
        // opened URL which entry was touched.
        return {{"name", name},
                {"imagePath", imagePath},
                {"description", name + " in short"},
                {"rewardCoin", "0"},
                {"landingPageURL", "https://example.com/" + name},
                {"iosBundleID", "ios." + name},
                {"aosBundleID", bundle}};
    }
    // The entries are wrapped as {"games": [...]}. Calling this again within a test replaces the
    // route, so the next opening gets the new document.
    void ServeDocument(const std::vector<nlohmann::json>& entries) {
        server.SetRoute("/ourgames.json", 200, nlohmann::json{{"games", entries}}.dump());
    }
    // An entry whose aosBundleID equals this counts as our own game and is left out of the list.
    std::string OwnId() const { return fc::PhoneHost::ApplicationIdentifier(); }

    /// Opens the list and runs until its panel shows (answers awaited before each frame).
    void OpenAndFill() {
        ui->ShowOurGamesUI();
        // The loop ends with the panel or after FPS * 3 frames, so a list that never fills fails
        // the assertion instead of hanging. That assertion leaves this helper alone: the calling
        // test runs on after a failure.
        for (int i = 0; i < FPS * 3 && !panel->ActiveSelf(); ++i) AnsweredFrames(1);
        ASSERT_TRUE(panel->ActiveSelf());
    }

    fc::GameObject* Item(int i) const { return scroll->GetItem(i); }
    // The index counts the rows as listed, from 0, and must be below GetChildCount. The child must
    // exist and carry a Text, since nothing is checked on the way.
    std::string TextOf(int i, const std::string& child) const {
        return Item(i)->FindChild(child)->GetComponent<fc::Text>()->GetText();
    }
    fc::Image* ImageOf(int i) const {
        return Item(i)->FindChild("GameImage")->GetComponent<fc::Image>();
    }
    // The template is told by its texture's name. An image without a sprite gives false, so true
    // means the placeholder is really in place.
    bool HasTemplatePicture(int i) const {
        const fc::Image* image = ImageOf(i);
        return image->Sprite() && image->Sprite()->Texture()->Name() == "ourgames_placeholder";
    }
    // A file here is named after the last part of its picture's address: /img/a.png is kept as
    // a.png.
    std::string CacheFolder() const { return DataFolder() + "/ourgames"; }

    fc::GameObject* popup = nullptr;
    OurGamesUI* ui = nullptr;
    fc::GameObject* panel = nullptr;
    ScrollView* scroll = nullptr;
    fc::Button* loadingClose = nullptr;
};

TEST_F(OurGamesUITest, ListsEveryEntryButOursInOrderAndShowsThePanelLast) {
    const fc::Picture red = Plain(4, 3, 255, 0, 0);
    const fc::Picture blue = Plain(2, 5, 0, 0, 255);
    server.SetRoute("/img/red.png", 200, Png(red));
    server.SetRoute("/img/blue.png", 200, Png(blue));
    ServeDocument({Entry("Alpha", server.Url("/img/red.png"), "com.velmora.alpha"),
                   Entry("Ours", server.Url("/img/red.png"), OwnId()),
                   Entry("Bare", "", "com.velmora.bare"),
                   // The last entry counts too.
                   Entry("Omega", server.Url("/img/blue.png"), "com.velmora.omega")});

    ui->ShowOurGamesUI();
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_TRUE(loadingClose->Object().ActiveSelf());
    // The checks inside run at most once, in the first frame that shows the panel, since the loop
    // then ends. Omega is the fourth entry but sits at index 2, because our own entry takes no
    // row.
    for (int i = 0; i < FPS * 3 && !panel->ActiveSelf(); ++i) {
        AnsweredFrames(1);
        // Never shown before every picture is in.
        if (panel->ActiveSelf()) {
            ASSERT_EQ(scroll->GetChildCount(), 3);
            EXPECT_NE(Shown(ImageOf(2)), nullptr);
            EXPECT_EQ(*Shown(ImageOf(2)), blue);
        }
    }
    ASSERT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(loadingClose->Object().ActiveSelf());

    const std::vector<std::string> names = {"Alpha", "Bare", "Omega"};
    ASSERT_EQ(scroll->GetChildCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(TextOf(i, "Name"), names[i]);
        EXPECT_EQ(TextOf(i, "Description"), names[i] + " in short");
        // Control names count from 1 over the rows shown, not over the document: Bare is the third
        // entry but the second row, so it is GAME2.
        EXPECT_EQ(Item(i)->GetComponent<fc::Button>()->ControlName(),
                  "GAME" + std::to_string(i + 1));
    }
    EXPECT_EQ(*Shown(ImageOf(0)), red);
    // Bare has an empty imagePath, so there is nothing to load and the panel does not wait for it.
    EXPECT_TRUE(HasTemplatePicture(1));
    EXPECT_EQ(RequestsFor("/img/red.png"), 1) << "our own entry loads nothing";
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(OurGamesUITest, TheCaptionIsSetAtOpeningBeforeTheDocumentArrives) {
    // With the document withheld and no frame run after the opening, the caption can only have
    // been set inside ShowOurGamesUI itself.
    server.SetNoAnswer("/ourgames.json");
    ui->ShowOurGamesUI();
    const std::string caption = panel->FindChild("Caption")->GetComponent<fc::Text>()->GetText();
    EXPECT_EQ(caption, GameManager::Instance()->GetLanguageText(
                           CustomEnum::LanguageTextType::COMM_MOREGAMES));
    // Two empty strings would pass the comparison above, so an empty language text is ruled out
    // here.
    EXPECT_FALSE(caption.empty());
}

TEST_F(OurGamesUITest, ASecondOpeningFetchesTheDocumentAgainAndTakesPicturesFromTheCache) {
    const fc::Picture first = Plain(3, 3, 10, 200, 30);
    server.SetRoute("/img/a.png", 200, Png(first));
    ServeDocument(
        {Entry("A", server.Url("/img/a.png"), "com.velmora.a"), Entry("B", "", "com.velmora.b")});
    OpenAndFill();
    ASSERT_EQ(scroll->GetChildCount(), 2);
    fc::GameObject* oldFirst = Item(0);
    EXPECT_EQ(Decode(ReadFile(CacheFolder() + "/a.png")), first);

    // This close gets FPS frames to finish before the popup is expected inactive, unlike a close
    // during loading, which takes effect at once.
    ui->OnTouchButton("CLOSE");
    NetFrames(FPS);
    ASSERT_FALSE(popup->ActiveSelf());

    // The server's picture changes: the cached file is still the one shown.
    server.SetRoute("/img/a.png", 200, Png(Plain(3, 3, 250, 250, 0)));
    ServeDocument({Entry("A", server.Url("/img/a.png"), "com.velmora.a"),
                   Entry("B", "", "com.velmora.b"), Entry("C", "", "com.velmora.c")});
    OpenAndFill();
    EXPECT_EQ(RequestsFor("/ourgames.json"), 2);
    // The count spans both openings, so 1 means the second opening did not ask the server for the
    // picture.
    EXPECT_EQ(RequestsFor("/img/a.png"), 1);
    // Rows left from the first opening would make this five: two old and three new.
    ASSERT_EQ(scroll->GetChildCount(), 3) << "the old entries are gone";
    EXPECT_NE(Item(0), oldFirst);
    EXPECT_EQ(TextOf(2, "Name"), "C");
    EXPECT_EQ(*Shown(ImageOf(0)), first);
}

TEST_F(OurGamesUITest, AJpegIsCachedAsPngUnderItsOwnName) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 100, 50));
    fc::test::TempDir tmp("jpeg");
    ASSERT_EQ(IMG_SaveJPG(surface, tmp.File("x.jpg").c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    const std::string jpeg = ReadFile(tmp.File("x.jpg"));
    server.SetRoute("/img/photo.jpg", 200, jpeg, {{"Content-Type", "image/jpeg"}});
    ServeDocument({Entry("A", server.Url("/img/photo.jpg"), "com.velmora.a")});
    OpenAndFill();

    // The cached file keeps the name from the address, .jpg included, although its content is PNG,
    // as the signature check below shows.
    EXPECT_EQ(FilesIn(CacheFolder()), std::vector<std::string>{"photo.jpg"});
    const std::string cached = ReadFile(CacheFolder() + "/photo.jpg");
    // These eight bytes open every PNG file.
    EXPECT_EQ(cached.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // JPEG loses detail, so the expected pixels come from decoding the served JPEG and not from
    // the fill colour 200, 100, 50.
    EXPECT_EQ(Decode(cached), *fc::Picture::Decode(jpeg));
    EXPECT_EQ(*Shown(ImageOf(0)), *fc::Picture::Decode(jpeg));
}

TEST_F(OurGamesUITest, AFailedDocumentAlertsAndClosesTheList) {
    // No route: the server answers 404.
    ui->ShowOurGamesUI();
    AnsweredFrames(FPS + 2);
    const std::vector<fc::HostOverlay> shown = Dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "");
    EXPECT_EQ(shown[0].message, CommErr());
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
    // One trace entry means the failure was reported once, not again in a later frame.
    EXPECT_EQ(Traced("dialog").size(), 1u);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_EQ(scroll->GetChildCount(), 0);
}

TEST_F(OurGamesUITest, AnUnansweredDocumentTimesOutAfterTenSecondsAndClosesTheList) {
    server.SetNoAnswer("/ourgames.json");
    ui->ShowOurGamesUI();
    // This stops at 9.5 seconds and the next run at 10.5, so the ten-second limit is bracketed by
    // half a second on each side.
    NetFrames(FPS * 9 + FPS / 2);
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_TRUE(Dialogs().empty());

    NetFrames(FPS);
    EXPECT_EQ(Dialogs().size(), 1u);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(OurGamesUITest, ClosingWhileTheDocumentLoadsDropsItsLateAnswer) {
    const struct {
        const char* what;
        bool backKey;
    } cases[] = {{"the CLOSE shown while loading", false}, {"the back key", true}};
    // The picture can be fetched, so an entry built from the dropped document would show up in the
    // request count at the end.
    server.SetRoute("/img/a.png", 200, Png(Plain(2, 2, 1, 2, 3)));
    ServeDocument({Entry("A", server.Url("/img/a.png"), "com.velmora.a")});
    // Both rounds use the same popup, so the first close must also leave it fit to open again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui->ShowOurGamesUI();
        WaitTransfers();  // the answer is in; the list has not seen it yet
        if (c.backKey)
            PressBack();
        else
            loadingClose->Press();
        EXPECT_FALSE(popup->ActiveSelf()) << "closed at once";

        // These frames give the answer that is already in its chance to be taken up. A list that
        // ignored the close would fill or open again here.
        AnsweredFrames(FPS * 2);
        EXPECT_FALSE(popup->ActiveSelf());
        EXPECT_EQ(scroll->GetChildCount(), 0);
        EXPECT_TRUE(Dialogs().empty());
    }
    EXPECT_EQ(RequestsFor("/img/a.png"), 0);
}

TEST_F(OurGamesUITest, ClosingWhileTheDocumentLoadsEndsItsWaitWithoutAWord) {
    // The play scene's loading indicator, which the list's request shows.
    fc::GameObject* loading = engine.CreateObject("LoadingUI");
    // Just the indicator is wired, which is the part of the play scene that the list's request
    // touches here.
    PlayScene::Wiring wiring;
    wiring.loadingUIObj = loading;
    engine.CreateObject("PlayScene")->AddComponent<PlayScene>()->Wire(wiring);
    NetFrames(1);
    server.SetNoAnswer("/ourgames.json");
    const struct {
        const char* what;
        bool backKey;
    } cases[] = {{"the CLOSE shown while loading", false}, {"the back key", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui->ShowOurGamesUI();
        NetFrames(FPS * 3);
        // The indicator has to be up before the close, or finding it hidden afterwards would prove
        // nothing. Three seconds is well short of the time-out.
        ASSERT_TRUE(loading->ActiveSelf());
        if (c.backKey)
            PressBack();
        else
            loadingClose->Press();
        EXPECT_FALSE(popup->ActiveSelf());
        EXPECT_FALSE(loading->ActiveSelf()) << "the indicator stays over the next play";
        // With the three seconds before the close this makes 15, past the ten-second limit, so a
        // wait still running would have raised its alert by now.
        NetFrames(FPS * 12);
        EXPECT_FALSE(loading->ActiveSelf());
        EXPECT_TRUE(Dialogs().empty()) << "a time-out alert for a list nobody waits for";
    }

    // A list the player still waits for tells them.
    ui->ShowOurGamesUI();
    // The same unanswered request does alert after 11 seconds when nobody closes the list. The
    // silence in the rounds above therefore comes from the close and not from a time-out that
    // never fires.
    NetFrames(FPS * 11);
    EXPECT_EQ(Dialogs().size(), 1u);
    EXPECT_FALSE(loading->ActiveSelf());
    EXPECT_FALSE(popup->ActiveSelf());
}

TEST_F(OurGamesUITest, EachEntryIsReadOnItsOwn) {
    nlohmann::json coins = Entry("Coins", "", "com.velmora.coins");
    coins["rewardCoin"] = 100;  // nothing uses it
    nlohmann::json noIos = Entry("NoIos", "", "com.velmora.noios");
    // A null here does not cost the entry its row, whereas a name or landing page of the wrong
    // type, as below, does.
    noIos["iosBundleID"] = nullptr;
    nlohmann::json badName = Entry("BadName", "", "com.velmora.badname");
    badName["name"] = 5;
    nlohmann::json badPage = Entry("BadPage", "", "com.velmora.badpage");
    badPage["landingPageURL"] = nlohmann::json::array();
    // Eight elements go in and four rows come out: badName, the bare string, the null and badPage
    // are dropped. Omega comes last to show that reading goes on past the broken ones.
    ServeDocument({Entry("Alpha", "", "com.velmora.alpha"), coins, badName, "an entry?", nullptr,
                   noIos, badPage, Entry("Omega", "", "com.velmora.omega")});
    OpenAndFill();
    const std::vector<std::string> names = {"Alpha", "Coins", "NoIos", "Omega"};
    ASSERT_EQ(scroll->GetChildCount(), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(TextOf(static_cast<int>(i), "Name"), names[i]);
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(OurGamesUITest, APictureKeepsItsShapeInsideTheSlot) {
    // The display has the render size, so the screen positions from ScreenRect can be used
    // directly as pixel positions in ReadPixel.
    std::unique_ptr<fc::Display> display =
        fc::Display::Create(true, fc::Screen::RenderWidth(), fc::Screen::RenderHeight(), "list");
    ASSERT_NE(display, nullptr);
    server.SetRoute("/img/wide.png", 200, Png(Plain(40, 30, 255, 0, 0)));  // 4:3
    server.SetRoute("/img/tall.png", 200, Png(Plain(30, 40, 0, 0, 255)));  // 3:4
    ServeDocument({Entry("Wide", server.Url("/img/wide.png"), "com.velmora.wide"),
                   Entry("Tall", server.Url("/img/tall.png"), "com.velmora.tall")});
    OpenAndFill();
    NetFrames(FPS);  // the opening motion ends
    display->DrawFrame(engine);
    auto px = [&](float x, float y) {
        return display->ReadPixel(static_cast<int>(x), static_cast<int>(y));
    };
    const struct {
        int item;
        bool wide;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wide ? "4:3" : "3:4");
        const fc::Rect slot = ScreenRect(ImageOf(c.item)->Object());
        ASSERT_FALSE(slot.Empty());
        const fc::Vec2 m = slot.Center();
        // Channels run from 0 to 1. The wide picture is red and the tall one blue, so neither
        // row's picture can pass for the other's, and the margins allow for small drawing
        // differences.
        auto isPicture = [&](fc::Color p) {
            return c.wide ? p.r > 0.9f && p.b < 0.1f : p.b > 0.9f && p.r < 0.1f;
        };
        EXPECT_TRUE(isPicture(px(m.x, m.y)));
        // The picture leaves an eighth of the slot free at each end of its short side.
        const float band = (c.wide ? slot.height : slot.width) / 16.0f;
        // A sixteenth is the middle of the free eighth. In a square slot of 160, a 4:3 picture is
        // 120 high and leaves 20 above and below, so the probe at 10 must miss it.
        const fc::Vec2 free = c.wide ? fc::Vec2{m.x, slot.y + band} : fc::Vec2{slot.x + band, m.y};
        // The same inset along the other axis must hit the picture, which fills the slot there.
        // The first probe catches stretching, this one a picture drawn too small.
        const fc::Vec2 held = c.wide ? fc::Vec2{slot.x + band, m.y} : fc::Vec2{m.x, slot.y + band};
        EXPECT_FALSE(isPicture(px(free.x, free.y))) << "stretched to the slot";
        EXPECT_TRUE(isPicture(px(held.x, held.y)));
    }
}

TEST_F(OurGamesUITest, LongTextsAreCutToTheirBoxesWithAnEllipsis) {
    std::string longDescription;
    while (longDescription.size() < 300) longDescription += "Climb the frozen tower higher ";
    // The phrase is 30 bytes, so ten rounds already give 300. The resize keeps that length exact
    // if the phrase is changed.
    longDescription.resize(300);
    nlohmann::json longOne = Entry("A", "", "com.velmora.long");
    longOne["name"] = "The Endless Frozen Tower of the Northern Lights Deluxe Edition";
    longOne["description"] = longDescription;
    nlohmann::json wide = Entry("B", "", "com.velmora.wide");
    wide["name"] = "雪山のとても長い名前のゲームです雪山のとても長い名前";  // cut between characters
    ServeDocument({longOne, wide, Entry("Short", "", "com.velmora.short")});
    OpenAndFill();
    ASSERT_EQ(scroll->GetChildCount(), 3);

    // The ellipsis is one character but three bytes in UTF-8, and the lengths below count bytes.
    const std::string ellipsis = "\xE2\x80\xA6";
    auto check = [&](int item, const std::string& child, const std::string& whole) {
        SCOPED_TRACE(child + " of entry " + std::to_string(item));
        const fc::GameObject* o = Item(item)->FindChild(child);
        const auto* text = o->GetComponent<fc::Text>();
        const fc::Vec2 box = o->GetComponent<fc::RectTransform>()->SizeDelta();
        const std::string shown = text->GetText();
        // With a shorter text the unsigned subtraction below would wrap and substr would throw, so
        // the lambda returns here. The other checks of the test still run.
        ASSERT_GT(shown.size(), ellipsis.size());
        EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
        const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
        EXPECT_EQ(whole.substr(0, kept.size()), kept) << "the start of the text is kept";
        // For the 300-byte description this asks for more than 37 bytes kept, so a text cut to
        // almost nothing fails even though it fits its box.
        EXPECT_GT(kept.size(), whole.size() / 8) << "cut far more than needed";
        // The shown text is rendered again with the widget's own size, weight and wrapping, so the
        // fit is measured on the real glyphs and not taken from the widget's word.
        fc::TextStyle style;
        style.pixelSize = text->FontSize();
        style.bold = text->Bold();
        style.wrapWidth = text->Wrap() ? static_cast<int>(box.x) : 0;
        const std::optional<fc::Picture> set = fc::TextRasterizer::Render(shown, style);
        ASSERT_TRUE(set.has_value());
        EXPECT_LE(set->width, box.x);
        // A text on a single line is held to its box's width alone. A wrapped one can also grow
        // downwards, so its height counts too.
        if (text->Wrap()) {
            EXPECT_LE(set->height, box.y);
        }
    };
    check(0, "Name", longOne["name"]);
    check(0, "Description", longDescription);
    check(1, "Name", wide["name"]);
    EXPECT_EQ(TextOf(2, "Name"), "Short") << "a text that fits stays whole";
    EXPECT_EQ(TextOf(2, "Description"), "Short in short");
}

TEST_F(OurGamesUITest, ThePanelWaitsForAPictureAndTheBackKeyLeavesMeanwhile) {
    server.SetNoAnswer("/img/slow.png");
    ServeDocument({Entry("A", "", "com.velmora.a"),
                   Entry("Slow", server.Url("/img/slow.png"), "com.velmora.slow")});
    ui->ShowOurGamesUI();
    WaitTransfers();
    // Twenty seconds is twice the document's limit, so that limit plainly does not carry over to
    // pictures.
    NetFrames(FPS * 20);  // a picture load has no time limit of its own
    // The rows are built as soon as the document is read. What the missing picture holds back is
    // the panel, not the list's content.
    ASSERT_EQ(scroll->GetChildCount(), 2);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_TRUE(Dialogs().empty());

    PressBack();
    EXPECT_FALSE(popup->ActiveSelf());
    // Frames go on after the close to show that the load still pending does not bring the panel up
    // later.
    NetFrames(FPS);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(OurGamesUITest, BadDocumentsListNothingAndBadPicturesKeepTheTemplate) {
    const struct {
        const char* what;
        std::string body;
    } documents[] = {
        {"not JSON", "{\"games\": [ {\"name\": "},
        {"games not a list", "{\"games\": 5}"},
        {"a list, not an object", "[1, 2]"},
        {"an empty body", ""},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.what);
        server.SetRoute("/ourgames.json", 200, d.body);
        // The helper asserts that the panel shows. A document that arrives but cannot be used
        // gives an empty list without an alert, whereas a failed request alerts and closes the
        // popup.
        OpenAndFill();
        EXPECT_EQ(scroll->GetChildCount(), 0);
        EXPECT_TRUE(Dialogs().empty());
        ui->OnTouchButton("CLOSE");
        NetFrames(FPS);
        EXPECT_FALSE(popup->ActiveSelf());
    }

    server.SetRoute("/img/text.png", 200, "this is no picture");
    server.SetRoute("/img/gone.png", 404, "");
    ServeDocument({Entry("Text", server.Url("/img/text.png"), "com.velmora.t"),
                   Entry("Gone", server.Url("/img/gone.png"), "com.velmora.g")});
    // One address answers 200 with bytes that do not decode, the other 404. Both count as settled,
    // so the panel still appears.
    OpenAndFill();
    ASSERT_EQ(scroll->GetChildCount(), 2);
    EXPECT_TRUE(HasTemplatePicture(0));
    EXPECT_TRUE(HasTemplatePicture(1));
    // Bytes that do not decode must not be cached, or later openings would find them in place of a
    // picture.
    EXPECT_TRUE(FilesIn(CacheFolder()).empty());
}

// The event name is ourgames_ plus the bundle, with the prefix that the first and third cases
// share taken out wherever it occurs. The third holds it twice and ends as duo.x, while the second
// lacks it and stays whole.
TEST_F(OurGamesUITest, TouchingAnEntryOpensItsPageAndReportsIt) {
    const struct {
        std::string bundle;
        std::string eventName;
    } cases[] = {
        {"com.velmora.puzzle", "ourgames_puzzle"},
        {"org.other.game", "ourgames_org.other.game"},
        {"com.velmora.duo.com.velmora.x", "ourgames_duo.x"},
    };
    std::vector<nlohmann::json> entries;
    // The bundle doubles as the name, so it also ends the page address that is checked below.
    for (const auto& c : cases) entries.push_back(Entry(c.bundle, "", c.bundle));
    ServeDocument(entries);
    OpenAndFill();
    ASSERT_EQ(scroll->GetChildCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].bundle);
        // The opened addresses are cleared so that each round sees its own. The analytics trace is
        // not, so its size is noted and one more entry is expected.
        fc::PhoneHost::ClearOpenedURLs();
        const size_t before = Traced("analytics").size();
        Item(i)->GetComponent<OurGameItemBtn>()->OnTouchButton();
        Frames(1);
        const std::vector<fc::OpenedURL> opened = fc::PhoneHost::OpenedURLs();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].url, "https://example.com/" + cases[i].bundle);
        const std::vector<nlohmann::json> sent = Traced("analytics");
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back()["name"], "our_games");
        EXPECT_EQ(sent.back()["param"], cases[i].eventName);
        EXPECT_EQ(sent.back()["value"], "button_click");
    }
}

}  // namespace
