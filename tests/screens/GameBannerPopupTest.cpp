/*
 * Runs the banner popup against a test server: it asks for a JSON list of banners, picks an
 * eligible one, fetches or reuses its picture and opens the panel. Tests set the server's routes,
 * ask for the banner as the home screen does, advance frames, and then look at the popup's object,
 * its panel, the requests made and the files stored. The popup object and the panel inside it are
 * separate states: the object may be active while it waits, and the panel opens with a picture. A
 * shown flag in GameManager stops further requests, so tests that show several banners clear it in
 * between.
 */
#include "screens/GameBannerPopup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/PlayScene.h"
#include "platform/core/Screen.h"
#include "platform/render/Display.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiHitTest.h"
#include "tests/screens/PromoFixture.h"

namespace {

class GameBannerPopupTest : public PromoFixture {
protected:
    // The base fixture has to be set up first, because the screens and the server used below come
    // from it. The popup must start inactive; the tests read its activation as a sign of progress.
    void SetUp() override {
        PromoFixture::SetUp();
        popup = &screens.gameBannerPopup->Object();
        banner = screens.gameBannerPopup;
        panel = popup->FindChild("BannerPanel");
        image = panel->FindChild("LANDING")->GetComponent<fc::Image>();
        ASSERT_FALSE(popup->ActiveSelf());
        server.SetRoute("/banner/a.png", 200, Png(picA));
        server.SetRoute("/banner/b.png", 200, Png(picB));
    }

    // The landing page ends in the name, so a test can tell from the URL which banner was chosen.
    // The last parameter is the aosBundleID, the field that makes a banner count as the app's own
    // when it equals OwnId().
    static nlohmann::json Banner(const std::string& name, bool active, const std::string& image,
                                 const std::string& bundle) {
        return {{"name", name},
                {"isActive", active},
                {"imagePath", image},
                {"landingPageURL", "https://example.com/" + name},
                {"iosBundleID", "ios." + name},
                {"aosBundleID", bundle}};
    }
    // Replaces the document for later requests; one already answered is not affected. The active
    // argument is the switch for the whole document, apart from the isActive of a single banner.
    void ServeDocument(const std::vector<nlohmann::json>& banners, bool active = true) {
        server.SetRoute("/GameBanner.json", 200,
                        nlohmann::json{{"games", banners}, {"isActive", active}}.dump());
    }
    std::string OwnId() const { return fc::PhoneHost::ApplicationIdentifier(); }
    // This hides the base fixture's Shown(image), because name lookup stops at the class that
    // declares the name. That is why the tests write PromoFixture::Shown to get the picture.
    bool Shown() const { return GameManager::Instance()->IsGameBannerPopup(); }

    /// Asks for the banner as HOME does and runs until the document and picture are handled.
    void Show() {
        banner->ShowGameBannerPopup();
        AnsweredFrames(FPS + 4 + ImageLoad::FRAMES_TO_DECODE);
    }

    /// Whether anything under the popup's object is drawn: an active, enabled image.
    static bool Draws(const fc::GameObject& o) {
        if (!o.ActiveInHierarchy()) return false;
        if (const fc::Image* i = o.GetComponent<fc::Image>(); i && i->Enabled()) return true;
        for (size_t c = 0; c < o.ChildCount(); ++c)
            if (Draws(*o.Child(c))) return true;
        return false;
    }
    /// Frames until `done`, each after a short wait for the server (while a transfer may
    /// stay open, which AnsweredFrames does not allow).
    template <class Done>
    void RunUntil(Done done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            fc::HttpClient::Shared().Wait(10);
            NetFrames(1);
        }
    }
    /// Whether a touch at the point lands on something of the popup.
    bool TakenByThePopup(fc::Vec2 at) const {
        for (const fc::GameObject* o = fc::UiHitTest::TopControlAt(engine, at); o; o = o->Parent())
            if (o == popup) return true;
        return false;
    }
    /// The control a touch at START's place presses.
    std::string PressedAtStart() const {
        const fc::Button* start = fc::UiHitTest::FindButtonByName(engine, "START");
        EXPECT_NE(start, nullptr);
        if (!start) return "";
        const fc::Button* hit =
            fc::UiHitTest::ButtonAt(engine, *fc::UiHitTest::ScreenCenter(start->Object()));
        return hit ? hit->ControlName() : "";
    }

