/*
 * Keeps each sprite renderer listed for drawing during its lifetime and computes its world size,
 * from the sprite first and otherwise from the material's texture at the default density.
 */
#include "platform/render/SpriteRenderer.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/render/DrawRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace fc {

SpriteRenderer::SpriteRenderer() : m_sequence(NextDrawSequence()) {
    // The registry gets a plain pointer, so the destructor must remove it.
    DrawRegistry<SpriteRenderer>::Add(this);
}

SpriteRenderer::~SpriteRenderer() { DrawRegistry<SpriteRenderer>::Remove(this); }

Vec2 SpriteRenderer::WorldSize() const {
    Vec2 size;
    if (m_sprite) {
        size = m_sprite->WorldSize();
    } else if (m_material && m_material->MainTexture()) {
        size = {m_material->MainTexture()->Width() / fc::Sprite::DEFAULT_PIXELS_PER_UNIT,
                m_material->MainTexture()->Height() / fc::Sprite::DEFAULT_PIXELS_PER_UNIT};
    }
    const Vec3 s = Object().LossyScale();
    return {size.x * std::abs(s.x), size.y * std::abs(s.y)};
}

}  // namespace fc
