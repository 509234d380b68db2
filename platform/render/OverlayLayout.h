// Where the parts of a host overlay box lie on the render target.
#pragma once

#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Rect.h"

namespace fc {

struct HostOverlay;

/// One layout serves drawing and touching, so a tap lands on the button that is drawn.
/// Rects are render pixels (top-left origin, y down); sizes follow the target's size.
struct OverlayLayout {
    Rect box;
    Rect title;
    Rect message;
    std::vector<Rect> buttons;
    int titleSize = 0;  ///< font sizes in pixels
    int messageSize = 0;
    int buttonSize = 0;

    /// The layout of `overlay` on a target of the given size (at least 1 x 1 is assumed).
    static OverlayLayout For(int targetWidth, int targetHeight, const HostOverlay& overlay);
    /// The index of the button containing the point, or -1.
    int ButtonAt(Vec2 point) const;
};

}  // namespace fc
