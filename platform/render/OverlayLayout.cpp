#include "platform/render/OverlayLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/host/HostOverlays.h"

namespace fc {

OverlayLayout OverlayLayout::For(int targetWidth, int targetHeight, const HostOverlay& overlay) {
    const float w = static_cast<float>(std::max(1, targetWidth));
    const float h = static_cast<float>(std::max(1, targetHeight));
    // Sized for the 640 x 1136 design screen and scaled with the smaller ratio, so the box
    // always fits.
    const float s = std::min(w / 640.0f, h / 1136.0f);
    const float pad = 24.0f * s;
    const float buttonHeight = 84.0f * s;
    const float titleHeight = overlay.title.empty() ? 0.0f : 64.0f * s;

    OverlayLayout l;
    l.titleSize = std::max(1, static_cast<int>(std::lround(34.0f * s)));
    l.messageSize = std::max(1, static_cast<int>(std::lround(28.0f * s)));
    l.buttonSize = l.messageSize;

    const float boxW = std::min(w - 2.0f * pad, 560.0f * s);
    const float boxH = 380.0f * s;
    l.box = {(w - boxW) * 0.5f, (h - boxH) * 0.5f, boxW, boxH};
    l.title = {l.box.x + pad, l.box.y + pad, boxW - 2.0f * pad, titleHeight};
    const float messageTop = l.title.y + titleHeight;
    const float buttonsTop = l.box.y + boxH - pad - buttonHeight;
    l.message = {l.box.x + pad, messageTop, boxW - 2.0f * pad,
                 std::max(0.0f, buttonsTop - pad * 0.5f - messageTop)};

    const size_t n = overlay.buttons.size();
    if (n > 0) {
        const float gap = 16.0f * s;
        const float rowW = boxW - 2.0f * pad;
        const float each = (rowW - gap * static_cast<float>(n - 1)) / static_cast<float>(n);
        for (size_t i = 0; i < n; ++i)
            l.buttons.push_back({l.box.x + pad + static_cast<float>(i) * (each + gap), buttonsTop,
                                 each, buttonHeight});
    }
    return l;
}

int OverlayLayout::ButtonAt(Vec2 point) const {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].Contains(point)) return static_cast<int>(i);
    return -1;
}

}  // namespace fc
