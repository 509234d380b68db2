/*
 * Plays out the life of banner, interstitial and rewarded video ads on the engine's clock, with a
 * host overlay standing for the ad on screen. The public ad classes are thin handles on a shared
 * Slot, which holds the stage, the events and the overlay id. LoadAd and Show only start a stage;
 * Update moves it on when its time has passed or the overlay was answered, so without calls to
 * Update no load finishes and no ad closes. Events are posted through SdkPump rather than raised
 * on the spot. s_mutex guards the slot list and the global settings, not the contents of a slot.
 */
#include "platform/sdk/Ads.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/host/HostOverlays.h"
#include "platform/host/HostTexts.h"
#include "platform/host/PhoneHost.h"
#include "platform/render/Picture.h"
#include "platform/render/PictureJobs.h"
#include "platform/storage/Files.h"
#include "platform/storage/InstallDir.h"
#include "platform/sdk/SdkPump.h"

namespace fc {

// One ad object's state. Notifications hold it, so an ad destroyed by its own handler (or
// between a notification being queued and delivered) is safe: a destroyed slot raises nothing.
struct Ads::Slot {
    // Loading leads to Loaded or Failed, Loaded to Showing, and Showing back to Idle. A load may
    // start from any stage but Showing.
    enum class Stage { Idle, Loading, Loaded, Failed, Showing };

    explicit Slot(std::string k) : kind(std::move(k)) {}

    const std::string kind;  // "banner", "interstitial", "rewardedVideo"
    std::string unitId;
    Event<> loaded;
    Event<const std::string&> failedToLoad;
    Event<> opening;
    Event<> started;
    Event<const Reward&> rewarded;
    Event<> closed;
    Event<> leavingApplication;

