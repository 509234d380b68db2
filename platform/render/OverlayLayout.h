// Where the parts of a host overlay lie on the render target.
#pragma once

#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Rect.h"

namespace fc {

struct HostOverlay;

/// One layout serves drawing and touching, so a tap lands on the button that is drawn.
/// Rects are render pixels (top-left origin, y down); sizes follow the target's size
/// (designed for 640 x 1136 and scaled by the smaller ratio).
///
/// A boxed overlay is sized to its content: the box is as wide as its widest text line,
/// between the buttons' row (or half the target, whichever is wider) and 84 % of the target's
/// width, and as tall as title, message, picture, link, rows and buttons stacked. Texts wrap
/// at the box's inner width, measured with the same fonts that draw them (TextRasterizer),
/// so the drawn lines are the measured ones. A box that would not fit the target's height
/// shrinks the message and row fonts; one that still does not fit is cut to the target and
/// its message clipped. A full-screen overlay fills the target with its picture and puts its
/// buttons small at the top right. Empty parts take no room (an empty rect at their place).
/// Frame-loop thread only (it measures text).
struct OverlayLayout {
    Rect box;
    Rect title;
    Rect message;
    Rect picture;  ///< the thumbnail, or the whole target when full screen
    Rect link;
    std::vector<Rect> rows;
    std::vector<Rect> buttons;
    /// Per button: true when it is an area of the shown picture and drawn by it.
    std::vector<bool> inPicture;
    int titleSize = 0;  ///< font sizes in pixels
    int messageSize = 0;
    int linkSize = 0;
    int rowSize = 0;
    int buttonSize = 0;
    /// The wrap widths to render title, message and link with (whole pixels).
    int titleWrap = 0;
    int messageWrap = 0;
    int linkWrap = 0;

    /// The layout of `overlay` on a target of the given size (at least 1 x 1 is assumed).
    static OverlayLayout For(int targetWidth, int targetHeight, const HostOverlay& overlay);
    /// The index of the button containing the point, or -1.
    int ButtonAt(Vec2 point) const;

    /// The share of the target's width a box may take at most.
    static constexpr float MAX_BOX_WIDTH = 0.84f;
};

}  // namespace fc
