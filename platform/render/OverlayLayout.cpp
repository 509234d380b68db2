/*
 * Computes the rects, font sizes and wrap widths of a host overlay for a given target size. For
 * scales the design measures to the target, then either hands over to FullScreen or fits a centred
 * box around the content, retrying with smaller fonts while the box is too tall. Both paths learn
 * text sizes from Measure, which renders a text once and remembers the result in a cache shared by
 * all calls. ButtonAt answers touches from the rects computed here.
 */
#include "platform/render/OverlayLayout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/host/HostOverlays.h"
#include "platform/render/Picture.h"
#include "platform/render/TextRasterizer.h"

namespace fc {
namespace {

struct Size {
    float w = 0.0f;
    float h = 0.0f;
};

// The layout runs for every touch and every drawn frame; rendering the glyphs to learn a
// text's size is too slow for that, so sizes are remembered.
Size Measure(const std::string& text, int pixelSize, bool bold, int wrap) {
    // Empty text has zero height, which is how the layout below recognises a part that takes no
    // room and no gap.
    if (text.empty()) return {};
    using Key = std::tuple<std::string, int, bool, int>;
    static std::mutex s_mutex;
    static std::map<Key, Size> s_sizes;
    Key key{text, pixelSize, bold, wrap};
    {
        // The lock covers the lookup and, later, the insertion, but not the slow rendering between
        // them. Two callers may therefore render the same text; emplace then keeps the first
        // entry, and both return their own result.
        std::lock_guard lock(s_mutex);
        if (auto it = s_sizes.find(key); it != s_sizes.end()) return it->second;
    }
    TextStyle style;
    style.pixelSize = pixelSize;
    style.bold = bold;
    style.wrapWidth = wrap;
    style.align = HorizontalAlign::Center;
    Size size;
    // A text that cannot be rendered keeps the zero size, and that result is cached as well.
    if (std::optional<Picture> p = TextRasterizer::Render(text, style))
        size = {static_cast<float>(p->width), static_cast<float>(p->height)};
    std::lock_guard lock(s_mutex);
    // Bounds the memory used by changing texts: the whole cache is dropped once it holds more than
    // 512 sizes, and texts still in use are measured again.
    if (s_sizes.size() > 512) s_sizes.clear();
    s_sizes.emplace(std::move(key), size);
    return size;
}

// Rounds to whole pixels but gives at least 1, so a tiny target still yields usable font sizes and
// wrap widths.
int Px(float v) { return std::max(1, static_cast<int>(std::lround(v))); }

OverlayLayout FullScreen(float w, float h, float s, const HostOverlay& overlay) {
    OverlayLayout l;
    l.box = {0.0f, 0.0f, w, h};
    l.picture = l.box;
    l.titleSize = Px(34.0f * s);
    l.messageSize = Px(28.0f * s);
    l.buttonSize = Px(26.0f * s);
    const float margin = 20.0f * s;
    l.titleWrap = l.messageWrap = Px(w - 2.0f * margin);
    // Without its picture the overlay still says what it is, in the middle.
    const Size title = Measure(overlay.title, l.titleSize, true, l.titleWrap);
    const Size message = Measure(overlay.message, l.messageSize, false, l.messageWrap);
    const float top = (h - title.h - message.h) * 0.5f;
    l.title = {margin, top, w - 2.0f * margin, title.h};
    l.message = {margin, top + title.h, w - 2.0f * margin, message.h};
    float right = w - margin;
    const float height = 64.0f * s;
    // The picture as it is drawn: fitted to the target, centred.
    const Picture* p = overlay.picture.get();
    const bool shown = p && p->IsValid() && p->width > 0 && p->height > 0;
    // On a 640 x 1136 target a 320 x 400 picture gets k = min(2, 2.84) = 2, px = 0 and py = (1136
    // - 800) / 2 = 168. A picture area at (10, 20) sized 100 x 30 then becomes a button at (20,
    // 208) sized 200 x 60.
    const float k =
        shown ? std::min(w / static_cast<float>(p->width), h / static_cast<float>(p->height))
              : 0.0f;
    const float px = shown ? (w - p->width * k) * 0.5f : 0.0f;
    const float py = shown ? (h - p->height * k) * 0.5f : 0.0f;
    l.buttons.resize(overlay.buttons.size());
    l.inPicture.assign(overlay.buttons.size(), false);
    // Runs from the last button to the first, because each one is placed to the left of the one
    // before; the row so reads in index order and ends at the right margin. Testing before
    // decrementing lets the unsigned index stop at 0.
    for (size_t i = overlay.buttons.size(); i-- > 0;) {
        if (shown && i < overlay.pictureAreas.size() && !overlay.pictureAreas[i].Empty()) {
            const Rect& a = overlay.pictureAreas[i];
            l.buttons[i] = {px + a.x * k, py + a.y * k, a.width * k, a.height * k};
            l.inPicture[i] = true;
            // A button inside the picture leaves the right edge where it is, so it opens no hole
            // in the top row.
            continue;
        }
        const float bw =
            std::max(120.0f * s, Measure(overlay.buttons[i], l.buttonSize, true, 0).w + 36.0f * s);
        right -= bw;
        l.buttons[i] = Rect{right, margin, bw, height};
        right -= 12.0f * s;
    }
    return l;
}

}  // namespace

OverlayLayout OverlayLayout::For(int targetWidth, int targetHeight, const HostOverlay& overlay) {
    const float w = static_cast<float>(std::max(1, targetWidth));
    const float h = static_cast<float>(std::max(1, targetHeight));
    // The smaller ratio keeps the design inside both directions: 1280 x 1136 gives min(2, 1) = 1,
    // so a wide target does not enlarge the parts.
    const float s = std::min(w / 640.0f, h / 1136.0f);
    if (overlay.fullScreen) return FullScreen(w, h, s, overlay);

    const float pad = 28.0f * s;
    const float gap = 16.0f * s;
    const float margin = 16.0f * s;
    const float buttonHeight = 84.0f * s;
    const float buttonGap = 16.0f * s;

    OverlayLayout l;
    l.titleSize = Px(34.0f * s);
    l.buttonSize = Px(28.0f * s);

    // The buttons' row: each at least as wide as its label needs.
    const size_t n = overlay.buttons.size();
    float buttonWidth = 150.0f * s;
    for (const std::string& label : overlay.buttons)
        buttonWidth = std::max(buttonWidth, Measure(label, l.buttonSize, true, 0).w + 32.0f * s);
    const float rowOfButtons =
        n == 0 ? 0.0f : buttonWidth * static_cast<float>(n) + buttonGap * static_cast<float>(n - 1);
    // A wide button row may push the box past its usual share, up to the full target width. At 640
    // x 1136 with two 150 px buttons the row is 316, so maxBox is 537.6 and minBox is 316 + 56 =
    // 372. Capping minBox at maxBox keeps the clamp below valid.
    const float maxBox = std::min(w, std::max(MAX_BOX_WIDTH * w, rowOfButtons + 2.0f * pad));
    const float minBox = std::min(maxBox, std::max(0.5f * w, rowOfButtons + 2.0f * pad));
    const int widest = Px(maxBox - 2.0f * pad);

    // The thumbnail keeps its aspect within a share of the widest box and of the height.
    Size thumb;
    if (overlay.picture && overlay.picture->IsValid()) {
        const float pw = static_cast<float>(overlay.picture->width);
        const float ph = static_cast<float>(overlay.picture->height);
        const float k = std::min(0.6f * static_cast<float>(widest) / pw, 320.0f * s / ph);
        thumb = {pw * k, ph * k};
    }

    // Try the design sizes first, then smaller message fonts until the box fits the height.
    const float available = h - 2.0f * margin;
    float messageSize = 28.0f * s;
    // At scale 1 the message font goes 28, 25.2, 22.7 and so on down to 14. On a small target the
    // starting size can already be below this limit; the first pass is then accepted as it is.
    const float smallest = std::max(10.0f, 14.0f * s);
    while (true) {
        l.messageSize = Px(messageSize);
        l.linkSize = Px(messageSize * 0.8f);
        l.rowSize = Px(messageSize * 0.9f);
        const bool table = !overlay.rows.empty();
        // Rows need the full width for their columns of text, so a table takes the widest box
        // whatever its contents measure.
        float content = std::max(thumb.w, table ? static_cast<float>(widest) : 0.0f);
        content = std::max(content, Measure(overlay.title, l.titleSize, true, widest).w);
        content = std::max(content, Measure(overlay.message, l.messageSize, false, widest).w);
        content = std::max(content, Measure(overlay.link, l.linkSize, false, widest).w);
        const float boxW = std::clamp(content + 2.0f * pad, minBox, maxBox);
        const float inner = boxW - 2.0f * pad;
        l.titleWrap = l.messageWrap = l.linkWrap = Px(inner);

        // Measured again at the final wrap width, since the heights depend on where the lines
        // break there.
        const Size title = Measure(overlay.title, l.titleSize, true, l.titleWrap);
        const Size message = Measure(overlay.message, l.messageSize, false, l.messageWrap);
        const Size link = Measure(overlay.link, l.linkSize, false, l.linkWrap);
        const float rowHeight = std::round(static_cast<float>(l.rowSize) * 1.7f);
        const float rowsHeight = rowHeight * static_cast<float>(overlay.rows.size());
        // Parts stacked top to bottom, a gap between any two that are there.
        const float parts[] = {title.h, message.h, thumb.h, link.h, rowsHeight,
                               n ? buttonHeight : 0.0f};
        float boxH = 2.0f * pad;
        int present = 0;
        for (float part : parts)
            if (part > 0.0f) {
                boxH += part;
                ++present;
            }
        boxH += gap * static_cast<float>(std::max(0, present - 1));
        // The loop ends because each retry lowers the font until it equals the smallest size,
        // where this test fails and the box is accepted even if too tall.
        if (boxH > available && messageSize > smallest) {
            messageSize = std::max(smallest, messageSize * 0.9f);
            continue;
        }
        boxH = std::min(boxH, h);
        l.box = {(w - boxW) * 0.5f, (h - boxH) * 0.5f, boxW, boxH};
        const float x = l.box.x + pad;
        float y = l.box.y + pad;
        // Centres a part in the inner width and moves y on. A part without height still gets its
        // position but adds no gap, matching the sum that gave boxH.
        auto place = [&](Rect& r, float width, float height) {
            r = {x + (inner - width) * 0.5f, y, width, height};
            if (height > 0.0f) y += height + gap;
        };
        place(l.title, inner, title.h);
        place(l.message, inner, message.h);
        place(l.picture, thumb.w, thumb.h);
        place(l.link, inner, link.h);
        for (size_t i = 0; i < overlay.rows.size(); ++i)
            l.rows.push_back({x, y + rowHeight * static_cast<float>(i), inner, rowHeight});
        if (rowsHeight > 0.0f) y += rowsHeight + gap;
        // Buttons sit at the bottom of the box even when it was cut to the target.
        const float buttonsTop = l.box.y + boxH - pad - buttonHeight;
        const float gaps = buttonGap * static_cast<float>(n ? n - 1 : 0);
        // Buttons share one width and shrink together when the inner width cannot hold them all at
        // their wanted size.
        const float each =
            n ? std::min(buttonWidth, (inner - gaps) / static_cast<float>(n)) : 0.0f;
        const float left = l.box.x + (boxW - each * static_cast<float>(n) - gaps) * 0.5f;
        for (size_t i = 0; i < n; ++i)
            l.buttons.push_back(
                {left + static_cast<float>(i) * (each + buttonGap), buttonsTop, each, buttonHeight});
        // When cut, the message gives up what the box lost.
        const float messageBottom = buttonsTop - gap;
        // Buttons are fixed to the bottom, so a message reaching into them is shortened to end one
        // gap above, and to zero height if it starts below that point.
        if (l.message.y + l.message.height > messageBottom)
            l.message.height = std::max(0.0f, messageBottom - l.message.y);
        return l;
    }
}

int OverlayLayout::ButtonAt(Vec2 point) const {
    // Where button rects overlap, the lowest index wins.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].Contains(point)) return static_cast<int>(i);
    return -1;
}

}  // namespace fc
