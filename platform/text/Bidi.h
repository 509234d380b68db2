// The display order of mixed left-to-right and right-to-left text (Arabic, Hebrew), simplified
// from the Unicode bidirectional algorithm for single lines of interface text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fc {

/// Whether `c` is a letter of a right-to-left script (Hebrew, Arabic, Syriac, Thaana, N'Ko and
/// their presentation forms). Digits, marks and punctuation are not.
bool IsRightToLeft(char32_t c);

/// The embedding level of each character of one paragraph: the paragraph is right-to-left
/// (level 1) when its first strong letter is; right-to-left letters get level 1, other letters
/// and digits the even level at or above the paragraph's (0 or 2); marks take their base's;
/// spaces and punctuation take their neighbours' level when the strong letters on both sides
/// agree, else the paragraph's. No explicit embeddings or overrides.
std::vector<int> BidiLevels(const std::u32string& paragraph);

/// The left-to-right display order of items (runs or characters) of one line with these levels:
/// from the highest level down to the lowest odd one, each stretch at that level or above is
/// reversed. Returns indexes into `levels`.
std::vector<size_t> VisualOrder(const std::vector<int>& levels);

}  // namespace fc
