// A line or block of text inside an interface element's rectangle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/render/TextRasterizer.h"

namespace fc {

/// UTF-8 text set in its RectTransform's rectangle with the given alignment, wrapped to the
/// rectangle's width when Wrap is on (the default); text taller than the rectangle overflows
/// it. The font size is in canvas units. Drawn while enabled and active; the picture of the
/// glyphs is made again only when the text, size, style, outline width or wrap width change (a
/// colour change, outline colour included, only re-tints). Text takes no touches.
class Text final : public Behaviour {
public:
    const std::string& GetText() const { return m_text; }
    void SetText(std::string text);
    int FontSize() const { return m_fontSize; }
    void SetFontSize(int size);
    fc::Color Color() const { return m_color; }
    void SetColor(fc::Color color) { m_color = color; }
    bool Bold() const { return m_bold; }
    void SetBold(bool bold);
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool wrap);
    float LineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float spacing);
    HorizontalAlign HorizontalAlignment() const { return m_horizontal; }
    VerticalAlign VerticalAlignment() const { return m_vertical; }
    void SetAlignment(HorizontalAlign horizontal, VerticalAlign vertical);
    /// An outline around every glyph, `width` canvas units thick (it scales with the canvas
    /// as the font size does), drawn under the glyphs in its own colour so that the text reads
    /// over any background. It grows outwards and does not move the text. 0 (the default)
    /// draws none; a negative or non-finite width counts as 0.
    void SetOutline(fc::Color color, float width);
    fc::Color OutlineColor() const { return m_outlineColor; }
    float OutlineWidth() const { return m_outlineWidth; }

    /// Grows whenever something that changes the glyph picture changes.
    uint64_t Version() const { return m_version; }

private:
    std::string m_text;
    int m_fontSize = 14;
    fc::Color m_color{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_bold = false;
    bool m_wrap = true;
    float m_lineSpacing = 1.0f;
    HorizontalAlign m_horizontal = HorizontalAlign::Left;
    VerticalAlign m_vertical = VerticalAlign::Top;
    fc::Color m_outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float m_outlineWidth = 0.0f;
    uint64_t m_version = 1;
};

}  // namespace fc
