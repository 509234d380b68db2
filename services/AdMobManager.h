// Advertisements: banner, interstitial and rewarded video.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BuildSettings.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Callback.h"
#include "platform/sdk/Ads.h"

class AdMobManager final : public fc::Behaviour {
public:
    enum class AdType : int32_t { BANNER = 0, INTERSTITIAL = 1, REWARD_BASED_VIDEO = 2 };

    static AdMobManager* Instance();
    void OnCreated() override;

    /// Starts the SDK with `APP_ID`; once, at start-up.
    void Initialize();
    void RequestAd(AdType type);
    void RequestBanner();
    /// Replaces the interstitial by a new one and loads it.
    void RequestInterstitial();
    /// Needs `InitRewardBasedVideo` first; does nothing while a video is loaded.
    void RequestRewardBasedVideo();
    void InitBanner();
    void InitInsterstitial();
    void InitRewardBasedVideo();

    /// Without an interstitial object, returns and never runs `callBack`. Otherwise `callBack`
    /// (the last one given) runs once: 0.1 s of game time after the ad has closed, or at once
    /// after the network-error alert when none is loaded.
    void ShowInterstitial(fc::Callback callBack);
    /// Shows a loaded video; `callbackFunc` runs when it grants its reward. None loaded: the
    /// network-error alert, and `callbackFunc` never runs.
    void ShowRewardBasedVideo(int bonusCoin, fc::Callback callbackFunc);
    /// Destroys the banner or the interstitial; the reference stays.
    void AdmobDestroy(AdType type);

    /// Runs and clears the callback of the closed interstitial; by a delayed call only.
    void InvokeInterstitialCallBack();

    bool IsRewarded() const { return m_isRewarded; }
    int BonusCoin() const { return m_bonusCoin; }

private:
    void HandleAdLoaded();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoRewarded(const fc::Ads::Reward& reward);
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoLeftApplication();

    static inline AdMobManager* m_instance = nullptr;
    std::unique_ptr<fc::Ads::BannerView> m_bannerView;
    std::unique_ptr<fc::Ads::InterstitialAd> m_interstitial;
    fc::Ads::RewardBasedVideoAd* m_rewardBasedVideo = nullptr;
    int m_bonusCoin = 0;
    bool m_isRewarded = false;
    fc::Callback m_callbackFinishedAd;
    static constexpr const char* APP_ID = BuildSettings::ADMOB_APP_ID;
    static constexpr const char* REWARDED_ID = BuildSettings::ADMOB_REWARD_ID;
    static constexpr const char* BANNER_ID = BuildSettings::ADMOB_BANNER_ID;
    static constexpr const char* INTERSTITIAL_ID = BuildSettings::ADMOB_INTERSTITIAL_ID;
    fc::Callback m_interstitialCallBack;
};
