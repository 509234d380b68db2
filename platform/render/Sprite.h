// A region of a texture with a pivot and a pixel density: what renderers and images show.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Rect.h"

namespace fc {

class Texture;
struct Picture;

/// Immutable and shared: many renderers may show one sprite. The region is in texture pixels
/// with its origin at the top-left corner of the picture; the pivot is in 0..1 of the region
/// with (0, 0) the bottom-left corner and (0.5, 0.5) the centre. In the world a sprite is
/// region size / pixelsPerUnit units large.
class Sprite final {
public:
    static constexpr float DEFAULT_PIXELS_PER_UNIT = 100.0f;

    /// A region of `texture`; the region is clipped to the texture. nullptr for no texture or
    /// an empty region.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<fc::Texture> texture, PixelRect region,
                                          Vec2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);
    /// The whole texture.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<fc::Texture> texture,
                                               Vec2 pivot = {0.5f, 0.5f},
                                               float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);
    /// The whole picture of a file, through the texture cache; nullptr when it cannot be read.
    static std::shared_ptr<Sprite> FromFile(const std::string& path, Vec2 pivot = {0.5f, 0.5f},
                                            float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);
    /// A region of a picture in memory (a download); nullptr for an invalid picture.
    static std::shared_ptr<Sprite> FromPicture(const Picture& picture, PixelRect region,
                                               Vec2 pivot = {0.5f, 0.5f},
                                               float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);
    /// A white square of one unit (tinted by the renderer's colour): fills and the fader.
    static std::shared_ptr<Sprite> WhiteSquare();

    const std::shared_ptr<fc::Texture>& Texture() const { return m_texture; }
    PixelRect Region() const { return m_region; }
    Vec2 Pivot() const { return m_pivot; }
    float PixelsPerUnit() const { return m_pixelsPerUnit; }
    /// Size in world units.
    Vec2 WorldSize() const;
    /// The texture's name.
    const std::string& Name() const;

private:
    struct Private {};

public:
    Sprite(Private, std::shared_ptr<fc::Texture> texture, PixelRect region, Vec2 pivot,
           float pixelsPerUnit);

private:
    std::shared_ptr<fc::Texture> m_texture;
    PixelRect m_region;
    Vec2 m_pivot;
    float m_pixelsPerUnit;
};

}  // namespace fc