    // The two pictures differ in both shape and colour, so comparing them shows which file was
    // used.
    const fc::Picture picA = Plain(6, 4, 250, 10, 10);
    const fc::Picture picB = Plain(4, 6, 10, 10, 250);
    fc::GameObject* popup = nullptr;
    GameBannerPopup* banner = nullptr;
    fc::GameObject* panel = nullptr;
    fc::Image* image = nullptr;
};

TEST_F(GameBannerPopupTest, ShowsOneEligibleBannerOncePerRun) {
    // One banner is the app's own and one is switched off, which leaves "last" as the only
    // possible choice whatever the random generator gives.
    ServeDocument({Banner("ours", true, "banner/a.png", OwnId()),
                   Banner("off", false, "banner/a.png", "com.velmora.off"),
                   Banner("last", true, "banner/b.png", "com.velmora.last")});
    Show();
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(banner->LandingPageURL(), "https://example.com/last");
    ASSERT_NE(PromoFixture::Shown(image), nullptr);
    EXPECT_EQ(*PromoFixture::Shown(image), picB);
    // The download is stored under the last part of its path, so banner/b.png becomes
    // gamebanner/b.png in the data folder.
    EXPECT_EQ(Decode(ReadFile(DataFolder() + "/gamebanner/b.png")), picB);
    EXPECT_TRUE(Dialogs().empty());

    // Later HOMEs of this run ask for nothing.
    Show();
    EXPECT_EQ(RequestsFor("/GameBanner.json"), 1);
    EXPECT_EQ(RequestsFor("/banner/b.png"), 1);
}

TEST_F(GameBannerPopupTest, ABannerThatArrivesOnceThePlayHasStartedWaitsForTheNextHome) {
    ServeDocument({Banner("last", true, "banner/b.png", "com.velmora.last")});
    // START pressed before the picture came: over the field it would take the player's taps.
    auto* play = engine.CreateObject("PlayScene")->AddComponent<PlayScene>();
    AnsweredFrames(1);  // it enters HOME before its first frame
    play->SetPlayState(CustomEnum::PlayState::PLAY);
    banner->ShowGameBannerPopup();
    // Looks after each frame, because a popup that opened and closed again in between would escape
    // a single check at the end.
    for (int frame = 0; frame < FPS + 4; ++frame) {
        AnsweredFrames(1);
        ASSERT_FALSE(popup->ActiveSelf()) << "frame " << frame << ": the popup covers the play";
    }
    EXPECT_FALSE(Shown());
    // The next load of the play scene enters HOME and asks again.
    play->Object().SetActive(false);
    Show();
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(panel->ActiveSelf());
}

