// The names players choose, as the board keeps or refuses them, and the pseudonyms it draws.
#include "board/PlayerNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "tests/board/Pseudonym.h"

namespace board::test {
namespace {

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(PlayerNamesTest, NamesAreKeptInNfcWithoutTheSpacesAround) {
    const struct {
        std::string sent, kept;
    } cases[] = {
        {"", ""},  // no name: the server draws a pseudonym
        {"Ölaf the Ice ❄", "Ölaf the Ice ❄"},
        {"  Ann  Bo  ", "Ann  Bo"},
        {"\u3000雪の子\u3000", "雪の子"},                  // an IME's wide spaces
        {"O\u0308laf", "Ölaf"},                            // decomposed, as some keyboards send it
        {"\u1112\u1161\u11AB\u1100\u1173\u11AF", "한글"},  // conjoining jamo composed
        {"スキーか\u3099", "スキーが"},
        {"Nguye\u0302\u0303n", "Nguyễn"},
        {"滑雪者 스키어", "滑雪者 스키어"},
        {"กี่", "กี่"},                                // two marks on one consonant
        {"e\u0301\u0301\u0301", "é\u0301\u0301"},  // marks counted after NFC
        {"葛\U000E0100城", "葛\U000E0100城"},      // a kanji's registered form
        // Joiners inside emoji sequences, skin tones, a keycap.
        {"👨‍👩‍👧 ❤️‍🔥 🏳️‍🌈 👍🏽 1️⃣",
         "👨‍👩‍👧 ❤️‍🔥 🏳️‍🌈 👍🏽 1️⃣"},
        {"🏃‍♀️ 🐻‍❄️ 👨‍❤️‍👨",
         "🏃‍♀️ 🐻‍❄️ 👨‍❤️‍👨"},
        {Repeat("e\u0301", 24), Repeat("é", 24)},  // 48 code points sent, 24 kept
        {Repeat(" ", 2) + Repeat("a", 24) + Repeat(" ", 3), Repeat("a", 24)},
    };
    for (const auto& c : cases) {
        const NameCheck checked = CheckName(c.sent);
        EXPECT_EQ(checked.problem, "") << c.sent;
        EXPECT_EQ(checked.name, c.kept) << c.sent;
    }
}

TEST(PlayerNamesTest, NamesThatHideOrDisguiseTheirTextAreRefused) {
    const struct {
        std::string sent, why;
    } cases[] = {
        {"\u202EKCITSYOJ", "text direction"},  // shows as JOYSTICK
        {"Ann\u2066Bo\u2069", "text direction"},
        {"\u200FAnn", "text direction"},
        {"\u061CAnn", "text direction"},
        {"Ann\u200BBo", "invisible format"},
        {"Ann\u200DBo", "invisible format"},  // a joiner between letters joins nothing
        {"\u200D👍", "invisible format"},
        {"👍\u200D", "invisible format"},
        {"Ann\u00AD", "invisible format"},
        {"\uFEFFAnn", "invisible format"},
        {"🏴\U000E0067\U000E0062\U000E007F", "invisible format"},
        {"\u3164", "invisible character"},  // Hangul filler: a letter that shows as nothing
        {"Ann\u3164Bo", "invisible character"},
        {"A\u034FB", "invisible character"},
        {"Ann\u0378", "not assigned"},
        {"Ann\uFFFF", "not assigned"},
        {"\uE000Ann", "private-use"},
        {"Ann\u2028Bo", "line or paragraph"},
        {"Ann\u2029", "line or paragraph"},
        {"tab\there", "control"},
        {"Ann\n", "control"},
        {std::string("Ann\0Bo", 6), "control"},
        {"del\x7f", "control"},
        {"next\xc2\x85line", "control"},
        {"   ", "blank"},
        {"\u3000\u00A0\u2003", "blank"},
        {"\u2800\u2800", "blank"},                                     // the braille blank
        {"e\u0301\u0301\u0301\u0301", "more than 2 combining marks"},  // é and three
        {"Z\u0336\u0353\u0336\u0353\u0336\u0353\u0336", "more than 2 combining marks"},
        {"\u0301Ann", "no letter under it"},
        {"  \u0301", "no letter under it"},
        {"Ann \u0308Bo", "no letter under it"},
        {"\uFE0F", "no letter under it"},
        {std::string(25, 'a'), "longer than 24"},
        {Repeat("é", 25), "longer than 24"},
        {Repeat("👍🏽", 13), "longer than 24"},  // code points, not what the eye counts
        {"\xff\xfe", "not UTF-8"},
        {"\xed\xa0\x80", "not UTF-8"},  // a surrogate
    };
    for (const auto& c : cases) {
        const NameCheck checked = CheckName(c.sent);
        EXPECT_NE(checked.problem.find(c.why), std::string::npos)
            << "'" << c.sent << "' gave '" << checked.problem << "'";
        EXPECT_EQ(checked.name, "") << c.sent;
    }
}

TEST(PlayerNamesTest, PseudonymsAreAcceptableNamesThatSeldomRepeat) {
    std::set<std::string> drawn;
    int repeats = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string name = MakePseudonym();
        ASSERT_TRUE(IsPseudonym(name)) << name;
        ASSERT_EQ(CheckName(name).name, name);
        if (!drawn.insert(name).second) ++repeats;
    }
    // From 1,152,000 names about 11 of 5000 draws repeat an earlier one (the old 72,000 gave
    // about 170), so a board that wants unique names seldom draws twice.
    EXPECT_LT(repeats, 60);
}

}  // namespace
}  // namespace board::test
