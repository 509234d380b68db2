// Turns UTF-8 text into a picture of its glyphs, choosing a font for every glyph.
#pragma once

#include <optional>
#include <string>

#include "platform/render/Picture.h"

namespace fc {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

/// How one block of text is set.
struct TextStyle {
    int pixelSize = 32;  ///< em size in pixels (a font size as the interface states it)
    bool bold = false;   ///< the bold Latin and Korean faces (the Chinese/Japanese face has none)
    int wrapWidth = 0;   ///< break lines to fit this many pixels; 0 breaks only at '\n'
    HorizontalAlign align = HorizontalAlign::Left;  ///< of each line within the block
    float lineSpacing = 1.0f;                       ///< multiple of the font's line height
};

/// Latin, Greek and Cyrillic come from DejaVu Sans; a glyph it lacks from Droid Sans
/// Fallback (Japanese, Chinese), and one that lacks too from Nanum Gothic (Korean: the
/// fallback face has no Hangul), decided per glyph, with baselines aligned. A missing font
/// file only loses its glyphs. Lines break where BreakParagraph (platform/text/LineBreak.h)
/// allows: at spaces, and between Chinese/Japanese characters but not before closing
/// punctuation or small kana; a word wider than the wrap width is broken between letters.
/// Runs of one face and direction are shaped by the font library's HarfBuzz, right-to-left
/// ones (Arabic, Hebrew) told so, and laid out in display order (platform/text/Bidi.h).
/// Invalid UTF-8 shows as U+FFFD. Frame-loop thread only (the font library is not
/// thread-safe); no renderer or window is needed.
class TextRasterizer final {
public:
    static constexpr const char* LATIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* LATIN_BOLD_FONT =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr const char* FALLBACK_FONT =
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    static constexpr const char* HANGUL_FONT = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
    static constexpr const char* HANGUL_BOLD_FONT =
        "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

    /// The text as white glyphs whose alpha is their coverage (tint it when drawing), as wide
    /// as its widest line. nullopt for empty or all-blank text, or when no font can be opened.
    static std::optional<Picture> Render(const std::string& utf8, const TextStyle& style);

    /// The largest outline Outline draws, in pixels; wider ones are drawn this wide.
    static constexpr float MAX_OUTLINE_PIXELS = 64.0f;
    /// The outline of a Render picture: its coverage grown by a round pen of `radius` pixels
    /// with a soft edge, white, `Pad(radius)` pixels larger on each side than `glyphs` (draw
    /// it that much up and left of the glyphs, under them). nullopt when radius <= 0 or the
    /// picture is invalid.
    static std::optional<Picture> Outline(const Picture& glyphs, float radius);
    /// The margin Outline adds on each side for `radius`.
    static int Pad(float radius);
};

}  // namespace fc
