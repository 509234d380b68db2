/*
 * Builds sprites over shared textures: the factories obtain a texture and end in Create, which
 * clips the region and refuses an empty one. A missing texture passes through them as nullptr, so
 * callers test only the result. The sprite shares ownership of its texture and does not change
 * after construction.
 */
#include "platform/render/Sprite.h"

#include <algorithm>

#include "platform/render/Picture.h"
#include "platform/render/Texture.h"

namespace fc {

// The private tag type keeps outside code from calling this constructor, which is public only so
// that make_shared can reach it. A density that is zero, negative or NaN becomes the default,
// since WorldSize divides by it.
Sprite::Sprite(Private, std::shared_ptr<fc::Texture> texture, PixelRect region, Vec2 pivot,
               float pixelsPerUnit)
    : m_texture(std::move(texture)),
      m_region(region),
      m_pivot(pivot),
      m_pixelsPerUnit(pixelsPerUnit > 0.0f ? pixelsPerUnit : DEFAULT_PIXELS_PER_UNIT) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<fc::Texture> texture, PixelRect region,
                                       Vec2 pivot, float pixelsPerUnit) {
    if (!texture) return nullptr;
    // Both corners are clamped, not the size: x -10 with width 30 on a 64-pixel texture keeps
    // columns 0 to 20, width 20. The pivot then refers to this clipped region.
    const int x0 = std::clamp(region.x, 0, texture->Width());
    const int y0 = std::clamp(region.y, 0, texture->Height());
    const int x1 = std::clamp(region.x + region.width, 0, texture->Width());
    const int y1 = std::clamp(region.y + region.height, 0, texture->Height());
    if (x1 <= x0 || y1 <= y0) return nullptr;
    return std::make_shared<Sprite>(Private{}, std::move(texture),
                                    PixelRect{x0, y0, x1 - x0, y1 - y0}, pivot, pixelsPerUnit);
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<fc::Texture> texture, Vec2 pivot,
                                            float pixelsPerUnit) {
    if (!texture) return nullptr;
    // The size is read before the pointer is moved away in the call below.
    const PixelRect whole{0, 0, texture->Width(), texture->Height()};
    return Create(std::move(texture), whole, pivot, pixelsPerUnit);
}

std::shared_ptr<Sprite> Sprite::FromFile(const std::string& path, Vec2 pivot, float pixelsPerUnit) {
    return FromTexture(fc::Texture::Load(path), pivot, pixelsPerUnit);
}

std::shared_ptr<Sprite> Sprite::FromPicture(const Picture& picture, PixelRect region, Vec2 pivot,
                                            float pixelsPerUnit) {
    return Create(fc::Texture::FromPicture(picture), region, pivot, pixelsPerUnit);
}

std::shared_ptr<Sprite> Sprite::WhiteSquare() {
    // One pixel at one pixel per unit gives exactly one world unit.
    static const std::shared_ptr<Sprite> square =
        FromTexture(fc::Texture::White(), {0.5f, 0.5f}, 1.0f);
    return square;
}

Vec2 Sprite::WorldSize() const {
    return {static_cast<float>(m_region.width) / m_pixelsPerUnit,
            static_cast<float>(m_region.height) / m_pixelsPerUnit};
}

const std::string& Sprite::Name() const { return m_texture->Name(); }

}  // namespace fc
