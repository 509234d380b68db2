#include "main/FrameStepper.h"

#include <gtest/gtest.h>

#include <vector>

namespace frostclimb {
namespace {

std::vector<int> FramesOf(double drawn, int count) {
    FrameStepper stepper;
    std::vector<int> frames;
    for (int i = 0; i < count; ++i) frames.push_back(stepper.Frames(drawn));
    return frames;
}

// Each display rate runs the logic frames its real time owes: none every other frame at 120 Hz,
// one more now and then at 50 Hz, two at 30 Hz; up to the cap, a late frame catches up whole.
TEST(FrameStepperTest, DrawnFramesRunTheLogicFramesRealTimeOwes) {
    const struct {
        double drawn;
        std::vector<int> frames;
    } cases[] = {
        {1.0 / 60.0, {1, 1, 1, 1, 1}}, {1.0 / 120.0, {0, 1, 0, 1, 0}}, {0.02, {1, 1, 1, 1, 2, 1}},
        {1.0 / 30.0, {2, 2, 2}},       {4.0 / 60.0, {4, 4, 4}},        {0.0, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FramesOf(c.drawn, static_cast<int>(c.frames.size())), c.frames) << c.drawn;
    // A vsynced 60 Hz display's frames, each a little early or late, run one logic frame each,
    // and a 120 Hz one's every other.
    FrameStepper sixty, oneTwenty;
    for (const double ms : {16.4, 16.9, 16.5, 16.8, 16.3, 17.0, 16.6}) {
        EXPECT_EQ(sixty.Frames(ms / 1000.0), 1) << ms;
        EXPECT_EQ(oneTwenty.Frames((ms / 2.0 - 0.1) / 1000.0) +
                      oneTwenty.Frames((ms / 2.0 + 0.1) / 1000.0),
                  1)
            << ms;
    }
    // Over a second of real time, any rate runs a second of logic frames.
    for (const double hz : {144.0, 120.0, 75.0, 60.0, 50.0, 40.0, 30.0, 24.0}) {
        FrameStepper stepper;
        int total = 0;
        for (int i = 0; i < static_cast<int>(hz); ++i) total += stepper.Frames(1.0 / hz);
        EXPECT_EQ(total, 60) << hz << " Hz";
        EXPECT_FALSE(stepper.Dropped()) << hz << " Hz";
    }
}

// Past 4 logic frames a drawn frame's time is dropped: the game slows down, and the next frames
// do not rush to make it up.
TEST(FrameStepperTest, ALateFrameRunsAtMostFourAndDropsTheRest) {
    FrameStepper stepper;
    EXPECT_EQ(stepper.Frames(4.0 / 60.0), 4);
    EXPECT_FALSE(stepper.Dropped()) << "exactly the cap";
    EXPECT_EQ(stepper.Frames(0.5), FrameStepper::MAX_LOGIC_FRAMES);
    EXPECT_TRUE(stepper.Dropped());
    EXPECT_EQ(stepper.Frames(1.0 / 60.0), 1);
    EXPECT_FALSE(stepper.Dropped());
    EXPECT_EQ(stepper.Frames(2.0), FrameStepper::MAX_LOGIC_FRAMES);
    EXPECT_EQ(stepper.Frames(1.0 / 120.0), 0);
}

// --display-step MIN-MAX: lengths in the range, the same for the same seed, others for another.
TEST(FrameStepperTest, DrawnLengthsRepeatForTheirSeed) {
    DrawnFrameLengths a(0.008, 0.04, 3), b(0.008, 0.04, 3), c(0.008, 0.04, 4);
    DrawnFrameLengths fixed(0.02, 0.02, 3);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.Next();
        EXPECT_GE(x, 0.008);
        EXPECT_LE(x, 0.04);
        EXPECT_EQ(x, b.Next());
        differs |= x != c.Next();
        EXPECT_EQ(fixed.Next(), 0.02);
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace frostclimb