TEST_F(GameBannerPopupTest, NothingUnseenDimsTheHomeScreenOrTakesItsTouches) {
    // The popup's object is active in both (it waits, or keeps a banner with no picture); only
    // an open panel may dim the screen.
    const struct {
        const char* what;
        const char* imagePath;
    } cases[] = {
        {"a banner without a picture", ""},
        {"its picture still on its way", "banner/slow.png"},
    };
    // This route stays open without an answer, so the test has to use RunUntil here instead of
    // Show, which runs AnsweredFrames.
    server.SetNoAnswer("/banner/slow.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        popup->SetActive(false);  // as at a fresh HOME
        ServeDocument({Banner("b", true, c.imagePath, "com.velmora.b")});
        banner->ShowGameBannerPopup();
        // Until the document is in (the picture never comes), then the time a trickling
        // server takes.
        RunUntil([&] { return popup->ActiveSelf(); });
        NetFrames(FPS * 15);
        EXPECT_TRUE(popup->ActiveSelf());
        EXPECT_FALSE(panel->ActiveSelf());
        EXPECT_FALSE(Shown());
        EXPECT_FALSE(Draws(*popup)) << "the home screen is dimmed";
        EXPECT_EQ(PressedAtStart(), "START");
        for (const fc::Vec2 at : {fc::Vec2{320.0f, 300.0f}, fc::Vec2{100.0f, 1000.0f}})
            EXPECT_FALSE(TakenByThePopup(at)) << "a tap on the field at " << at.x << "," << at.y;
    }

    // With its picture, the backdrop comes along and covers the home screen.
    ServeDocument({Banner("b", true, "banner/b.png", "com.velmora.b")});
    banner->ShowGameBannerPopup();
    RunUntil([&] { return Shown(); });
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(Draws(*popup));
    // START is still there, but the open popup now takes the touch and no button is reached.
    EXPECT_EQ(PressedAtStart(), "");
}

TEST_F(GameBannerPopupTest, TheChoiceIsRandomAmongEligibleBannersTheLastIncluded) {
    ServeDocument({Banner("first", true, "banner/a.png", "com.velmora.first"),
                   Banner("ours", true, "banner/a.png", OwnId()),
                   Banner("off", false, "banner/a.png", "com.velmora.off"),
                   Banner("last", true, "banner/b.png", "com.velmora.last")});
    std::set<std::string> chosen;
    // Two banners are eligible, and over 16 fixed seeds both must turn up. A range that stopped
    // one short of the end would give "first" each time. The shown flag is cleared per seed, or
    // just the first request would be made.
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        GameManager::Instance()->SetIsGameBannerPopup(false);
        fc::PhoneHost::Random().Seed(seed);  // the platform's generator, not the level's
        Show();
        ASSERT_TRUE(Shown());
        chosen.insert(banner->LandingPageURL());
    }
    EXPECT_EQ(chosen,
              (std::set<std::string>{"https://example.com/first", "https://example.com/last"}));
}

TEST_F(GameBannerPopupTest, NothingShowsWithoutABannerAndTheNextHomeAsksAgain) {
    const struct {
        const char* what;
        bool serve;
        std::vector<nlohmann::json> banners;
        bool active;
    } cases[] = {
        {"the document is missing (404)", false, {}, true},
        {"the document is switched off",
         true,
         {Banner("b", true, "banner/b.png", "com.velmora.b")},
         false},
        {"no eligible banner",
         true,
         {Banner("ours", true, "banner/a.png", OwnId()),
          Banner("off", false, "banner/b.png", "com.velmora.off")},
         true},
        {"no banner at all", true, {}, true},
        {"a picture that is no picture",
         true,
         {Banner("text", true, "banner/text.png", "com.velmora.t")},
         true},
    };
    server.SetRoute("/banner/text.png", 200, "no picture here");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.serve)
            ServeDocument(c.banners, c.active);
        else
            server.SetRoute("/GameBanner.json", 404, "");
        // Counted per case, since the total grows through the loop. One more request each time
        // proves that the failure before it did not use up the run's one showing.
        const int before = RequestsFor("/GameBanner.json");
        Show();
        EXPECT_EQ(RequestsFor("/GameBanner.json"), before + 1);
        EXPECT_FALSE(Shown());
        EXPECT_FALSE(popup->ActiveSelf());
        EXPECT_FALSE(panel->ActiveSelf());
        EXPECT_TRUE(Dialogs().empty()) << "a banner fails silently";
    }
    // A banner that is not eligible must not cost a download, and a file that does not decode as a
    // picture must not stay in the folder, where it would be taken for a cached one.
    EXPECT_EQ(RequestsFor("/banner/a.png") + RequestsFor("/banner/b.png"), 0);
    EXPECT_TRUE(FilesIn(DataFolder() + "/gamebanner").empty());
}

