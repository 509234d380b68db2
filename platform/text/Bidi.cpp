/*
 * Gives each character of a paragraph an embedding level, and turns levels into a display order.
 * BidiLevels classes the characters through StrengthOf, then settles spaces and punctuation from
 * the strong characters on both sides. VisualOrder works on the numbers alone, so its items may be
 * characters or longer runs. Nothing is kept between calls.
 */
#include "platform/text/Bidi.h"

#include <algorithm>
#include <numeric>

namespace fc {
namespace {

enum class Strength { Left, Right, Mark, Neutral };

bool In(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool IsMark(char32_t c) {
    return In(c, 0x0300, 0x036F) || In(c, 0x0591, 0x05BD) || In(c, 0x05BF, 0x05C7) ||
           In(c, 0x0610, 0x061A) || In(c, 0x064B, 0x065F) || c == 0x0670 || In(c, 0x06D6, 0x06ED) ||
           In(c, 0xFE00, 0xFE0F) || In(c, 0xFE20, 0xFE2F) || c == 0x200D;
}

Strength StrengthOf(char32_t c) {
    // Marks are tested first because some, such as U+0610, also lie inside the ranges of
    // IsRightToLeft.
    if (IsMark(c)) return Strength::Mark;
    if (IsRightToLeft(c)) return Strength::Right;
    if ((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))
        return Strength::Left;
    // Punctuation, symbols, spaces and pictographs have no direction of their own.
    if (c < 0xC0 || c == 0xD7 || c == 0xF7 || In(c, 0x0600, 0x06FF) || In(c, 0x2000, 0x2BFF) ||
        In(c, 0x3000, 0x303F) || In(c, 0xFE30, 0xFE6F) || In(c, 0xFF00, 0xFF20) ||
        In(c, 0xFF3B, 0xFF40) || In(c, 0xFF5B, 0xFF65) || In(c, 0xFFF0, 0xFFFF) ||
        In(c, 0x1F000, 0x1FAFF))
        return Strength::Neutral;
    return Strength::Left;
}

}  // namespace

bool IsRightToLeft(char32_t c) {
    // Tested first because U+060C and U+06F0-06F9 lie inside the ranges below.
    if (In(c, 0x0660, 0x0669) || In(c, 0x06F0, 0x06F9) || c == 0x060C)
        return false;  // digits, comma
    return In(c, 0x05D0, 0x05F4) || In(c, 0x0608, 0x064A) || In(c, 0x066D, 0x06D5) ||
           In(c, 0x06E5, 0x06E6) || In(c, 0x06EE, 0x06FF) || In(c, 0x0700, 0x08FF) ||
           In(c, 0xFB1D, 0xFDFF) || In(c, 0xFE70, 0xFEFE);
}

std::vector<int> BidiLevels(const std::u32string& paragraph) {
    const size_t n = paragraph.size();
    std::vector<Strength> kind(n);
    std::transform(paragraph.begin(), paragraph.end(), kind.begin(), StrengthOf);
    const auto firstStrong = std::find_if(kind.begin(), kind.end(), [](Strength s) {
        return s == Strength::Left || s == Strength::Right;
    });
    const bool rtl = firstStrong != kind.end() && *firstStrong == Strength::Right;
    const int base = rtl ? 1 : 0;
    // Left-to-right text in a right-to-left paragraph needs 2, not 0: VisualOrder then reverses it
    // twice, once alone and once with its surroundings, so it still reads forwards.
    const int leftLevel = rtl ? 2 : 0;
    const Strength edge = rtl ? Strength::Right : Strength::Left;

    // The strong direction after each position, the paragraph's past the end.
    std::vector<Strength> nextStrong(n + 1, edge);
    for (size_t i = n; i-- > 0;)
        nextStrong[i] =
            kind[i] == Strength::Left || kind[i] == Strength::Right ? kind[i] : nextStrong[i + 1];
    std::vector<int> levels(n, base);
    Strength previous = edge;
    for (size_t i = 0; i < n; ++i) {
        switch (kind[i]) {
            case Strength::Left:
                levels[i] = leftLevel;
                previous = Strength::Left;
                break;
            case Strength::Right:
                levels[i] = 1;
                previous = Strength::Right;
                break;
            case Strength::Mark:
                // The level to the left is already final, as the loop runs forwards. `previous`
                // stays unchanged, so a mark does not alter how later spaces resolve.
                levels[i] = i > 0 ? levels[i - 1] : base;
                break;
            case Strength::Neutral:
                // On disagreement the level stays at `base`. In a left-to-right paragraph, a space
                // between two Hebrew words gets 1, while one between a Latin and a Hebrew word
                // keeps 0.
                if (previous == nextStrong[i + 1])
                    levels[i] = previous == Strength::Right ? 1 : leftLevel;
                break;
        }
    }
    return levels;
}

std::vector<size_t> VisualOrder(const std::vector<int>& levels) {
    std::vector<size_t> order(levels.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (levels.empty()) return order;
    const int highest = *std::max_element(levels.begin(), levels.end());
    // Starts above `highest`, so without an odd level the loop below never runs and the order
    // stays as stored.
    int lowestOdd = highest + 1;
    for (int l : levels)
        if (l % 2 == 1) lowestOdd = std::min(lowestOdd, l);
    for (int level = highest; level >= lowestOdd; --level) {
        for (size_t i = 0; i < order.size();) {
            // Levels are looked up through `order`, so stretches are found in the arrangement left
            // by the higher levels. Levels 1 1 2 2 1 give 0 1 3 2 4 after level 2 and 4 2 3 1 0
            // after level 1.
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && levels[order[j]] >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return order;
}

}  // namespace fc
