/*
 * Evaluates animation curves at chosen times and compares the results with values worked out by
 * hand. One table covers interpolation, clamping and stepped keys; the second test covers curves
 * with no key, one value or no length, and keys added later.
 */
#include "platform/render/AnimationCurve.h"

#include <gtest/gtest.h>

#include <limits>

namespace fc {
namespace {

TEST(AnimationCurve, HermiteBetweenKeysWithTangentsScaledByTheInterval) {
    // Flat tangents over 2 s: the midpoint is halfway.
    const AnimationCurve flat({{0.0f, 0.0f, 0.0f, 0.0f}, {2.0f, 4.0f, 0.0f, 0.0f}});
    // A slope of 2 leaving the first key, over an interval of 2: 0.125 x 2 x 2 at the midpoint.
    const AnimationCurve bump({{0.0f, 0.0f, 0.0f, 2.0f}, {2.0f, 0.0f, 0.0f, 0.0f}});
    // Keys given out of order are sorted; three keys make two segments.
    const AnimationCurve three(
        {{1.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}});
    const AnimationCurve linear = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    const AnimationCurve ease = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    // A key lists time, value, incoming and outgoing slope. An infinite outgoing slope makes a
    // step: 3 is held right up to the next key, and at exactly 1 the value is already 7.
    const float inf = std::numeric_limits<float>::infinity();
    const AnimationCurve step({{0.0f, 3.0f, 0.0f, inf}, {1.0f, 7.0f, 0.0f, 0.0f}});

    struct Case {
        const char* what;
        const AnimationCurve& curve;
        float t;
        float expected;
    };
    // The ease rows follow 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625, and 0.75 mirrors
    // it. Times outside the keys give the nearest end's value.
    const Case cases[] = {
        {"flat at first key", flat, 0.0f, 0.0f},
        {"flat at midpoint", flat, 1.0f, 2.0f},
        {"flat at last key", flat, 2.0f, 4.0f},
        {"flat before first key", flat, -5.0f, 0.0f},
        {"flat after last key", flat, 9.0f, 4.0f},
        {"bump at midpoint", bump, 1.0f, 0.5f},
        {"three at middle key", three, 1.0f, 1.0f},
        {"three rising", three, 0.5f, 0.5f},
        {"three falling", three, 1.5f, 0.5f},
        {"linear at 0.3", linear, 0.3f, 0.3f},
        {"linear clamped above", linear, 1.7f, 1.0f},
        {"ease at 0.5", ease, 0.5f, 0.5f},
        {"ease at 0.25", ease, 0.25f, 0.15625f},
        {"ease at 0.75", ease, 0.75f, 0.84375f},
        {"step holds", step, 0.99f, 3.0f},
        {"step at next key", step, 1.0f, 7.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.what;
}

TEST(AnimationCurve, DegenerateCurves) {
    // With no keys the curve yields 0 instead of reading a key that isn't there.
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
    EXPECT_EQ(AnimationCurve::Constant(2.5f).Evaluate(-1.0f), 2.5f);
    EXPECT_EQ(AnimationCurve::Constant(2.5f).Evaluate(100.0f), 2.5f);
    // Both keys would fall on time 1; the first value wins and nothing is divided by the empty
    // span.
    EXPECT_EQ(AnimationCurve::Linear(1.0f, 4.0f, 1.0f, 8.0f).Evaluate(1.0f), 4.0f)
        << "zero-length span";

    AnimationCurve c = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    c.AddKey({0.5f, 2.0f, 0.0f, 0.0f});
    c.AddKey({1.0f, 5.0f, 0.0f, 0.0f});  // replaces the key at 1
    // Two keys from Linear and one at 0.5 make three. The key at 1 took the old one's place, as
    // two keys at one time would leave a segment of no length.
    ASSERT_EQ(c.Keys().size(), 3u);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 5.0f);
}

}  // namespace
}  // namespace fc
