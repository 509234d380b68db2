#include "platform/text/LineBreak.h"

#include <string_view>

namespace fc {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool In(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

// Chinese and Japanese characters, between which a line may break without a space. Hangul
// (1100-11FF, 3130-318F, A960-A97F, AC00-D7FF, FFA0-FFDC) is left out: Korean is written with
// spaces between words and breaks at them.
bool IsIdeographic(char32_t c) {
    return In(c, 0x2E80, 0x2FFF) ||    // radicals, ideographic description
           In(c, 0x3000, 0x312F) ||    // CJK punctuation, hiragana, katakana, bopomofo
           In(c, 0x3190, 0x31FF) ||    // kanbun, strokes, small katakana extension
           In(c, 0x3200, 0x4DBF) ||    // enclosed and compatibility forms, extension A
           In(c, 0x4E00, 0x9FFF) ||    // unified ideographs
           In(c, 0xF900, 0xFAFF) ||    // compatibility ideographs
           In(c, 0xFE30, 0xFE4F) ||    // compatibility forms
           In(c, 0xFF00, 0xFF9F) ||    // fullwidth forms, halfwidth katakana
           In(c, 0xFFE0, 0xFFEF) ||    // fullwidth signs
           In(c, 0x1F300, 0x1FAFF) ||  // pictographs
           In(c, 0x20000, 0x3FFFF);
}

// Closing punctuation, small kana and marks that never begin a line (kinsoku), with their
// fullwidth and halfwidth forms and the ASCII ones.
bool NoLineStart(char32_t c) {
    static constexpr std::u32string_view LIST =
        U"!),.:;?]}’”‥…‼⁇⁈⁉、。々〉》」』】〕〗〙〛〜〞〟〻"
        U"ぁぃぅぇぉっゃゅょゎゕゖ゛゜ゝゞ゠ァィゥェォッャュョヮヵヶ・ーヽヾ"
        U"﹐﹑﹒﹔﹕﹖﹗！），．：；？］｝｠｡｣､･ｰﾞﾟ";
    return In(c, 0x31F0, 0x31FF) || In(c, 0xFF67, 0xFF6F) ||  // small katakana
           LIST.find(c) != std::u32string_view::npos;
}

// Opening brackets and quotes that never end a line.
bool NoLineEnd(char32_t c) {
    static constexpr std::u32string_view LIST = U"([{‘“〈《「『【〔〖〘〚〝（［｛｟｢";
    return LIST.find(c) != std::u32string_view::npos;
}

// Marks drawn on the character before them: a line never starts with one.
bool Attaches(char32_t c) {
    return In(c, 0x0300, 0x036F) || In(c, 0x064B, 0x065F) || c == 0x0670 || c == 0x200C ||
           c == 0x200D || In(c, 0x3099, 0x309A) || In(c, 0xFE00, 0xFE0F) ||
           In(c, 0x1F3FB, 0x1F3FF) || In(c, 0xE0020, 0xE007F) || In(c, 0xE0100, 0xE01EF);
}

size_t TrimEnd(const std::u32string& text, size_t begin, size_t end) {
    while (end > begin && text[end - 1] == U' ') --end;
    return end;
}

}  // namespace

std::u32string CodePointsOf(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(REPLACEMENT);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        static constexpr char32_t MIN_OF_LENGTH[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < MIN_OF_LENGTH[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(REPLACEMENT);
            ++i;  // resynchronise on the next byte
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

bool CanBreakBefore(const std::u32string& text, size_t i) {
    if (i == 0 || i >= text.size()) return false;
    const char32_t c = text[i], before = text[i - 1];
    if (c == U' ' || NoLineStart(c) || Attaches(c) || before == 0x200D) return false;
    size_t q = i;
    while (q > 0 && text[q - 1] == U' ') --q;
    if (q > 0 && NoLineEnd(text[q - 1])) return false;
    return before == U' ' || IsIdeographic(c) || IsIdeographic(before);
}

std::vector<std::pair<size_t, size_t>> BreakParagraph(const std::u32string& text, int wrapWidth,
                                                      const MeasureRange& measure) {
    std::vector<std::pair<size_t, size_t>> lines;
    const size_t n = text.size();
    size_t lineStart = 0, pos = 0;
    while (wrapWidth > 0 && pos < n) {
        size_t next = pos + 1;  // the piece [pos, next) goes to one line whole
        while (next < n && !CanBreakBefore(text, next)) ++next;
        const size_t inked = TrimEnd(text, lineStart, next);
        if (inked == lineStart || measure(lineStart, inked) <= wrapWidth) {
            pos = next;
            continue;
        }
        if (const size_t end = TrimEnd(text, lineStart, pos); end > lineStart) {
            lines.emplace_back(lineStart, end);
            lineStart = pos;
            continue;
        }
        // The piece alone is wider than a line: as many characters as fit, at least one.
        size_t k = pos + 1;
        while (k < next && (Attaches(text[k]) || measure(lineStart, k + 1) <= wrapWidth)) ++k;
        lines.emplace_back(lineStart, TrimEnd(text, lineStart, k));
        while (k < n && text[k] == U' ') ++k;
        lineStart = pos = k;
    }
    lines.emplace_back(lineStart, TrimEnd(text, lineStart, n));
    return lines;
}

}  // namespace fc
