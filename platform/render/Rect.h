// An axis-aligned rectangle in pixels or world units, as the caller says.
#pragma once

#include <algorithm>

#include "platform/core/Math.h"

namespace fc {

/// x, y is the corner with the smallest coordinates (top-left in render pixels, where y grows
/// downwards; bottom-left in world or canvas units, where y grows upwards).
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + width, y + height}; }
    constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Edges included on the low side, excluded on the high side, so two touching rects never
    /// both contain a point on their common edge.
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    constexpr bool Empty() const { return width <= 0.0f || height <= 0.0f; }
    /// The overlap of two rects (empty, with zero size, when they do not overlap).
    static constexpr Rect Intersect(const Rect& a, const Rect& b) {
        const float x0 = std::max(a.x, b.x);
        const float y0 = std::max(a.y, b.y);
        const float x1 = std::min(a.x + a.width, b.x + b.width);
        const float y1 = std::min(a.y + a.height, b.y + b.height);
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    constexpr bool operator==(const Rect&) const = default;
};

/// A rectangle of whole pixels (texture regions, viewports).
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelRect&) const = default;
};

}  // namespace fc
