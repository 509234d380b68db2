/*
 * Loads and shows the three kinds of advertisement and passes their outcome back to the game
 * through stored callbacks. A banner view is made once and reused, an interstitial is replaced at
 * every request, and the rewarded video is the SDK's shared object, which has to be initialised
 * before it can be requested or shown. A show call stores its callback here, and the ad's later
 * notification takes it out and runs it. Closing an interstitial or a video requests the next one.
 */
#include "services/AdMobManager.h"

#include <utility>

#include "app/GameManager.h"
#include "gameplay/CustomEnum.h"
#include "platform/core/InstanceAccessor.h"
#include "platform/core/Ref.h"
#include "services/AlertManager.h"

using fc::Ads;

namespace {

// A handler of an SDK notification; dropped when the manager is gone (the rewarded-video
// object is the SDK's and outlives it).
template <class... Args>
std::function<void(Args...)> Handler(AdMobManager* manager, void (AdMobManager::*method)(Args...)) {
    // The weak reference is looked up at each notification, not once at registration. Args is
    // deduced from the method, so the same helper serves handlers with no parameter, a message or
    // a reward.
    return [self = fc::Ref<AdMobManager>(manager), method](Args... args) {
        if (AdMobManager* m = self.Get()) (m->*method)(args...);
    };
}

}  // namespace

AdMobManager* AdMobManager::Instance() {
    return fc::FindOrCreateInstance(m_instance, "AdMobManager");
}
// The ad objects and waiting callbacks live in this object, so it has to outlast a scene change.
void AdMobManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

void AdMobManager::Initialize() { Ads::Initialize(APP_ID); }

void AdMobManager::RequestAd(AdType type) {
    switch (type) {
        case AdType::BANNER:
            RequestBanner();
            break;
        case AdType::INTERSTITIAL:
            RequestInterstitial();
            break;
        case AdType::REWARD_BASED_VIDEO:
            RequestRewardBasedVideo();
            break;
    }
}

void AdMobManager::RequestBanner() {
    // Only the first request makes the view and registers its handlers; later ones load into the
    // same view.
    if (!m_bannerView) InitBanner();
    m_bannerView->LoadAd(Ads::Request{});
}

void AdMobManager::RequestInterstitial() {
    InitInsterstitial();
    m_interstitial->LoadAd(Ads::Request{});
}

void AdMobManager::RequestRewardBasedVideo() {
    // A video that is already loaded is kept, so repeated requests start no further load.
    if (!m_rewardBasedVideo || m_rewardBasedVideo->IsLoaded()) return;
    m_rewardBasedVideo->LoadAd(Ads::Request{}, REWARDED_ID);
}

void AdMobManager::InitBanner() {
    m_bannerView =
        std::make_unique<Ads::BannerView>(BANNER_ID, Ads::Size::SmartBanner, Ads::Position::Top);
    m_bannerView->OnAdLoaded() += Handler(this, &AdMobManager::HandleAdLoaded);
    m_bannerView->OnAdFailedToLoad() += Handler(this, &AdMobManager::HandleAdFailedToLoad);
    m_bannerView->OnAdClosed() += Handler(this, &AdMobManager::HandleAdClosed);
    m_bannerView->OnAdLeavingApplication() += Handler(this, &AdMobManager::HandleAdLeftApplication);
}

void AdMobManager::InitInsterstitial() {
    // The old ad is destroyed through the SDK before its wrapper is replaced. The handlers belong
    // to one ad object, so the new one needs them registered again.
    if (m_interstitial) m_interstitial->Destroy();
    m_interstitial = std::make_unique<Ads::InterstitialAd>(INTERSTITIAL_ID);
    m_interstitial->OnAdLoaded() += Handler(this, &AdMobManager::HandleInterstitialLoaded);
    m_interstitial->OnAdFailedToLoad() +=
        Handler(this, &AdMobManager::HandleInterstitialFailedToLoad);
    m_interstitial->OnAdOpening() += Handler(this, &AdMobManager::HandleInterstitialOpened);
    m_interstitial->OnAdClosed() += Handler(this, &AdMobManager::HandleInterstitialClosed);
    m_interstitial->OnAdLeavingApplication() +=
        Handler(this, &AdMobManager::HandleInterstitialLeftApplication);
}

