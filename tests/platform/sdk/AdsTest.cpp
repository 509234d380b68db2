/*
 * Runs interstitials, banners and rewarded video through load, show and close on stepped frames,
 * and checks what each one raises, shows and traces. A test attaches a Log with Watch, calls
 * LoadAd, steps Frames, calls Show, then compares the log with the exact order expected.
 * Notifications come out while frames are stepped, not inside the call that causes them, so checks
 * often sit on both sides of a Frames call. What is on screen is read from HostOverlays, which the
 * ads share.
 */
#include "platform/sdk/Ads.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/PhoneHost.h"
#include "platform/input/Input.h"
#include "platform/render/Picture.h"
#include "platform/render/PictureJobs.h"
#include "platform/storage/Files.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiEventSystem.h"
#include "tests/platform/sdk/SdkTestFixture.h"

namespace fc {
namespace {

// Both lengths are exact. After 29 frames an ad is still loading and the 30th loads it; after 179
// frames of showing it is still up and the 180th closes it.
constexpr int LOAD_FRAMES = 30;   // 0.5 s at 60 frames a second
constexpr int SHOW_FRAMES = 180;  // 3 s

// Every notification an ad raised, in order.
struct Log {
    std::vector<std::string> events;
    // Matches whole strings, so "rewarded:coins" would not be counted under "rewarded".
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
};

// The handlers hold a reference to log, so it must outlive the notifications. The error text is
// joined to the name, which lets one vector comparison check order and content together.
void Watch(Ads::InterstitialAd& ad, Log& log) {
    ad.OnAdLoaded() += [&] { log.events.push_back("loaded"); };
    ad.OnAdFailedToLoad() +=
        [&](const std::string& error) { log.events.push_back("failed:" + error); };
    ad.OnAdOpening() += [&] { log.events.push_back("opening"); };
    ad.OnAdClosed() += [&] { log.events.push_back("closed"); };
    ad.OnAdLeavingApplication() += [&] { log.events.push_back("left"); };
}

void Watch(Ads::RewardBasedVideoAd& ad, Log& log) {
    ad.OnAdLoaded() += [&] { log.events.push_back("loaded"); };
    ad.OnAdFailedToLoad() +=
        [&](const std::string& error) { log.events.push_back("failed:" + error); };
    ad.OnAdOpening() += [&] { log.events.push_back("opening"); };
    ad.OnAdStarted() += [&] { log.events.push_back("started"); };
    ad.OnAdRewarded() += [&](const Ads::Reward& r) { log.events.push_back("rewarded:" + r.type); };
    ad.OnAdClosed() += [&] { log.events.push_back("closed"); };
}

class AdsTest : public test::SdkFixture {
protected:
    // The base set-up comes first and Initialize precedes the making of an ad. With the scale at
    // zero, a countdown on scaled time would stand still and the frame waits below would end with
    // nothing loaded.
    void SetUp() override {
        SdkFixture::SetUp();
        Ads::Initialize(BuildSettings::ADMOB_APP_ID);
        // The game is paused: ads run on unscaled time all the same.
        engine.GetTime().timeScale = 0.0f;
    }

