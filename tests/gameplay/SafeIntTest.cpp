/*
 * Pins down how a masked 32-bit integer behaves: how it is masked, built from text, printed and
 * used in arithmetic. The mask comes from the game's shared random generator, so the number of
 * draws each operation makes is part of the contract: one more or one fewer would shift every
 * random number drawn after it. Tests that look at masks therefore seed the generator first, which
 * makes their outcome repeatable. Parsing and arithmetic are checked through tables of inputs and
 * expected results, where bad text and division by zero both give 0.
 */
#include "gameplay/SafeInt.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Random.h"

namespace {

using CustomUtil::SafeInt;

// How many draws of the shared generator `f` made: the draw that follows it is found in a
// fresh sequence from the same seed.
int DrawsMadeBy(const std::function<void()>& f) {
    constexpr uint64_t SEED = 77;
    fc::Random::Seed(SEED);
    f();
    // If `f` drew once, this is the second number of the sequence, so the search below skips one
    // draw, matches the next and returns 1.
    const int32_t next = fc::Random::Range(INT32_MIN, INT32_MAX);
    fc::Random::Seed(SEED);
    // Finds counts from 0 to 15; with more draws than that the result is -1, which no case
    // expects.
    for (int draws = 0; draws < 16; ++draws)
        if (fc::Random::Range(INT32_MIN, INT32_MAX) == next) return draws;
    return -1;
}

TEST(SafeInt, KeepsTheNumberOnlyMaskedWithAFreshMaskPerValue) {
    fc::Random::Seed(5);
    const SafeInt zero(0);
    EXPECT_EQ(zero.GetValue(), 0);
    EXPECT_NE(zero.Bitmask(), 0) << "a made 0 is masked like any number";
    // With 0 as the number, what is stored is the mask itself.
    EXPECT_EQ(zero.MaskedValue(), zero.Bitmask());

    const SafeInt a(1234), b(1234);
    EXPECT_EQ(a.GetValue(), 1234);
    EXPECT_EQ(b.GetValue(), 1234);
    EXPECT_NE(a.Bitmask(), b.Bitmask());
    EXPECT_NE(a.MaskedValue(), b.MaskedValue());

    const SafeInt copy = a;  // a copy keeps the mask
    EXPECT_EQ(copy.Bitmask(), a.Bitmask());
    EXPECT_EQ(copy.GetValue(), 1234);

    // Disposing clears both the mask and the masked value, and that pair reads as 0, just as a
    // default-made value does.
    SafeInt disposed(-99);
    disposed.Dispose();
    EXPECT_EQ(disposed.Bitmask(), 0);
    EXPECT_EQ(disposed.MaskedValue(), 0);
    EXPECT_EQ(disposed.GetValue(), 0);
    EXPECT_EQ(SafeInt().GetValue(), 0);
}

TEST(SafeInt, TheMaskIsOneDrawOverTheWholeRangeOfTheSharedGenerator) {
    fc::Random::Seed(9);
    const int32_t first = fc::Random::Range(INT32_MIN, INT32_MAX);
    fc::Random::Seed(9);
    EXPECT_EQ(SafeInt(7).Bitmask(), first);

    // Made before any counting starts, so their own draws don't show up in the cases that use
    // them.
    const SafeInt x(40), y(2);
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"integer", [] { SafeInt(3); }},
        {"text", [] { SafeInt("42"); }},
        {"bad text", [] { SafeInt("abc"); }},
        {"no text", [] { SafeInt(std::optional<std::string>()); }},
        {"+", [&] { (void)(x + y); }},
        {"-", [&] { (void)(x - y); }},
        {"*", [&] { (void)(x * y); }},
        {"/", [&] { (void)(x / y); }},
        {"/ by 0", [&] { (void)(x / SafeInt()); }},
        {"copy", [&] { SafeInt c = x; (void)c; }},
        {"read", [&] { (void)x.GetValue(); (void)x.ToString(); }},
    };
    for (const auto& c : cases) {
        // Wrapped in std::string because == on two const char* would compare addresses, not text.
        const bool copiesOrReads = std::string(c.what) == "copy" || std::string(c.what) == "read";
        EXPECT_EQ(DrawsMadeBy(c.make), copiesOrReads ? 0 : 1) << c.what;
    }
}

