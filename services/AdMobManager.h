// Advertisements: banner, interstitial and rewarded video.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/Callback.h"

class AdMobManager final : public fc::Behaviour {
public:
    enum class AdType : int32_t { BANNER = 0, INTERSTITIAL = 1, REWARD_BASED_VIDEO = 2 };

    static AdMobManager* Instance();
    void OnCreated() override;

    void Initialize();
    void RequestAd(AdType type);
    /// Runs `callBack` exactly once: when the ad has closed, or at once when none is loaded.
    void ShowInterstitial(fc::Callback callBack);

private:
    static inline AdMobManager* m_instance = nullptr;
};
