/*
 * Stores the text's properties and raises m_version when one that shapes the glyph picture really
 * changes, so setting the same value every frame is cheap.
 */
#include "platform/ui/Text.h"

#include <cmath>

namespace fc {

void Text::SetText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    ++m_version;
}

void Text::SetFontSize(int size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    ++m_version;
}

void Text::SetBold(bool bold) {
    if (bold == m_bold) return;
    m_bold = bold;
    ++m_version;
}

void Text::SetWrap(bool wrap) {
    if (wrap == m_wrap) return;
    m_wrap = wrap;
    ++m_version;
}

void Text::SetLineSpacing(float spacing) {
    if (spacing == m_lineSpacing) return;
    m_lineSpacing = spacing;
    ++m_version;
}

void Text::SetAlignment(HorizontalAlign horizontal, VerticalAlign vertical) {
    // Vertical alignment alone leaves the version as it is.
    if (horizontal != m_horizontal) ++m_version;
    m_horizontal = horizontal;
    m_vertical = vertical;
}

void Text::SetOutline(fc::Color color, float width) {
    // A NaN must not get past here: it never equals itself, so the comparison below would raise
    // the version on every call.
    if (!std::isfinite(width) || width < 0.0f) width = 0.0f;
    m_outlineColor = color;
    if (width == m_outlineWidth) return;
    m_outlineWidth = width;
    ++m_version;
}

}  // namespace fc
