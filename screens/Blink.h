// One image switched on and off while its object is active.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Task.h"

namespace fc {
class Image;
}

/// Switches the image every BLINK_TIME seconds of game time, so it stands still while the
/// game clock is at zero (a pause). It carries on from whatever state the image was left in.
class Blink final : public fc::Behaviour {
public:
    static constexpr float BLINK_TIME = 0.5f;

    /// The image that blinks (set by the scene; may be null: nothing blinks).
    void SetBlinkImage(fc::Image* image) { m_blinkImage = image; }

    void OnEnabled() override;
    void OnDisabled() override;
    fc::Task CBlinkObject(float second);

    bool IsBlink() const { return m_isBlink; }

private:
    bool m_isBlink = false;
    fc::Image* m_blinkImage = nullptr;
};