TEST_F(GameBannerPopupTest, EachBannerIsReadOnItsOwn) {
    nlohmann::json unnamed = Banner("unnamed", true, "banner/b.png", "com.velmora.unnamed");
    unnamed["name"] = nullptr;  // read, never used
    unnamed["iosBundleID"] = 3;
    nlohmann::json unreadable = Banner("switch", true, "banner/a.png", "com.velmora.switch");
    unreadable["isActive"] = "yes";
    nlohmann::json noPage = Banner("page", true, "banner/a.png", "com.velmora.page");
    noPage["landingPageURL"] = nullptr;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        GameManager::Instance()->SetIsGameBannerPopup(false);
        fc::PhoneHost::Random().Seed(seed);
        // Of the four entries just "unnamed" can be used: the others have text where a boolean
        // belongs, are no object at all, or lack a page. Its null name and numeric iosBundleID do
        // not rule it out. Over six seeds the same banner must come up, and the others' picture is
        // not requested.
        ServeDocument({unreadable, 42, unnamed, noPage});
        Show();
        ASSERT_TRUE(Shown());
        EXPECT_EQ(banner->LandingPageURL(), "https://example.com/unnamed");
        EXPECT_EQ(*PromoFixture::Shown(image), picB);
    }
    EXPECT_EQ(RequestsFor("/banner/a.png"), 0);
}

TEST_F(GameBannerPopupTest, ACachedPictureIsShownWithoutADownload) {
    const fc::Picture cached = Plain(5, 5, 0, 255, 0);
    // The stored picture is a green 5 by 5, unlike the 4 by 6 one on the server, so the picture on
    // screen tells where it came from.
    WriteFile(DataFolder() + "/gamebanner/b.png", Png(cached));
    ServeDocument({Banner("b", true, "banner/b.png", "com.velmora.b")});
    Show();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(RequestsFor("/banner/b.png"), 0);
    EXPECT_EQ(*PromoFixture::Shown(image), cached);
}

