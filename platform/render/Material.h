// A drawing setting shared by several renderers: the main texture and its scroll offset.
#pragma once

#include <memory>

#include "platform/core/Math.h"

namespace fc {

class Texture;

/// Shared by reference (SpriteRenderer::SetSharedMaterial): writing the offset through one
/// renderer shows on every renderer of the material. The offset is in texture sizes and wraps:
/// an offset of (0, 0.25) shows the picture a quarter of its height further on, the part that
/// leaves one edge coming back at the other.
class Material final {
public:
    /// A material drawing `mainTexture`, or the renderer's sprite when that is null.
    static std::shared_ptr<Material> Create(std::shared_ptr<Texture> mainTexture = nullptr);

    const std::shared_ptr<Texture>& MainTexture() const { return m_mainTexture; }
    void SetMainTexture(std::shared_ptr<Texture> texture) { m_mainTexture = std::move(texture); }
    Vec2 MainTextureOffset() const { return m_offset; }
    void SetMainTextureOffset(Vec2 offset) { m_offset = offset; }

private:
    std::shared_ptr<Texture> m_mainTexture;
    Vec2 m_offset;
};

}  // namespace fc
