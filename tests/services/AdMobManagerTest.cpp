#include "services/AdMobManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildSettings.h"
#include "gameplay/PlayScene.h"
#include "screens/GameOverUI.h"
#include "tests/services/ServicesFixture.h"

namespace {

using AdType = AdMobManager::AdType;

constexpr int LOAD_FRAMES = 40;  // past the SDK's 0.5 s load

class AdMobManagerTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        StartGameManager();
        ads = AdMobManager::Instance();
    }
    // Frames until the closed ad's callback is due (0.1 s of game time) and a little past.
    static constexpr int CALLBACK_FRAMES = 8;

    int AdEvents(const std::string& kind, const std::string& action) {
        int n = 0;
        for (const auto& e : Traced("ad"))
            if (e["kind"] == kind && e["action"] == action) ++n;
        return n;
    }
    bool InterstitialShowing() {
        for (const fc::HostOverlay& o : fc::HostOverlays::Snapshot())
            if (o.kind == "interstitial") return true;
        return false;
    }
    bool NetworkErrorShown() {
        for (const fc::HostOverlay& o : fc::HostOverlays::Snapshot())
            if (o.kind == "dialog" && o.title.empty() && o.message == CommErr() &&
                o.buttons == std::vector<std::string>{"OK"})
                return true;
        return false;
    }
    // Closes the shown interstitial with its button; the SDK reports it on the next frame.
    void CloseInterstitial() {
        ASSERT_TRUE(InterstitialShowing());
        ASSERT_TRUE(fc::HostOverlays::Press(0));
        Frames(1);
    }

    AdMobManager* ads = nullptr;
};

TEST_F(AdMobManagerTest, StartsTheSdkWithTheDeploymentIdentifier) {
    EXPECT_TRUE(fc::Ads::IsInitialized());
    EXPECT_EQ(fc::Ads::AppId(), BuildSettings::ADMOB_APP_ID);
}

TEST_F(AdMobManagerTest, ShowInterstitialBeforeAnyRequestRunsNothing) {
    int calls = 0;
    ads->ShowInterstitial([&] { ++calls; });
    Frames(CALLBACK_FRAMES);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(fc::HostOverlays::Any());
}

TEST_F(AdMobManagerTest, ClosedInterstitialLoadsTheNextAndCallsBackATenthLater) {
    ads->RequestAd(AdType::INTERSTITIAL);
    Frames(LOAD_FRAMES);
    int calls = 0;
    ads->ShowInterstitial([&] { ++calls; });
    Frames(1);
    ASSERT_TRUE(InterstitialShowing());
    EXPECT_EQ(calls, 0);
    const int loadsBefore = AdEvents("interstitial", "load");

    CloseInterstitial();
    EXPECT_EQ(AdEvents("interstitial", "load"), loadsBefore + 1);  // the next one, at once
    EXPECT_EQ(calls, 0);
    Frames(4);  // 0.067 s
    EXPECT_EQ(calls, 0);
    Frames(3);  // 0.117 s
    EXPECT_EQ(calls, 1);
    Frames(LOAD_FRAMES);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(NetworkErrorShown());
}

