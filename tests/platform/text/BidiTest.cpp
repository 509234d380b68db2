#include "platform/text/Bidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/LineBreak.h"

namespace fc {
namespace {

// Levels as digits, one a character, so a table shows them against the text.
std::string Levels(const std::string& utf8) {
    std::string out;
    for (int level : BidiLevels(CodePointsOf(utf8))) out += static_cast<char>('0' + level);
    return out;
}

TEST(Bidi, GivesRightToLeftLettersOddLevelsAndNeutralsTheirNeighbours) {
    struct Case {
        const char* text;
        const char* levels;
    };
    const Case cases[] = {
        {"abc def", "0000000"},
        {"상태 OK", "00000"},
        {"سلام", "1111"},
        {"سلام عليكم", "1111111111"},      // the space between two Arabic words is Arabic
        {"abc سلام 123", "000011110000"},  // in a Latin line the spaces around stay Latin
        {"سلام abc!", "111112221"},        // Latin inside Arabic: level 2; the ! the line's
        {"שלום, עולם", "1111111111"},      // Hebrew, its comma between two Hebrew words
        {"!?", "00"},                      // no strong letter: left to right
        {"سَلام", "11111"},                 // a mark takes its letter's level
    };
    for (const Case& c : cases) EXPECT_EQ(Levels(c.text), c.levels) << c.text;
}

TEST(Bidi, ReversesEachStretchFromTheHighestLevelDown) {
    struct Case {
        std::vector<int> levels;
        std::vector<size_t> order;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 2}},
        {{1, 1, 1}, {2, 1, 0}},
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        {{1, 2, 2, 1}, {3, 1, 2, 0}},  // Latin inside Arabic keeps its own order
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(VisualOrder(c.levels), c.order);
}

}  // namespace
}  // namespace fc
