/*
 * Fits a text to its label by trial: it is rendered in the label's own style and the picture's
 * size compared with the box. When the whole is too large, a binary search over character counts
 * finds the longest beginning that fits together with the ellipsis. The label itself is written
 * only with the final text.
 */
#include "screens/TextFit.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/render/TextRasterizer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

constexpr const char* ELLIPSIS = "\xE2\x80\xA6";

}  // namespace

void SetTextFitted(fc::Text& label, const std::string& text) {
    const auto* rt = label.Object().GetComponent<fc::RectTransform>();
    const fc::Vec2 box = rt ? rt->SizeDelta() : fc::Vec2{};
    if (box.x <= 0.0f || box.y <= 0.0f) {
        label.SetText(text);
        return;
    }
    // Measured at the font size in canvas units, as the box is.
    fc::TextStyle style;
    style.pixelSize = label.FontSize();
    style.bold = label.Bold();
    style.wrapWidth = label.Wrap() ? static_cast<int>(box.x) : 0;
    style.align = label.HorizontalAlignment();
    style.lineSpacing = label.LineSpacing();
    // A text that yields no picture counts as fitting. Height matters only when wrapping.
    auto fits = [&](const std::string& s) {
        const std::optional<fc::Picture> set = fc::TextRasterizer::Render(s, style);
        return !set || (static_cast<float>(set->width) <= box.x &&
                        (!label.Wrap() || static_cast<float>(set->height) <= box.y));
    };
    if (fits(text)) {
        label.SetText(text);
        return;
    }
    // Where each character begins, so that a cut never splits one.
    std::vector<size_t> starts;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "né" has three bytes but
    // starts 0 and 1.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    auto cut = [&](size_t characters) {
        std::string s = text.substr(0, characters < starts.size() ? starts[characters] : text.size());
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
        return s + ELLIPSIS;
    };
    // The most characters that fit with the ellipsis; none at worst.
    size_t lo = 0, hi = starts.size();
    // Rounding up keeps the search moving: lo 3 and hi 4 try 4, where rounding down could repeat 3
    // forever.
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(cut(mid)))
            lo = mid;
        else
            hi = mid - 1;
    }
    label.SetText(cut(lo));
}