// Until this has run m_rewardBasedVideo is null, and both requesting and showing a video return
// without doing anything.
void AdMobManager::InitRewardBasedVideo() {
    Ads::RewardBasedVideoAd& video = Ads::RewardBasedVideoAd::Instance();
    // The SDK's one object: a second registration would run every handler twice.
    if (m_rewardBasedVideo == &video) return;
    m_rewardBasedVideo = &video;
    video.OnAdLoaded() += Handler(this, &AdMobManager::HandleRewardBasedVideoLoaded);
    video.OnAdFailedToLoad() += Handler(this, &AdMobManager::HandleRewardBasedVideoFailedToLoad);
    video.OnAdOpening() += Handler(this, &AdMobManager::HandleRewardBasedVideoOpened);
    video.OnAdStarted() += Handler(this, &AdMobManager::HandleRewardBasedVideoStarted);
    video.OnAdRewarded() += Handler(this, &AdMobManager::HandleRewardBasedVideoRewarded);
    video.OnAdClosed() += Handler(this, &AdMobManager::HandleRewardBasedVideoClosed);
    video.OnAdLeavingApplication() +=
        Handler(this, &AdMobManager::HandleRewardBasedVideoLeftApplication);
}

void AdMobManager::ShowInterstitial(fc::Callback callBack) {
    if (!m_interstitial) return;
    // Stored before Show so that the close notification finds it. It replaces a callback still
    // waiting from an earlier call.
    m_interstitialCallBack = std::move(callBack);
    if (m_interstitial->IsLoaded()) {
        m_interstitial->Show();
        return;
    }
    // The alert returns at once, so the callback below runs before this method returns, without
    // waiting for the player to answer the alert.
    AlertManager::Instance()->ShowNetworkError();
    if (m_interstitialCallBack) {
        // Cleared first, so that a later close does not run it a second time.
        fc::Callback callback = std::move(m_interstitialCallBack);
        m_interstitialCallBack = nullptr;
        callback();
    }
}

void AdMobManager::ShowRewardBasedVideo(int bonusCoin, fc::Callback callbackFunc) {
    if (!m_rewardBasedVideo) return;
    if (m_rewardBasedVideo->IsLoaded()) {
        // The bonus and the callback are taken over only when a video is really shown; the alert
        // branch leaves the earlier values as they were.
        m_bonusCoin = bonusCoin;
        m_callbackFinishedAd = std::move(callbackFunc);
        m_rewardBasedVideo->Show();
    } else {
        AlertManager::Instance()->ShowNetworkError();
    }
}

void AdMobManager::AdmobDestroy(AdType type) {
    switch (type) {
        case AdType::BANNER:
            if (m_bannerView) m_bannerView->Destroy();
            break;
        case AdType::INTERSTITIAL:
            if (m_interstitial) m_interstitial->Destroy();
            break;
        // The video object belongs to the SDK, so there is nothing to destroy here.
        case AdType::REWARD_BASED_VIDEO:
            break;
    }
}

void AdMobManager::InvokeInterstitialCallBack() {
    // Taken out before it runs, so a callback that calls ShowInterstitial again does not have its
    // new callback cleared afterwards.
    fc::Callback callback = std::move(m_interstitialCallBack);
    m_interstitialCallBack = nullptr;
    if (callback) callback();
}

void AdMobManager::HandleAdLoaded() {}
void AdMobManager::HandleAdFailedToLoad(const std::string&) {}
void AdMobManager::HandleAdClosed() {}
void AdMobManager::HandleAdLeftApplication() {}
void AdMobManager::HandleInterstitialLoaded() {}
// A failed load is not retried from here, and a waiting callback is left alone.
void AdMobManager::HandleInterstitialFailedToLoad(const std::string&) {}
void AdMobManager::HandleInterstitialOpened() {}

void AdMobManager::HandleInterstitialClosed() {
    // The next ad is requested straight away so that it has time to load before it is needed. The
    // callback is held by the manager and not by the ad, so replacing the ad does not lose it.
    RequestInterstitial();
    // Back to the game's own clock before the game-over screen opens.
    if (m_interstitialCallBack) Invoke(&AdMobManager::InvokeInterstitialCallBack, 0.1f);
}

void AdMobManager::HandleInterstitialLeftApplication() {}
void AdMobManager::HandleRewardBasedVideoLoaded() {}
void AdMobManager::HandleRewardBasedVideoFailedToLoad(const std::string&) {}
void AdMobManager::HandleRewardBasedVideoOpened() {}
void AdMobManager::HandleRewardBasedVideoStarted() {}

void AdMobManager::HandleRewardBasedVideoRewarded(const Ads::Reward&) {
    // With the callback cleared before it runs, a second reward notification for the same video
    // ends here and grants nothing.
    if (!m_callbackFinishedAd) return;
    fc::Callback callback = std::move(m_callbackFinishedAd);
    m_callbackFinishedAd = nullptr;
    callback();
    // Set only after the callback has returned, so the callback cannot use IsRewarded to learn of
    // the reward it is being run for.
    m_isRewarded = true;
}

void AdMobManager::HandleRewardBasedVideoClosed() {
    if (m_isRewarded && m_bonusCoin >= 1) {
        m_isRewarded = false;
        m_bonusCoin = 0;
    }
    // Runs whether or not a reward was granted, so a video closed early is followed by a new
    // request too.
    RequestRewardBasedVideo();
}

void AdMobManager::HandleRewardBasedVideoLeftApplication() {}
