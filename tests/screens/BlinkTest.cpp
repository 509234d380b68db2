#include "screens/Blink.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Image.h"

namespace {

constexpr float FRAME = fc::Time::FIXED_FRAME;

class BlinkTest : public ::testing::Test {
protected:
    // The object is wired before it is first active, as a scene load does.
    Blink* NewBlink(bool withImage) {
        fc::GameObject* o = m_engine.CreateObject("Hint");
        o->SetActive(false);
        m_image = o->AddComponent<fc::Image>();
        auto* blink = o->AddComponent<Blink>();
        if (withImage) blink->SetBlinkImage(m_image);
        o->SetActive(true);
        return blink;
    }
    // The frames (counted from 1) in which the image switched, over `n` frames.
    std::vector<int> SwitchFrames(int n) {
        std::vector<int> out;
        for (int i = 1; i <= n; ++i) {
            const bool before = m_image->Enabled();
            m_engine.Step(FRAME);
            if (m_image->Enabled() != before) out.push_back(i);
        }
        return out;
    }

    fc::Engine m_engine;
    fc::Image* m_image = nullptr;
};

TEST_F(BlinkTest, SwitchesTheImageEveryHalfSecondOfGameTime) {
    NewBlink(true);
    EXPECT_TRUE(m_image->Enabled()) << "no switch when enabled";
    const std::vector<int> frames = SwitchFrames(125);
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_NEAR(frames[i], 30 * static_cast<int>(i + 1), 1) << "switch " << i;
    EXPECT_TRUE(m_image->Enabled());
}

TEST_F(BlinkTest, StandsStillWhileTheGameClockIsAtZero) {
    NewBlink(true);
    EXPECT_EQ(SwitchFrames(10).size(), 0u);
    m_engine.GetTime().timeScale = 0.0f;
    EXPECT_TRUE(SwitchFrames(120).empty());
    m_engine.GetTime().timeScale = 1.0f;
    // The 10 frames before the pause still count.
    const std::vector<int> frames = SwitchFrames(30);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0], 20, 1);
}

TEST_F(BlinkTest, WithoutAnImageNothingBlinks) {
    Blink* blink = NewBlink(false);
    EXPECT_TRUE(blink->IsBlink());
    EXPECT_TRUE(SwitchFrames(120).empty());
}

TEST_F(BlinkTest, DeactivatingStopsItAndReactivatingGoesOnFromTheImageAsLeft) {
    Blink* blink = NewBlink(true);
    ASSERT_EQ(SwitchFrames(40).size(), 1u);
    ASSERT_FALSE(m_image->Enabled());
    blink->Object().SetActive(false);
    EXPECT_FALSE(blink->IsBlink());
    EXPECT_TRUE(SwitchFrames(120).empty());

    blink->Object().SetActive(true);
    EXPECT_FALSE(m_image->Enabled()) << "not reset when enabled again";
    const std::vector<int> frames = SwitchFrames(65);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NEAR(frames[0], 30, 1) << "a fresh half second";
}

TEST_F(BlinkTest, DisablingTheBehaviourEndsTheBlinkingAfterTheWaitUnderWay) {
    Blink* blink = NewBlink(true);
    SwitchFrames(10);
    blink->SetEnabled(false);
    EXPECT_FALSE(blink->IsBlink());
    // The task outlives a disabled behaviour: the wait it is in ends with its switch, then it
    // sees the flag cleared.
    EXPECT_LE(SwitchFrames(180).size(), 1u);
}

}  // namespace
