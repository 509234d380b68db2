// Draws a sprite in the world at its object's position and scale.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {

class Material;
class Sprite;

/// Drawn by the display through the main camera while the behaviour is enabled and its object
/// active, in ascending sorting order (equal orders: larger world z first, then older
/// renderers first). The sprite's pivot sits at the object's world position; the world scale
/// stretches it, a negative scale mirrors it. The colour tints and alpha-blends.
///
/// With a shared material the material's main texture (or, without one, the sprite's
/// picture) is drawn over the sprite's area, shifted by the material's texture offset with
/// wrapping. A renderer needs a sprite or a material texture to draw anything.
class SpriteRenderer final : public Behaviour {
public:
    /// Sprites ordered at or above this are drawn after the interface (before host overlays),
    /// so a world sprite such as the scene fader can cover the screens too.
    static constexpr int IN_FRONT_OF_INTERFACE = 30000;

    SpriteRenderer();
    ~SpriteRenderer() override;

    const std::shared_ptr<fc::Sprite>& Sprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<fc::Sprite> sprite) { m_sprite = std::move(sprite); }
    fc::Color Color() const { return m_color; }
    void SetColor(fc::Color color) { m_color = color; }
    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    bool FlipX() const { return m_flipX; }
    void SetFlipX(bool flip) { m_flipX = flip; }
    bool FlipY() const { return m_flipY; }
    void SetFlipY(bool flip) { m_flipY = flip; }
    const std::shared_ptr<Material>& SharedMaterial() const { return m_material; }
    void SetSharedMaterial(std::shared_ptr<Material> material) { m_material = std::move(material); }

    /// The drawn area in world units (sprite size x world scale, without mirroring); zero
    /// when there is nothing to draw.
    Vec2 WorldSize() const;
    uint64_t DrawSequence() const { return m_sequence; }

private:
    std::shared_ptr<fc::Sprite> m_sprite;
    std::shared_ptr<Material> m_material;
    fc::Color m_color;
    int m_sortingOrder = 0;
    bool m_flipX = false;
    bool m_flipY = false;
    uint64_t m_sequence;
};

}  // namespace fc