    // The last overlay in the snapshot counts as the top one. An empty snapshot gives "", since
    // back() on an empty list is undefined.
    std::string TopKind() {
        const auto shown = HostOverlays::Snapshot();
        return shown.empty() ? "" : shown.back().kind;
    }
};

TEST_F(AdsTest, InterstitialLoadsAfterHalfASecondAndClosesItselfAfterThreeOnce) {
    Ads::InterstitialAd ad(BuildSettings::ADMOB_INTERSTITIAL_ID);
    Log log;
    Watch(ad, log);
    ad.LoadAd({});
    Frames(LOAD_FRAMES - 1);
    EXPECT_FALSE(ad.IsLoaded());
    EXPECT_TRUE(log.events.empty());
    Frames(1);
    EXPECT_TRUE(ad.IsLoaded());
    EXPECT_EQ(log.events, std::vector<std::string>{"loaded"});

    ad.Show();
    EXPECT_EQ(TopKind(), "interstitial");
    EXPECT_EQ(HostOverlays::Snapshot().back().buttons,
              (std::vector<std::string>{"Close", "PLAY NOW"}));
    EXPECT_EQ(log.Count("opening"), 0);  // not inside the call
    Frames(SHOW_FRAMES - 1);
    EXPECT_EQ(TopKind(), "interstitial");
    EXPECT_EQ(log.events, (std::vector<std::string>{"loaded", "opening"}));
    Frames(1);
    EXPECT_EQ(TopKind(), "");
    EXPECT_EQ(log.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
    // Six more seconds on, a close timer left running would have raised a second "closed".
    Frames(SHOW_FRAMES * 2);
    EXPECT_EQ(log.Count("closed"), 1);

    // Shown once: it needs a new load before it shows again.
    EXPECT_FALSE(ad.IsLoaded());
    ad.Show();
    EXPECT_FALSE(HostOverlays::Any());

    // The trace is filtered by kind before it is compared. The Show refused above leaves no entry,
    // so "show" stands here once.
    std::vector<std::string> actions;
    for (const auto& e : Traced("ad"))
        if (e["kind"] == "interstitial") actions.push_back(e["action"]);
    EXPECT_EQ(actions, (std::vector<std::string>{"load", "loaded", "show", "closed"}));
}

// A finger on the poster's plate, as the overlay's touch routing takes it: the host opens the
// advertised game's page, the ad says the player left, and it closes. Elsewhere on the poster a
// tap does nothing.
TEST_F(AdsTest, PlayNowOnThePosterOpensTheAdvertisedGamesPage) {
    // The tap points below are fixed positions on a 640 by 1136 target; at another size they could
    // miss the plate.
    ASSERT_EQ(Canvas::TargetWidth(), 640);
    ASSERT_EQ(Canvas::TargetHeight(), 1136);
    Ads::InterstitialAd ad(BuildSettings::ADMOB_INTERSTITIAL_ID);
    Log log;
    Watch(ad, log);
    ad.LoadAd({});
    Frames(LOAD_FRAMES);
    ad.Show();
    ASSERT_NE(HostOverlays::Snapshot().back().picture, nullptr) << Ads::InterstitialPicturePath();
    Frames(10);
    // Events are routed before the frame is stepped, so the press has already taken effect when
    // that frame delivers notifications.
    auto tap = [&](Vec2 at) {
        Input::Get().BeginFrame();
        Input::Get().InjectTap(at);
        UiEventSystem::Process(engine, Input::Get());
        Frames(1);
    };
    tap({320.0f, 500.0f});  // the sled, not the plate
    EXPECT_EQ(TopKind(), "interstitial");
    EXPECT_TRUE(PhoneHost::OpenedURLs().empty());

    tap({320.0f, 1000.0f});  // the middle of "PLAY NOW"
    const std::vector<OpenedURL> opened = PhoneHost::OpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url, Ads::ADVERTISED_GAME_URL);
    EXPECT_TRUE(opened[0].accepted);
    EXPECT_EQ(TopKind(), "");
    Frames(1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"loaded", "opening", "left", "closed"}));
    // Input is one shared object, so the taps are cleared before another test uses it.
    Input::Get().Reset();
}

// A window decodes the poster on the picture worker while the ad loads; headless, it is
// decoded when shown. Either way the ad shows the poster itself.
TEST_F(AdsTest, TheShownPosterIsThePictureFileDecodedAheadOrWhenShown) {
    // Decoded here separately from the ad, as the reference for both rounds.
    const std::optional<std::string> bytes = ReadFile(Ads::InterstitialPicturePath());
    ASSERT_TRUE(bytes) << Ads::InterstitialPicturePath();
    const std::optional<Picture> poster = Picture::Decode(*bytes);
    ASSERT_TRUE(poster);
    for (const bool inlineJobs : {true, false}) {
        SCOPED_TRACE(inlineJobs ? "headless" : "window");
        PictureJobs::SetInline(inlineJobs);
        Ads::InterstitialAd ad(BuildSettings::ADMOB_INTERSTITIAL_ID);
        ad.LoadAd({});
        Frames(LOAD_FRAMES);
        PictureJobs::Finish();  // a window's decode is done long before the ad's half second
        ad.Show();
        ASSERT_NE(HostOverlays::Snapshot().back().picture, nullptr);
        // Both sides are dereferenced to compare the pictures by value; they come from separate
        // decodes, so their addresses differ.
        EXPECT_EQ(*HostOverlays::Snapshot().back().picture, *poster);
        // Takes the overlay down, so that in the next round back() is the new ad's.
        ad.Destroy();
        Frames(1);
    }
    // The mode is static and would otherwise carry over into later tests.
    PictureJobs::SetInline(false);
}

TEST_F(AdsTest, CloseButtonEndsTheInterstitialEarlyAndClosedComesOnce) {
    Ads::InterstitialAd ad(BuildSettings::ADMOB_INTERSTITIAL_ID);
    Log log;
    Watch(ad, log);
    ad.LoadAd({});
    Frames(LOAD_FRAMES);
    ad.Show();
    Frames(10);
    // Button 0 is "Close", the first in the list checked in the first test. The overlay goes at
    // once, while "closed" waits for the next frame.
    ASSERT_TRUE(HostOverlays::Press(0));
    EXPECT_FALSE(HostOverlays::Any());
    EXPECT_EQ(log.Count("closed"), 0);
    Frames(1);
    EXPECT_EQ(log.Count("closed"), 1);
    // By now 10 + 1 + 180 = 191 frames have passed since Show, beyond the 180 at which the ad
    // would have closed itself, so a leftover timer would show up as a second "closed".
    Frames(SHOW_FRAMES);
    EXPECT_EQ(log.Count("closed"), 1);
}

