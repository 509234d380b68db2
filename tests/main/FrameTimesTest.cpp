/*
 * Runs a table of frame-time lists through FrameTimes::Of and compares the median, p99 and max it
 * returns. An empty list has to come back as three zeros.
 */
#include "main/FrameTimes.h"

#include <gtest/gtest.h>

#include <vector>

namespace frostclimb {
namespace {

TEST(FrameTimesTest, MedianNinetyNinthPercentileAndLongest) {
    const struct {
        const char* what;
        // The input need not be sorted: 18, 16, 17, 15 has middle values 16 and 17, so its median
        // is 16.5, and with so few frames p99 equals the longest.
        std::vector<float> ms;
        FrameTimes expected;
    } cases[] = {
        {"no frames", {}, {0, 0, 0}},
        {"one frame", {16.7f}, {16.7f, 16.7f, 16.7f}},
        {"an even count takes the middle two", {18, 16, 17, 15}, {16.5f, 18, 18}},
        // 100 frames: the 99th by rank is the second longest.
        {"one stall in a hundred",
         [] {
             std::vector<float> v(98, 16.7f);
             v.push_back(17.5f);
             v.push_back(40.0f);
             return v;
         }(),
         {16.7f, 17.5f, 40.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameTimes t = FrameTimes::Of(c.ms);
        EXPECT_FLOAT_EQ(t.median, c.expected.median);
        EXPECT_FLOAT_EQ(t.p99, c.expected.p99);
        EXPECT_FLOAT_EQ(t.max, c.expected.max);
    }
}

}  // namespace
}  // namespace frostclimb
