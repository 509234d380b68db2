/*
 * Pins down the text helpers with tables of inputs and exact results: lenient UTF-8 decoding,
 * strict UTF-8 checking, integer parsing, number formatting, hex, URL encoding and placeholder
 * filling. The tables concentrate on edges such as overflow, broken sequences and rounding ties.
 * The decoder's expected texts are assembled from code points through AppendUtf8, so a fault there
 * would show up in those tests too.
 */
#include "platform/text/TextUtil.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Crypto.h"

namespace fc {
namespace {

// Lets a table name its characters by number, including control and replacement characters that
// would be hard to read in a literal.
std::string Chars(std::initializer_list<char32_t> codePoints) {
    std::string text;
    for (const char32_t c : codePoints) {
        AppendUtf8(text, c);
    }
    return text;
}

// U+FFFD, the replacement character that stands for each byte the decoder cannot use.
constexpr char32_t R = 0xFFFD;

// A digest is not text, so decoding it loses bytes, and the key depends on exactly how. In the
// first digest 77 stays, BA becomes R, D6 8C happens to form U+058C, and 49 stays. A decoder that
// grouped bad bytes differently would give another key for the same name.
TEST(TextUtilDecode, MakesTheStoreKeysOfBothSavedNames) {
    struct Case {
        const char* name;
        std::string key;
    };
    const Case cases[] = {
        {"SETTING_SOUND", Chars({0x77, R, 0x058C, 0x49, R, R, R, 0x35, R, R, R, 0x7A, 0x19, R, R})},
        {"BEST_SCORE",
         Chars({0x2E, 0x0F, 0x63, R, 0x5C, R, R, 0x57, R, R, R, 0x46, R, R, R, 0x1F})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8DecodeLenient(Md5(c.name)), c.key) << c.name;
    }
}

TEST(TextUtilDecode, FollowsTheSequenceRules) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // A rejected sequence gives one replacement for each of its bytes, not one in all. A byte that
    // interrupts a sequence is not swallowed but read afresh: E2 C3 A9 gives R for the E2 and then
    // U+00E9. A five-byte lead is judged by its value, so F8 80 90 80 80 passes as U+10000
    // although standard UTF-8 has no such form.
    const Case cases[] = {
        {"ASCII and U+0000 pass through", std::string("a\0~", 3), std::string("a\0~", 3)},
        {"two-byte character", "\xC3\xA9", Chars({0xE9})},
        {"four-byte character", "\xF0\x9F\x98\x80", Chars({0x1F600})},
        {"overlong two bytes: one per byte", "\xC0\x80", Chars({R, R})},
        {"overlong three bytes", "\xE0\x81\xBF", Chars({R, R, R})},
        {"four bytes below U+10000 are overlong", "\xF0\x8F\xBF\xBF", Chars({R, R, R, R})},
        {"surrogate", "\xED\xA0\x80", Chars({R, R, R})},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", Chars({R, R, R, R})},
        {"five-byte lead reaching U+10000 is kept", "\xF8\x80\x90\x80\x80", Chars({0x10000})},
        {"five-byte lead below U+10000", "\xF8\x80\x80\x80\xAF", Chars({R, R, R, R, R})},
        {"six-byte lead", "\xFD\xBF\xBF\xBF\xBF\xBF", Chars({R, R, R, R, R, R})},
        {"truncated at the end", "a\xE2\x82", Chars({'a', R, R})},
        {"broken by ASCII, which is read again", "\xE2\x82z", Chars({R, R, 'z'})},
        {"broken by a new lead", "\xE2\xC3\xA9", Chars({R, 0xE9})},
        {"stray continuation, FE and FF", "\x80\xFE\xFF", Chars({R, R, R})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8DecodeLenient(c.bytes), c.text) << c.what;
    }
}

TEST(TextUtilParseInt32, AcceptsOnlyPlainDecimalIntegers) {
    struct Case {
        std::string text;
        std::optional<int32_t> value;
    };
    // Whitespace around the number, one sign and leading zeros are allowed; separators, fractions
    // and digits of other scripts are not. Overflow is judged by value and not by length, so 42
    // behind a long row of zeros still parses. The last case has a NUL after the digit, which must
    // count as a stray character and not as the end.
    const Case cases[] = {
        {"42", 42},
        {" \t-7 \r\n", -7},
        {"+5", 5},
        {"007", 7},
        {"-0", 0},
        {"2147483647", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"0000000000000000000000042", 42},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1,000", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"- 5", std::nullopt},
        {"5 5", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"\xD9\xA1", std::nullopt},  // ARABIC-INDIC DIGIT ONE
        {std::string("1\0", 2), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseInt32(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(TextUtilFormatN, GroupsDigitsAndRoundsHalfAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding comes before grouping and before the sign is settled: 999.95 carries to 1000.0 and
    // so gains a comma, while -0.04 rounds to zero and loses its minus.
    const Case cases[] = {
        {1234.567, 2, "1,234.57"}, {-0.05, 1, "-0.1"},
        {0.125, 2, "0.13"},  // an exact binary half
        {1.005, 2, "1.01"},  // 1.00499999... in binary, 1.005 to 15 digits
        {999.95, 1, "1,000.0"},    {-0.04, 1, "0.0"},  // no negative zero
        {0.0, 2, "0.00"},          {100.0, 1, "100.0"},
        {0.01, 2, "0.01"},         {1234567.891, 1, "1,234,567.9"},
        {-1234.5, 0, "-1,235"},    {123456.0, 0, "123,456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatN(c.value, c.decimals), c.text) << c.value << " N" << c.decimals;
    }
}

TEST(TextUtilFormatN, TakesSinglePrecisionToSevenDigits) {
    // The nearest float to 0.105 is about 0.1049999967. Taken to 15 digits like a double it would
    // round to 0.10; at seven digits it is 0.105 again and gives 0.11. A float must therefore not
    // be widened to double before the call.
    EXPECT_EQ(FormatN(0.105f, 2), "0.11");
    EXPECT_EQ(FormatN(0.1f, 2), "0.10");
    EXPECT_EQ(FormatN(66.666664f, 1), "66.7");
    EXPECT_EQ(FormatN(0.01f, 2), "0.01");
    EXPECT_EQ(FormatN(std::numeric_limits<double>::quiet_NaN(), 1), "NaN");
    EXPECT_EQ(FormatN(-std::numeric_limits<double>::infinity(), 1), "-Infinity");
}

TEST(TextUtilHex, ReadsAndWritesPairsOfDigits) {
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    EXPECT_EQ(ToHex(std::string("\x00\x7f\xff\x0a", 4)), "007fff0a");
    EXPECT_EQ(ParseHex("ffB9b787"), (std::vector<uint8_t>{0xFF, 0xB9, 0xB7, 0x87}));
    EXPECT_EQ(ParseHex(""), std::vector<uint8_t>{});
    EXPECT_EQ(ParseHexByte("0a"), 0x0A);
    for (const char* bad : {"", "f", "fff", "g0", "0x", " f"}) {
        EXPECT_EQ(ParseHexByte(bad), std::nullopt) << bad;
    }
    // An odd digit count or one bad pair voids the whole result, even when the pairs before it
    // were good.
    EXPECT_EQ(ParseHex("abc"), std::nullopt);
    EXPECT_EQ(ParseHex("abzz"), std::nullopt);
}

TEST(TextUtilUrlEncode, KeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(UrlEncode("Az09-._~"), "Az09-._~");
    // A space becomes %20 and not the '+' of form encoding, and a real '+' is escaped too. Escapes
    // use upper-case digits, and a character of several bytes is escaped byte by byte.
    EXPECT_EQ(UrlEncode("a b&c=d/e?f+g#%"), "a%20b%26c%3Dd%2Fe%3Ff%2Bg%23%25");
    EXPECT_EQ(UrlEncode("\xC3\xA9\n"), "%C3%A9%0A");
}

TEST(TextUtilFormat, FillsIndexedPlaceholdersAndLeavesTheRest) {
    // A placeholder without a matching argument stays as written: {9} is left alone when only one
    // argument is given, as are {x} and an unclosed brace. Arguments may be used repeatedly and in
    // any order.
    const struct {
        const char* format;
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {"BEST {0}", {"12"}, "BEST 12"},
        {"TOP {0}%", {"66.7"}, "TOP 66.7%"},
        {"{1}-{0}-{1}", {"a", "b"}, "b-a-b"},
        {"{0}", {"{0}"}, "{0}"},  // an argument is not read again
        {"{9} {x} { {0", {"a"}, "{9} {x} { {0"},
        {"BEST {0}", {""}, "BEST "},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatText(c.format, c.args), c.out) << c.format;
}

TEST(TextUtilReplaceAll, ReplacesEveryOccurrenceInOnePass) {
    // The search goes on behind the inserted text. With "a" replaced by "aa", three letters become
    // six and the loop ends, although every replacement contains the marker again. An empty marker
    // leaves the text unchanged.
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* out;
    } cases[] = {
        {"{N} and {N}: {URL}", "{N}", "42", "42 and 42: {URL}"},
        {"com.velmora.puzzle", "com.velmora.", "", "puzzle"},
        {"aaa", "a", "aa", "aaaaaa"},  // a replacement is not searched again
        {"no marker", "{N}", "1", "no marker"},
        {"text", "", "x", "text"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.out) << c.text;
}

TEST(TextUtilValidUtf8, ChecksLeadBytesAndTheirContinuations) {
    using namespace std::string_view_literals;
    // The text is a string_view so that the sv literal keeps its inner NUL; a plain pointer would
    // stop at the 'a'. This check is looser than Utf8DecodeLenient on some forms: ED A0 80 passes
    // here but becomes three replacements there.
    const struct {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"", true},
        {"Ölaf ❄ 🐧", true},
        {"a\0b"sv, true},            // the record check refuses NUL on its own
        {"\xc2\x85", true},          // a C1 control: the name check refuses it on its own
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        // Only lengths are checked: these forms pass, as names and records always have.
        {"\xe0\x80\x80", true},      // overlong
        {"\xed\xa0\x80", true},      // a surrogate
        {"\xf4\x90\x80\x80", true},  // above U+10FFFF
        {"\xff", false},
        {"\xfe", false},
        {"\xf5\x80\x80\x80", false},
        {"\xc2", false},      // cut off
        {"\xe2\x9d", false},  // cut off
        {"\xf0\x9f\x90", false},
        {"\xc0\xaf", false},  // an overlong two-byte form
        {"\xc1\xbf", false},
        {"a\x80", false},         // a stray continuation
        {"\xe2\x28\xa1", false},  // a lead byte whose sequence breaks
        {"\xc3(", false},
    };
    for (const auto& c : cases) {
        // A failure prints hex, since the bytes under test may not be printable text.
        EXPECT_EQ(ValidUtf8(c.text), c.valid) << ToHex(c.text);
    }
}

}  // namespace
}  // namespace fc
