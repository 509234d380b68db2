// Scrolls the background picture's texture vertically while the camera climbs.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {
class SpriteRenderer;
}

/// Writes the offset to the material the background shares (not a copy), and puts the saved
/// offset back when disabled. Needs a SpriteRenderer with a shared material on its object.
class BackgroundScroller final : public fc::Behaviour {
public:
    bool IsMove() const { return m_isMove; }
    void SetIsMove(bool value) { m_isMove = value; }
    /// Texture heights per second.
    float ScrollSpeed() const { return m_scrollSpeed; }
    void SetScrollSpeed(float speed) { m_scrollSpeed = speed; }

    /// The vertical offset after `seconds` of scrolling: (seconds x speed) wrapped into [0, 1).
    static float OffsetAt(float seconds, float speed);

    void OnCreated() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisabled() override;

private:
    bool m_isMove = false;
    float m_scrollSpeed = 0.2f;
    fc::Vec2 savedOffset;
    fc::SpriteRenderer* renderer = nullptr;
    float m_timer = 0.0f;
};