TEST_F(AdsTest, NoAdsMakesEveryLoadFail) {
    Ads::SetNoAds(true);
    Ads::InterstitialAd interstitial(BuildSettings::ADMOB_INTERSTITIAL_ID);
    Ads::BannerView banner(BuildSettings::ADMOB_BANNER_ID, Ads::Size::SmartBanner,
                           Ads::Position::Top);
    Ads::RewardBasedVideoAd& video = Ads::RewardBasedVideoAd::Instance();
    Log interstitialLog, videoLog;
    std::vector<std::string> bannerErrors;
    Watch(interstitial, interstitialLog);
    Watch(video, videoLog);
    banner.OnAdFailedToLoad() += [&](const std::string& e) { bannerErrors.push_back(e); };
    interstitial.LoadAd({});
    banner.LoadAd({});
    video.LoadAd({}, BuildSettings::ADMOB_REWARD_ID);
    // A refused load reports after the same half second as a good one, not from inside LoadAd.
    Frames(LOAD_FRAMES);

    const std::string failed = std::string("failed:") + Ads::NO_FILL_ERROR;
    EXPECT_EQ(interstitialLog.events, std::vector<std::string>{failed});
    EXPECT_EQ(videoLog.events, std::vector<std::string>{failed});
    EXPECT_EQ(bannerErrors, std::vector<std::string>{Ads::NO_FILL_ERROR});
    EXPECT_FALSE(interstitial.IsLoaded());
    EXPECT_FALSE(video.IsLoaded());
    EXPECT_FALSE(banner.IsShowing());
    // Show without a loaded ad must do nothing, even after a failure.
    interstitial.Show();
    video.Show();
    Frames(1);
    EXPECT_FALSE(HostOverlays::Any());
}

TEST_F(AdsTest, AdReplacedFromItsOwnClosedHandlerIsSafe) {
    // What the game does: closing loads a fresh interstitial in place of the old one.
    std::unique_ptr<Ads::InterstitialAd> ad;
    int loads = 0, closes = 0;
    // The closed handler runs inside the ad that request() replaces. It counts first and uses
    // nothing after request(), because by then its own ad is destroyed. make_unique finishes
    // before the assignment, so the old and new ads exist together for a moment.
    std::function<void()> request = [&] {
        ad = std::make_unique<Ads::InterstitialAd>(BuildSettings::ADMOB_INTERSTITIAL_ID);
        ad->OnAdLoaded() += [&] { ++loads; };
        ad->OnAdClosed() += [&] {
            ++closes;
            request();
        };
        ad->LoadAd({});
    };
    request();
    Frames(LOAD_FRAMES);
    ad->Show();
    // The 180th frame raises "closed" and the handler starts the second load within it. That load
    // still needs its own 30 frames, so the new ad is not ready at the next check.
    Frames(SHOW_FRAMES);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(ad->IsLoaded());
    Frames(LOAD_FRAMES);
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(ad->IsLoaded());

    // Destroyed with a notification already queued: it is not raised.
    Log log;
    Watch(*ad, log);
    ad->Show();
    ad->Destroy();
    EXPECT_FALSE(HostOverlays::Any());
    // Long enough for both "opening" and the automatic close to have come out. closes staying at 1
    // also shows that no third ad was requested.
    Frames(SHOW_FRAMES);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(closes, 1);
}

TEST_F(AdsTest, RewardedVideoRewardsOnlyWhenWatchedToTheEnd) {
    Ads::RewardBasedVideoAd& video = Ads::RewardBasedVideoAd::Instance();
    Log log;
    Watch(video, log);
    video.LoadAd({}, BuildSettings::ADMOB_REWARD_ID);
    Frames(LOAD_FRAMES);
    video.Show();
    EXPECT_EQ(TopKind(), "rewardedVideo");
    Frames(SHOW_FRAMES);
    EXPECT_EQ(log.events, (std::vector<std::string>{"loaded", "opening", "started",
                                                    "rewarded:coins", "closed"}));

    // The handlers from the first showing are still attached to the shared instance, so only the
    // log is emptied.
    log.events.clear();
    video.LoadAd({}, BuildSettings::ADMOB_REWARD_ID);
    Frames(LOAD_FRAMES);
    video.Show();
    // One second of three: "started" is already out and the reward is not yet due.
    Frames(60);
    ASSERT_TRUE(HostOverlays::Press(0));
    // Runs past the video's full length, so a reward that merely came late would be caught.
    Frames(SHOW_FRAMES);
    EXPECT_EQ(log.events, (std::vector<std::string>{"loaded", "opening", "started", "closed"}));
}

}  // namespace
}  // namespace fc