TEST_F(AdMobManagerTest, SecondShowBeforeTheCloseKeepsOnlyTheSecondCallback) {
    ads->RequestAd(AdType::INTERSTITIAL);
    Frames(LOAD_FRAMES);
    std::vector<std::string> ran;
    ads->ShowInterstitial([&] { ran.push_back("first"); });
    ads->ShowInterstitial([&] { ran.push_back("second"); });
    Frames(1);
    CloseInterstitial();
    Frames(CALLBACK_FRAMES);
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST_F(AdMobManagerTest, WithoutALoadedAdTheAlertShowsAndTheCallbackRunsAtOnce) {
    fc::Ads::SetNoAds(true);
    ads->RequestAd(AdType::INTERSTITIAL);
    Frames(LOAD_FRAMES);
    EXPECT_EQ(AdEvents("interstitial", "failedToLoad"), 1);
    EXPECT_EQ(AdEvents("interstitial", "load"), 1);  // a failed load is not retried

    int calls = 0;
    ads->ShowInterstitial([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    Frames(CALLBACK_FRAMES);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(NetworkErrorShown());
    EXPECT_FALSE(InterstitialShowing());
}

TEST_F(AdMobManagerTest, EachRequestReplacesTheInterstitial) {
    ads->RequestAd(AdType::INTERSTITIAL);
    Frames(LOAD_FRAMES);
    ads->RequestAd(AdType::INTERSTITIAL);  // the loaded one goes; the new one is not ready
    int calls = 0;
    ads->ShowInterstitial([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    Frames(1);
    EXPECT_TRUE(NetworkErrorShown());
    EXPECT_FALSE(InterstitialShowing());
}

TEST_F(AdMobManagerTest, RewardedVideoRewardsOnlyAWatchedVideo) {
    ads->InitRewardBasedVideo();
    ads->InitRewardBasedVideo();  // handlers stay registered once
    // Not loaded yet: the alert, no reward.
    int rewards = 0;
    ads->ShowRewardBasedVideo(5, [&] { ++rewards; });
    Frames(1);
    EXPECT_TRUE(NetworkErrorShown());
    fc::HostOverlays::Clear();

    struct Case {
        bool watched;
        int rewards;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.watched);
        rewards = 0;
        ads->RequestAd(AdType::REWARD_BASED_VIDEO);
        Frames(LOAD_FRAMES);
        ads->ShowRewardBasedVideo(5, [&] { ++rewards; });
        Frames(1);
        ASSERT_EQ(fc::HostOverlays::Snapshot().size(), 1u);
        EXPECT_EQ(ads->BonusCoin(), 5);
        if (c.watched) {
            Frames(static_cast<int>(fc::Ads::SHOW_SECONDS * 60) + 5);
        } else {
            ASSERT_TRUE(fc::HostOverlays::Press(0));
            Frames(2);
        }
        EXPECT_FALSE(fc::HostOverlays::Any());
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_FALSE(ads->IsRewarded());  // cleared by the close when granted
        EXPECT_EQ(ads->BonusCoin(), c.watched ? 0 : 5);
        Frames(LOAD_FRAMES);  // the close asked for the next video
    }
}

TEST_F(AdMobManagerTest, DestroyEndsBannerAndInterstitialOnly) {
    ads->RequestAd(AdType::BANNER);
    ads->RequestAd(AdType::INTERSTITIAL);
    Frames(LOAD_FRAMES);
    ads->AdmobDestroy(AdType::REWARD_BASED_VIDEO);
    ads->AdmobDestroy(AdType::INTERSTITIAL);
    ads->AdmobDestroy(AdType::BANNER);
    // The interstitial object is still there, not loaded: the alert and the callback.
    int calls = 0;
    ads->ShowInterstitial([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    ads->RequestAd(AdType::BANNER);  // the kept banner object is asked again
    Frames(LOAD_FRAMES);
    EXPECT_EQ(AdEvents("banner", "load"), 1);
}

// The play-state controller's side of the cycle: ten plays ended through the real scene.
TEST_F(AdMobManagerTest, EveryFifthGameOverShowsTheAdBeforeTheResult) {
    auto* gameOver = engine.CreateObject("GameOverUI")->AddComponent<GameOverUI>();
    PlayScene::Wiring w;
    w.gameOverUI = gameOver;
    PlayScene* scene = engine.CreateObject("PlayScene")->AddComponent<PlayScene>();
    scene->Wire(w);
    Frames(1);  // HOME: an interstitial is requested

    for (int play = 1; play <= 10; ++play) {
        SCOPED_TRACE(play);
        Frames(LOAD_FRAMES);
        scene->SetPlayState(CustomEnum::PlayState::GAMEOVER);
        Frames(62);  // one second, then the score report and the ad count
        if (play % 5 == 0) {
            EXPECT_TRUE(InterstitialShowing());
            EXPECT_FALSE(gameOver->Object().ActiveSelf());
            CloseInterstitial();
            EXPECT_FALSE(gameOver->Object().ActiveSelf());
            Frames(CALLBACK_FRAMES);
        } else {
            EXPECT_FALSE(InterstitialShowing());
        }
        EXPECT_TRUE(gameOver->Object().ActiveSelf());
        EXPECT_FALSE(NetworkErrorShown());
        gameOver->Object().SetActive(false);
        scene->SetPlayState(CustomEnum::PlayState::HOME);
    }
    EXPECT_EQ(AdEvents("interstitial", "show"), 2);
}

}  // namespace