    Stage stage = Stage::Idle;
    double since = 0.0;              // the engine's unscaled time when the stage began
    const Engine* engine = nullptr;  // whose clock `since` reads
    int overlayId = 0;
    std::atomic<bool> closePressed{false};  // set by the overlay's answer
    // Never cleared once set: Reset gives the rewarded video a new slot instead of reviving the
    // old one.
    bool destroyed = false;
    bool bannerVisible = false;
};

namespace {

// Frame times are sums of float deltas: allow for their rounding.
constexpr double TIME_SLACK = 1e-4;

std::mutex s_mutex;
// Weak, so the list keeps no ad alive: a slot lives as long as its ad object, a queued
// notification or a running Update holds it.
std::vector<std::weak_ptr<Ads::Slot>> s_slots;
bool s_initialized = false;
bool s_noAds = false;
std::string s_appId;

double Now() {
    const Engine* e = Engine::Current();
    return e ? e->GetTime().unscaledTime : 0.0;
}

void StartStage(Ads::Slot& slot, Ads::Slot::Stage stage) {
    slot.stage = stage;
    slot.engine = Engine::Current();
    slot.since = Now();
}

// This can restamp the slot: a stage begun at 50.0 s and read at 0.3 s on a new clock starts over
// at 0.3 and gives 0.
double Elapsed(Ads::Slot& slot) {
    // A new engine (a new test, a restarted clock) starts the wait afresh rather than never.
    if (slot.engine != Engine::Current() || Now() < slot.since) StartStage(slot, slot.stage);
    return Now() - slot.since;
}

void TraceAd(const Ads::Slot& slot, const char* action) {
    Trace::Emit("ad", {{"kind", slot.kind}, {"action", action}});
}

// Whether the slot is destroyed is tested at delivery, not when posting, so destroying an ad also
// silences what is already queued. The callback is handed the slot and need not capture it.
template <class F>
void Notify(const std::shared_ptr<Ads::Slot>& slot, F raise) {
    SdkPump::Post([slot, raise = std::move(raise)] {
        if (!slot->destroyed) raise(*slot);
    });
}

std::shared_ptr<Ads::Slot> NewSlot(const char* kind, const std::string& unitId) {
    auto slot = std::make_shared<Ads::Slot>(kind);
    slot->unitId = unitId;
    std::lock_guard lock(s_mutex);
    // Dead entries are swept only here, when an ad is created; Update just skips them.
    std::erase_if(s_slots, [](const std::weak_ptr<Ads::Slot>& w) { return w.expired(); });
    s_slots.push_back(slot);
    return slot;
}

void DecodePosterAhead();

// Loading again while Loading restarts the wait, and loading when Loaded gives up the ready ad for
// a new wait. A failed ad may be loaded again.
void LoadSlot(Ads::Slot& slot) {
    if (slot.destroyed) return;
    if (slot.stage == Ads::Slot::Stage::Showing) {
        std::fprintf(stderr, "frostclimb: %s ad is showing; load ignored\n", slot.kind.c_str());
        return;
    }
    StartStage(slot, Ads::Slot::Stage::Loading);
    TraceAd(slot, "load");
    if (slot.kind != "banner") DecodePosterAhead();
}

}  // namespace

std::string Ads::InterstitialPicturePath() {
    return GeneratedAssetDir() + "/pictures/ad_interstitial.png";
}

namespace {

std::weak_ptr<const Picture> s_shown;  // the poster while an ad shows it
// A window's poster, decoded on the picture worker while an ad loads: decoded when shown, it
// would cost that frame some 15 ms. Headless runs (jobs inline) decode it when shown, as before.
std::shared_ptr<PictureJob> s_posterJob;

// One job serves every ad: a second load finds s_posterJob set and starts nothing, and no job is
// needed while a shown ad still holds the poster. A file that cannot be read leaves the job null,
// so the next load tries again.
void DecodePosterAhead() {
    if (PictureJobs::Inline() || s_posterJob || !s_shown.expired()) return;
    if (std::optional<std::string> bytes = ReadFile(Ads::InterstitialPicturePath()))
        s_posterJob = PictureJobs::Decode(std::move(*bytes));
}

// The poster of one of our other games, null when the build has none. Held only while an ad
// shows it or, in a window, from its load on: headless, between ads its 3 MB of pixels are not
// kept.
std::shared_ptr<const Picture> InterstitialPicture() {
    if (std::shared_ptr<const Picture> shown = s_shown.lock()) return shown;
    std::optional<Picture> p;
    // A job that is not done yet is given up, not waited for, and the poster is then decoded right
    // here. The job is dropped either way, so its pixels do not outlive this call through it.
    if (s_posterJob && s_posterJob->IsDone()) p = s_posterJob->Picture();
    s_posterJob.reset();
    if (!p) {
        const std::optional<std::string> bytes = ReadFile(Ads::InterstitialPicturePath());
        p = bytes ? Picture::Decode(*bytes) : std::nullopt;
    }
    if (!p) return nullptr;
    // The returned pointer is the only owner; s_shown merely lets a second ad share the poster
    // while the first still holds it.
    auto picture = std::make_shared<const Picture>(std::move(*p));
    s_shown = picture;
    return picture;
}

void ShowSlot(const std::shared_ptr<Ads::Slot>& slot) {
    if (slot->destroyed) return;
    if (slot->stage != Ads::Slot::Stage::Loaded) {
        std::fprintf(stderr, "frostclimb: %s ad is not loaded; show ignored\n", slot->kind.c_str());
        return;
    }
    StartStage(*slot, Ads::Slot::Stage::Showing);
    // The rewarded video reuses its slot, so a press left from the last showing would close this
    // one at the next Update.
    slot->closePressed = false;
    HostOverlay overlay;
    overlay.kind = slot->kind;
    overlay.title = HostLabel(HostText::Advertisement);
    overlay.message = HostLabel(slot->kind == "rewardedVideo" ? HostText::RewardedVideoPlaysHere
                                                              : HostText::AdShowsHere);
    // buttons, controls and pictureAreas run in parallel: entry 0 is Close, entry 1 is Play Now.
    // The answer handler below tests for index 1, so the order must stay the same in all three.
    overlay.buttons = {HostLabel(HostText::Close), HostLabel(HostText::PlayNow)};
    overlay.controls = {"CLOSE", "PLAYNOW"};
    overlay.pictureAreas = {{}, Ads::PLAY_NOW_AREA};
    overlay.cancelButton = 0;
    overlay.picture = InterstitialPicture();
    overlay.fullScreen = true;
    // The overlay holds the ad weakly, so an answer that arrives after the ad is gone does
    // nothing.
    std::weak_ptr<Ads::Slot> weak = slot;
    slot->overlayId = HostOverlays::Show(std::move(overlay), [weak](int index) {
        auto s = weak.lock();
        if (!s) return;
        // A tap on the ad takes the player to the advertised game's page, and the ad is done.
        if (index == 1) {
            TraceAd(*s, "click");
            PhoneHost::OpenURL(Ads::ADVERTISED_GAME_URL);
            Notify(s, [](Ads::Slot& slot) { slot.leavingApplication.Raise(); });
        }
        // Set for every answer, Play Now included. The handler only leaves this mark; Advance does
        // the closing and posts the closed event.
        s->closePressed = true;
    });
    TraceAd(*slot, "show");
    // Posted in the order a listener expects: opening first, then started for a video.
    Notify(slot, [](Ads::Slot& s) { s.opening.Raise(); });
    if (slot->kind == "rewardedVideo") Notify(slot, [](Ads::Slot& s) { s.started.Raise(); });
}

// Repeated calls return at once, so Destroy followed by the destructor traces only one destroy. No
// closed event is posted, even for an ad on screen. The stage is left as it was, which is why the
// IsLoaded of banners and interstitials tests destroyed as well.
void DestroySlot(Ads::Slot& slot) {
    if (slot.destroyed) return;
    slot.destroyed = true;
    if (slot.overlayId) HostOverlays::Close(slot.overlayId);
    slot.overlayId = 0;
    TraceAd(slot, "destroy");
}

void Advance(const std::shared_ptr<Ads::Slot>& slot, bool noAds) {
    using Stage = Ads::Slot::Stage;
    if (slot->destroyed) return;
    // With the slack, a wait that has summed to 0.00005 s under the limit counts as over now, not
    // one frame later.
    if (slot->stage == Stage::Loading && Elapsed(*slot) >= Ads::LOAD_SECONDS - TIME_SLACK) {
        if (noAds) {
            slot->stage = Stage::Failed;
            Trace::Emit(
                "ad",
                {{"kind", slot->kind}, {"action", "failedToLoad"}, {"error", Ads::NO_FILL_ERROR}});
            Notify(slot, [](Ads::Slot& s) { s.failedToLoad.Raise(Ads::NO_FILL_ERROR); });
        } else {
            // Set without StartStage because Loaded and Failed have no time limit: a loaded ad
            // waits until it is shown, loaded again or destroyed.
            slot->stage = Stage::Loaded;
            slot->bannerVisible = true;  // a banner shows once it has an ad
            TraceAd(*slot, "loaded");
            Notify(slot, [](Ads::Slot& s) { s.loaded.Raise(); });
        }
    }
    if (slot->stage == Stage::Showing) {
        // Read once, so that the decision to close and the decision to reward below rest on the
        // same answer.
        const bool pressed = slot->closePressed;
        const bool ranOut = Elapsed(*slot) >= Ads::SHOW_SECONDS - TIME_SLACK;
        if (!pressed && !ranOut) return;
        HostOverlays::Close(slot->overlayId);  // nothing to do when the button removed it
        slot->overlayId = 0;
        // Idle is set before the events are posted, so a closed handler may call LoadAd at once
        // without being refused as still showing.
        slot->stage = Stage::Idle;  // shown once: a new load is needed
        // The reward is earned only by letting the time run out; Close and Play Now both forgo it.
        // It is posted ahead of closed.
        if (slot->kind == "rewardedVideo" && !pressed) {
            TraceAd(*slot, "rewarded");
            Notify(slot, [](Ads::Slot& s) { s.rewarded.Raise(Ads::Reward{}); });
        }
        TraceAd(*slot, "closed");
        Notify(slot, [](Ads::Slot& s) { s.closed.Raise(); });
    }
}

}  // namespace

void Ads::Initialize(const std::string& appId) {
    {
        std::lock_guard lock(s_mutex);
        s_initialized = true;
        s_appId = appId;
    }
    Trace::Emit("ad", {{"kind", "sdk"}, {"action", "initialize"}});
}

bool Ads::IsInitialized() {
    std::lock_guard lock(s_mutex);
    return s_initialized;
}

std::string Ads::AppId() {
    std::lock_guard lock(s_mutex);
    return s_appId;
}

// Read when a load's wait ends, so it also decides loads already under way; ads that are already
// loaded stay loaded.
void Ads::SetNoAds(bool noAds) {
    std::lock_guard lock(s_mutex);
    s_noAds = noAds;
}

// Banners and interstitials keep their slots. The video's events live in its slot, so its handlers
// go with the old one, and references from its OnAd methods must be fetched again.
void Ads::Reset() {
    {
        std::lock_guard lock(s_mutex);
        s_initialized = false;
        s_noAds = false;
        s_appId.clear();
    }
    RewardBasedVideoAd& video = RewardBasedVideoAd::Instance();
    DestroySlot(*video.m_slot);
    // Must stay outside the locked block above: NewSlot takes s_mutex itself, and the mutex is not
    // recursive.
    video.m_slot = NewSlot("rewardedVideo", "");
}

// The slots are copied as owning pointers under the lock and advanced without it, so none can
// vanish halfway and creating an ad meanwhile cannot deadlock. One reading of s_noAds serves the
// whole pass.
void Ads::Update() {
    std::vector<std::shared_ptr<Slot>> live;
    bool noAds;
    {
        std::lock_guard lock(s_mutex);
        noAds = s_noAds;
        for (const auto& w : s_slots)
            if (auto s = w.lock()) live.push_back(std::move(s));
    }
    for (const auto& slot : live) Advance(slot, noAds);
}

// Banner ---------------------------------------------------------------------------------------

Ads::BannerView::BannerView(const std::string& adUnitId, Size /*size*/, Position /*position*/)
    : m_slot(NewSlot("banner", adUnitId)) {}
// Destroys explicitly because a queued notification may keep the slot alive after this object is
// gone.
Ads::BannerView::~BannerView() { Destroy(); }
void Ads::BannerView::LoadAd(const Request&) { LoadSlot(*m_slot); }
void Ads::BannerView::Show() {
    if (!m_slot->destroyed) m_slot->bannerVisible = true;
}
void Ads::BannerView::Hide() { m_slot->bannerVisible = false; }
void Ads::BannerView::Destroy() { DestroySlot(*m_slot); }
bool Ads::BannerView::IsLoaded() const {
    return !m_slot->destroyed && m_slot->stage == Slot::Stage::Loaded;
}
// A banner being reloaded is in Loading, so it does not count as showing until the new ad arrives,
// even with bannerVisible still true.
bool Ads::BannerView::IsShowing() const { return IsLoaded() && m_slot->bannerVisible; }
Ads::Event<>& Ads::BannerView::OnAdLoaded() { return m_slot->loaded; }
Ads::Event<const std::string&>& Ads::BannerView::OnAdFailedToLoad() { return m_slot->failedToLoad; }
Ads::Event<>& Ads::BannerView::OnAdOpening() { return m_slot->opening; }
Ads::Event<>& Ads::BannerView::OnAdClosed() { return m_slot->closed; }
Ads::Event<>& Ads::BannerView::OnAdLeavingApplication() { return m_slot->leavingApplication; }

// Interstitial ---------------------------------------------------------------------------------

Ads::InterstitialAd::InterstitialAd(const std::string& adUnitId)
    : m_slot(NewSlot("interstitial", adUnitId)) {}
Ads::InterstitialAd::~InterstitialAd() { Destroy(); }
void Ads::InterstitialAd::LoadAd(const Request&) { LoadSlot(*m_slot); }
bool Ads::InterstitialAd::IsLoaded() const {
    return !m_slot->destroyed && m_slot->stage == Slot::Stage::Loaded;
}
void Ads::InterstitialAd::Show() { ShowSlot(m_slot); }
void Ads::InterstitialAd::Destroy() { DestroySlot(*m_slot); }
Ads::Event<>& Ads::InterstitialAd::OnAdLoaded() { return m_slot->loaded; }
Ads::Event<const std::string&>& Ads::InterstitialAd::OnAdFailedToLoad() {
    return m_slot->failedToLoad;
}
Ads::Event<>& Ads::InterstitialAd::OnAdOpening() { return m_slot->opening; }
Ads::Event<>& Ads::InterstitialAd::OnAdClosed() { return m_slot->closed; }
Ads::Event<>& Ads::InterstitialAd::OnAdLeavingApplication() { return m_slot->leavingApplication; }

// Rewarded video -------------------------------------------------------------------------------

Ads::RewardBasedVideoAd::RewardBasedVideoAd() : m_slot(NewSlot("rewardedVideo", "")) {}
// Created at first use and shared by all callers, so there is one rewarded video at a time.
Ads::RewardBasedVideoAd& Ads::RewardBasedVideoAd::Instance() {
    static RewardBasedVideoAd s_instance;
    return s_instance;
}
void Ads::RewardBasedVideoAd::LoadAd(const Request&, const std::string& adUnitId) {
    m_slot->unitId = adUnitId;
    LoadSlot(*m_slot);
}
// No test for destroyed here: only Reset destroys this slot, and it puts a new one in its place
// straight away.
bool Ads::RewardBasedVideoAd::IsLoaded() const { return m_slot->stage == Slot::Stage::Loaded; }
void Ads::RewardBasedVideoAd::Show() { ShowSlot(m_slot); }
Ads::Event<>& Ads::RewardBasedVideoAd::OnAdLoaded() { return m_slot->loaded; }
Ads::Event<const std::string&>& Ads::RewardBasedVideoAd::OnAdFailedToLoad() {
    return m_slot->failedToLoad;
}
Ads::Event<>& Ads::RewardBasedVideoAd::OnAdOpening() { return m_slot->opening; }
Ads::Event<>& Ads::RewardBasedVideoAd::OnAdStarted() { return m_slot->started; }
Ads::Event<const Ads::Reward&>& Ads::RewardBasedVideoAd::OnAdRewarded() { return m_slot->rewarded; }
Ads::Event<>& Ads::RewardBasedVideoAd::OnAdClosed() { return m_slot->closed; }
Ads::Event<>& Ads::RewardBasedVideoAd::OnAdLeavingApplication() {
    return m_slot->leavingApplication;
}

}  // namespace fc
