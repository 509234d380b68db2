// Where a paragraph of text may break into lines, and the greedy fill of lines to a width.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fc {

/// UTF-8 as code points; a byte that starts no valid sequence (overlong, surrogate, cut off)
/// gives one U+FFFD and decoding goes on at the next byte.
std::u32string CodePointsOf(const std::string& utf8);

/// Whether a line may break before `text[i]` (0 < i < size): after spaces, and between
/// two characters of which one is a Chinese/Japanese ideograph, kana or fullwidth form.
/// Latin and Hangul break at spaces only, so a Korean word stays whole. Never before closing
/// punctuation, a small kana or the prolonged sound mark, nor after an opening bracket
/// (spaces between them do not help), nor inside a combining sequence.
bool CanBreakBefore(const std::u32string& text, size_t i);

/// Width of text[begin, end) in the caller's units.
using MeasureRange = std::function<int(size_t begin, size_t end)>;

/// One paragraph (no line feeds) broken into lines no wider than `wrapWidth`, greedily at the
/// places CanBreakBefore allows, as [begin, end) ranges of `text` without the spaces that end
/// a line. A piece with no allowed break that is wider than a line is cut between characters.
/// wrapWidth <= 0: one line.
std::vector<std::pair<size_t, size_t>> BreakParagraph(const std::u32string& text, int wrapWidth,
                                                      const MeasureRange& measure);

}  // namespace fc
