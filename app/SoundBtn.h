// The home screen's sound on/off button.
#pragma once

#include <array>
#include <memory>

#include "platform/core/Behaviour.h"

namespace fc {
class Image;
class Sprite;
}  // namespace fc

/// Shows the saved sound setting, switches it, and starts or stops the music to match. Every
/// time it is enabled it rewrites the setting and, with sound on, restarts the main track.
/// Needs GameManager's saved data (after Init). Frame loop only.
class SoundBtn final : public fc::Behaviour {
public:
    /// Entry 0: the sound-off picture; entry 1: the sound-on picture (set by the scene).
    void SetSoundSprite(std::array<std::shared_ptr<fc::Sprite>, 2> sprites) { m_soundSprite = std::move(sprites); }
    /// The button's image, which shows one of the two pictures (set by the scene).
    void SetSoundImage(fc::Image* image) { m_soundImage = image; }
    bool IsSound() const { return m_isSound; }

    /// Reads the saved setting ("1" is on) and applies it.
    void OnEnabled() override;
    /// Stores the setting, shows its picture, and starts MAIN looped at once (on) or stops
    /// music and sound effects (off).
    void SetSound(bool isSound);
    /// The click handler: switches the setting, then the click sound (heard only when the
    /// sound has just been switched on).
    void OnTouchButton();

private:
    std::array<std::shared_ptr<fc::Sprite>, 2> m_soundSprite;
    fc::Image* m_soundImage = nullptr;
    bool m_isSound = true;
};