TEST_F(GameBannerPopupTest, APictureIsFittedByItsShapeInsideTheWindow) {
    auto* rt = image->Object().GetComponent<fc::RectTransform>();
    const fc::Vec2 window = rt->SizeDelta();
    ASSERT_GT(window.x, 0.0f);
    const struct {
        const char* what;
        int w, h;
        fc::Vec2 size;
    } cases[] = {
        {"smaller and wide: as wide as the window", 100, 50, {window.x, window.x / 2}},
        {"smaller and tall: as tall as the window", 10, 40, {window.y / 4, window.y}},
        {"twice as wide",
         static_cast<int>(window.x * 2),
         static_cast<int>(window.y / 2),
         {window.x, window.y / 4}},
        {"twice as tall",
         static_cast<int>(window.x / 2),
         static_cast<int>(window.y * 2),
         {window.x / 4, window.y}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own file name, since a stored picture of the same name would be
        // reused. The route starts with a slash and the document's path does not, hence substr(1).
        const std::string path = "/banner/big" + std::to_string(++n) + ".png";
        server.SetRoute(path, 200, Png(Plain(c.w, c.h, 9, 9, 9)));
        ServeDocument({Banner("big", true, path.substr(1), "com.velmora.big")});
        GameManager::Instance()->SetIsGameBannerPopup(false);
        // Fitting writes the new size into this same rect, so without the reset the second picture
        // would be fitted inside the first one's shape.
        rt->SetSizeDelta(window);  // the frame's window as the scene made it
        Show();
        ASSERT_TRUE(Shown());
        // A pixel of tolerance covers the window sizes cut to whole numbers when the test pictures
        // are made.
        EXPECT_NEAR(rt->SizeDelta().x, c.size.x, 1.0f);
        EXPECT_NEAR(rt->SizeDelta().y, c.size.y, 1.0f);
    }
}

TEST_F(GameBannerPopupTest, TheFramesWindowNeverShowsTheHomeScreen) {
    std::unique_ptr<fc::Display> display =
        fc::Display::Create(true, fc::Screen::RenderWidth(), fc::Screen::RenderHeight(), "banner");
    ASSERT_NE(display, nullptr);
    fc::Image* under = AddUnderlay({1.0f, 1.0f, 1.0f, 1.0f});
    server.SetRoute("/banner/wide.png", 200, Png(Plain(200, 50, 255, 0, 0)));
    ServeDocument({Banner("wide", true, "banner/wide.png", "com.velmora.wide")});
    // The frame's window: where the scene puts the picture, before it takes its own shape.
    const fc::Vec2 windowSize = image->Object().GetComponent<fc::RectTransform>()->SizeDelta();
    const fc::Vec2 panelSize = panel->GetComponent<fc::RectTransform>()->SizeDelta();
    Show();
    NetFrames(FPS);  // the opening motion ends
    ASSERT_TRUE(Shown());
    // Pixels per layout unit, taken from the panel once its motion has ended. It turns the
    // remembered window size into a screen rect around the picture's centre.
    const float scale = ScreenRect(*panel).width / panelSize.x;
    const fc::Vec2 c = ScreenRect(image->Object()).Center();  // centred in the window
    const fc::Rect window{c.x - windowSize.x * scale / 2, c.y - windowSize.y * scale / 2,
                          windowSize.x * scale, windowSize.y * scale};
    ASSERT_FALSE(window.Empty());
    // Draws a new frame for each sample, so a colour just set on the underlay is in the pixel that
    // is read.
    auto at = [&](float x, float y) {
        display->DrawFrame(engine);
        return display->ReadPixel(static_cast<int>(x), static_cast<int>(y));
    };
    // Across the window's whole width, its own shape kept.
    for (const float x : {window.x + 6.0f, c.x, window.x + window.width - 6.0f}) {
        const fc::Color red = at(x, c.y);
        EXPECT_GT(red.r, 0.9f) << x;
        EXPECT_LT(red.g + red.b, 0.1f) << x;
    }
    // Above and below it, the window shows the same whatever lies under the popup.
    for (const float y : {window.y + 6.0f, window.y + window.height - 6.0f}) {
        under->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
        const fc::Color overWhite = at(c.x, y);
        under->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
        const fc::Color overBlack = at(c.x, y);
        EXPECT_NEAR(overWhite.r, overBlack.r, 0.02f) << y;
        EXPECT_NEAR(overWhite.g, overBlack.g, 0.02f) << y;
        EXPECT_NEAR(overWhite.b, overBlack.b, 0.02f) << y;
        EXPECT_LT(overBlack.r, 0.5f) << y << ": no picture there";
    }
}

TEST_F(GameBannerPopupTest, LandingOpensThePageAndCloseRunsTheMotion) {
    ServeDocument({Banner("b", true, "banner/b.png", "com.velmora.b")});
    Show();
    NetFrames(FPS);  // the opening motion ends
    ASSERT_TRUE(panel->ActiveSelf());

    banner->OnTouchButton("LANDING");
    const std::vector<fc::OpenedURL> opened = fc::PhoneHost::OpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url, "https://example.com/b");
    // A second of frames shows that opening the page does not close the popup, not even after a
    // delay.
    NetFrames(FPS);
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_TRUE(panel->ActiveSelf());

    // Closing takes time: the object stays active while the motion runs and goes inactive,
    // together with its panel, within the following second. Close opens no page, so the count of
    // opened URLs stays at one.
    banner->OnTouchButton("CLOSE");
    NetFrames(2);
    EXPECT_TRUE(popup->ActiveSelf()) << "still moving away";
    NetFrames(FPS);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(fc::PhoneHost::OpenedURLs().size(), 1u);
    EXPECT_TRUE(Traced("analytics").empty()) << "the popup reports nothing";
}

}  // namespace