// Out-of-range text is not clamped: 2147483648, one above the maximum, gives 0 and not INT32_MAX.
TEST(SafeInt, TextIsADecimalInt32WithBlanksAroundAndAnythingElseIsZero) {
    const struct {
        std::optional<std::string> text;
        int32_t value;
    } cases[] = {
        {"42", 42},
        {"  -7  ", -7},
        {"+5", 5},
        {"\t12\r\n", 12},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"abc", 0},
        {"", 0},
        {"   ", 0},
        {"1,000", 0},
        {"1 000", 0},
        {"- 7", 0},
        {"12a", 0},
        {"1.5", 0},
        {"0x10", 0},
        {"+", 0},
        {std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const SafeInt v(c.text);
        EXPECT_EQ(v.GetValue(), c.value) << (c.text ? "\"" + *c.text + "\"" : "null");
    }
    // A null C string, unlike the empty optional in the table, must also be taken as 0.
    EXPECT_EQ(SafeInt(static_cast<const char*>(nullptr)).GetValue(), 0);
}

TEST(SafeInt, ToStringIsPlainDecimal) {
    const std::pair<int32_t, const char*> cases[] = {
        {-5, "-5"}, {0, "0"}, {1000000, "1000000"}, {INT32_MIN, "-2147483648"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(SafeInt(n).ToString(), text);
}

TEST(SafeInt, ArithmeticWrapsAroundInThirtyTwoBitsAndDividesTowardZero) {
    // Results are kept modulo 2^32: INT32_MAX * 2 is 4294967294, which reads as -2, and 65536 *
    // 65536 is exactly 2^32, hence 0. INT32_MIN / -1 would be 2^31, one too large, and wraps back
    // to INT32_MIN; with plain int32_t operands that division is undefined in C++.
    const struct {
        char op;
        int32_t a, b, result;
    } cases[] = {
        {'+', 2, 3, 5},
        {'+', INT32_MAX, 1, INT32_MIN},
        {'+', INT32_MIN, -1, INT32_MAX},
        {'-', 5, 8, -3},
        {'-', INT32_MIN, 1, INT32_MAX},
        {'-', 0, INT32_MIN, INT32_MIN},
        {'*', -3, 4, -12},
        {'*', INT32_MAX, 2, -2},
        {'*', 65536, 65536, 0},
        {'*', INT32_MIN, -1, INT32_MIN},
        {'/', -7, 2, -3},
        {'/', 7, -2, -3},
        {'/', -7, -2, 3},
        {'/', 40, 5, 8},
        {'/', INT32_MIN, -1, INT32_MIN},
        {'/', INT32_MAX, -1, -INT32_MAX},
        {'/', INT32_MIN, 1, INT32_MIN},
        // A zero divisor gives 0 and the game goes on.
        {'/', 1, 0, 0},
        {'/', INT32_MIN, 0, 0},
        {'/', 0, 0, 0},
    };
    for (const auto& c : cases) {
        const SafeInt a(c.a), b(c.b);
        // Noted before the operation so that the checks below catch an operator that masks its
        // operands anew, even if their values stay the same.
        const int32_t maskA = a.Bitmask(), maskB = b.Bitmask();
        SafeInt r;
        switch (c.op) {
            case '+': r = a + b; break;
            case '-': r = a - b; break;
            case '*': r = a * b; break;
            default: r = a / b; break;
        }
        EXPECT_EQ(r.GetValue(), c.result) << c.a << ' ' << c.op << ' ' << c.b;
        // The operands stay as they were.
        EXPECT_EQ(a.GetValue(), c.a);
        EXPECT_EQ(b.GetValue(), c.b);
        EXPECT_EQ(a.Bitmask(), maskA);
        EXPECT_EQ(b.Bitmask(), maskB);
    }
}

}  // namespace
