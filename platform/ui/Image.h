// A picture (or a plain colour) filling an interface element's rectangle.
#pragma once

#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {

class Sprite;

/// Drawn stretched over its RectTransform's rectangle, tinted by its colour; without a sprite
/// it is a rectangle of its colour. Drawn only while enabled and active. With RaycastTarget
/// set (the default) it takes touches: UiHitTest counts it as a control and it stops touches
/// from reaching buttons under it.
class Image final : public Behaviour {
public:
    const std::shared_ptr<fc::Sprite>& Sprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<fc::Sprite> sprite) { m_sprite = std::move(sprite); }
    fc::Color Color() const { return m_color; }
    void SetColor(fc::Color color) { m_color = color; }
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool on) { m_raycastTarget = on; }
    /// Keeps the sprite's aspect inside the rectangle (centred) instead of stretching it.
    bool PreserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool on) { m_preserveAspect = on; }

    /// Sizes the element to the sprite's pixel size at 100 pixels per unit (a sprite of
    /// another density scales accordingly): SizeDelta becomes that size, with the anchors
    /// kept. Nothing happens without a sprite or a RectTransform.
    void SetNativeSize();

private:
    std::shared_ptr<fc::Sprite> m_sprite;
    fc::Color m_color;
    bool m_raycastTarget = true;
    bool m_preserveAspect = false;
};

}  // namespace fc
