// The advertising SDK stand-in: banner, interstitial and rewarded-video objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Rect.h"

namespace fc {

class SdkPump;

/// Ads load 0.5 s of unscaled frame time after `LoadAd` (or fail to load then, with
/// `NO_FILL_ERROR`, after `SetNoAds(true)`). A shown interstitial or rewarded video is a host
/// overlay (kind "interstitial" or "rewardedVideo"): full screen, the picture
/// `InterstitialPicturePath` (a poster of another game of ours) scaled to the rendering, a
/// "Close" button (control "CLOSE", index 0) at the top right, which Enter, the back key and
/// Escape also choose, and the poster's "PLAY NOW" plate (control "PLAYNOW", index 1), which
/// opens `ADVERTISED_GAME_URL` through the host and raises leaving-application. Labels follow
/// the system language (HostTexts). It closes after 3 s of unscaled frame time or on either.
/// Time is the current engine's frame time, never the wall clock, so headless runs repeat
/// exactly.
///
/// Notifications are never raised inside the call that caused them: they are handed to the
/// game on the frame loop by `SdkPump::Update`. Every change is traced as `ad` (kind, action).
/// Use the ad objects from the frame loop only.
class Ads final {
public:
    static constexpr float LOAD_SECONDS = 0.5f;
    static constexpr float SHOW_SECONDS = 3.0f;
    static constexpr const char* NO_FILL_ERROR = "No fill";
    /// The store page of the game the poster advertises.
    static constexpr const char* ADVERTISED_GAME_URL =
        "market://details?id=com.velmora.snowdriftsled";
    /// The poster's "PLAY NOW" plate, in the poster's pixels (640 x 1136, y down).
    static constexpr Rect PLAY_NOW_AREA = {120.0f, 946.0f, 400.0f, 108.0f};
    /// The picture file a shown ad fills the screen with (made by the build's picture
    /// generator); a missing one leaves the overlay's title and message on black.
    static std::string InterstitialPicturePath();

    /// A list of handlers, raised in the order they were added.
    template <class... Args>
    class Event final {
    public:
        using Handler = std::function<void(Args...)>;
        void operator+=(Handler handler) { m_handlers.push_back(std::move(handler)); }
        size_t Count() const { return m_handlers.size(); }
        /// Raised by the SDK. Handlers added while it runs wait for the next raise.
        void Raise(Args... args) const {
            const std::vector<Handler> handlers = m_handlers;
            for (const Handler& h : handlers)
                if (h) h(args...);
        }

    private:
        std::vector<Handler> m_handlers;
    };

    /// An ad request; the game adds nothing to it.
    struct Request {};
    /// What a rewarded video grants.
    struct Reward {
        std::string type = "coins";
        double amount = 1.0;
    };
    enum class Size { SmartBanner, Banner };
    enum class Position { Top, Bottom };

    class BannerView;
    class InterstitialAd;
    class RewardBasedVideoAd;

    /// Starts the SDK with the ad service's application identifier (recorded and traced).
    static void Initialize(const std::string& appId);
    static bool IsInitialized();
    static std::string AppId();
    /// `--no-ads`: every load fails.
    static void SetNoAds(bool noAds);
    /// Back to the start: not initialized, ads served, a fresh rewarded-video object.
    static void Reset();

    /// Internal: the state of one ad object.
    struct Slot;

private:
    friend class SdkPump;
    /// Advances loads and shown ads to the current engine's unscaled time; by `SdkPump`.
    static void Update();
};

/// A banner: shown at its position once loaded. It draws no overlay (it takes no touches).
class Ads::BannerView final {
public:
    BannerView(const std::string& adUnitId, Size size, Position position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const Request& request);
    void Show();
    void Hide();
    /// Ends the banner; later calls do nothing and no notification follows.
    void Destroy();
    bool IsLoaded() const;
    bool IsShowing() const;

    Event<>& OnAdLoaded();
    Event<const std::string&>& OnAdFailedToLoad();
    Event<>& OnAdOpening();
    Event<>& OnAdClosed();
    Event<>& OnAdLeavingApplication();

private:
    std::shared_ptr<Slot> m_slot;
};

/// A full-screen ad between plays. One object shows at most once; load a new one after.
class Ads::InterstitialAd final {
public:
    explicit InterstitialAd(const std::string& adUnitId);
    /// Destroys the ad (see `Destroy`).
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void LoadAd(const Request& request);
    bool IsLoaded() const;
    /// Shows the loaded ad; without one, a line on stderr and nothing else.
    void Show();
    /// Ends the ad, closing its overlay if shown; later calls do nothing and no notification
    /// follows, not even one already due.
    void Destroy();

    Event<>& OnAdLoaded();
    Event<const std::string&>& OnAdFailedToLoad();
    Event<>& OnAdOpening();
    Event<>& OnAdClosed();
    Event<>& OnAdLeavingApplication();

private:
    std::shared_ptr<Slot> m_slot;
};

/// The SDK's single rewarded-video object. The reward is granted when the video has run its
/// 3 s; closing it earlier grants nothing.
class Ads::RewardBasedVideoAd final {
public:
    static RewardBasedVideoAd& Instance();
    RewardBasedVideoAd(const RewardBasedVideoAd&) = delete;
    RewardBasedVideoAd& operator=(const RewardBasedVideoAd&) = delete;

    void LoadAd(const Request& request, const std::string& adUnitId);
    bool IsLoaded() const;
    void Show();

    Event<>& OnAdLoaded();
    Event<const std::string&>& OnAdFailedToLoad();
    Event<>& OnAdOpening();
    Event<>& OnAdStarted();
    Event<const Reward&>& OnAdRewarded();
    Event<>& OnAdClosed();
    Event<>& OnAdLeavingApplication();

private:
    friend class Ads;
    RewardBasedVideoAd();
    std::shared_ptr<Slot> m_slot;
};

}  // namespace fc
