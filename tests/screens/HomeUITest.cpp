/*
 * Checks, frame by frame, how far a HomeUI moves its RectTransform after SetMove and when it hides
 * its own object. NewElement builds one on a fresh object and steps once; the tests then call
 * SetMove and step the engine, reading the position through m_tr or counting frames with
 * FramesUntilHidden. The engine steps by one fixed frame at a time, so positions and frame counts
 * can be worked out beforehand.
 */
#include "screens/HomeUI.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/AnimationCurve.h"
#include "platform/ui/RectTransform.h"

namespace {

constexpr float FRAME = fc::Time::FIXED_FRAME;

class HomeUITest : public ::testing::Test {
protected:
    HomeUI* NewElement(fc::AnimationCurve curve, fc::Vec2 at) {
        fc::GameObject* o = m_engine.CreateObject("Element");
        m_tr = o->AddComponent<fc::RectTransform>();
        m_tr->SetAnchoredPosition(at);
        auto* ui = o->AddComponent<HomeUI>();
        ui->SetAnimCurve(std::move(curve));
        m_engine.Step(FRAME);  // before its first frame it takes its height
        return ui;
    }
    // Frames stepped until the element hides itself, at most `limit`.
    int FramesUntilHidden(const HomeUI* ui, int limit) {
        int n = 0;
        while (ui->Object().ActiveSelf() && n < limit) {
            m_engine.Step(FRAME);
            ++n;
        }
        return n;
    }

    fc::Engine m_engine;
    // The transform of the element that NewElement made last; an earlier element is no longer
    // reachable through it.
    fc::RectTransform* m_tr = nullptr;
};

TEST_F(HomeUITest, EachFrameAddsTheStepTowardsHalfTheHeightTimesTheCurve) {
    HomeUI* ui = NewElement(fc::AnimationCurve::Constant(0.5f), {40.0f, -200.0f});
    m_engine.Step(FRAME);
    EXPECT_EQ(m_tr->AnchoredPosition(), (fc::Vec2{40.0f, -200.0f})) << "still until SetMove";

    ui->SetMove();
    // p = y0 + (568 - y0) * 2t, t the game time before the frame; each frame adds p * 0.5.
    const float expected[] = {-200.0f - 100.0f, -300.0f - 87.2f, -387.2f - 74.4f};
    // y0 stays the starting height of -200, not the current one. In the second frame t is 1/60, so
    // p = -200 + 768 / 30 = -174.4, and half of that, -87.2, is added to -300.
    for (float y : expected) {
        m_engine.Step(FRAME);
        EXPECT_NEAR(m_tr->AnchoredPosition().y, y, 1e-3f);
        EXPECT_EQ(m_tr->AnchoredPosition().x, 40.0f);
    }
}

TEST_F(HomeUITest, HidesItselfJustOverHalfASecondAfterItStarts) {
    const struct {
        const char* what;
        fc::AnimationCurve curve;
    } cases[] = {
        {"a curve of 0 throughout", fc::AnimationCurve::Constant(0.0f)},
        {"an ease", fc::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 0.1f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HomeUI* ui = NewElement(c.curve, {0.0f, 300.0f});
        ui->SetMove();
        const int frames = FramesUntilHidden(ui, 100);
        // Half a second is 30 frames of 1/60 s; one more is allowed for the frame that notices the
        // time has passed.
        EXPECT_GE(frames, 30);
        EXPECT_LE(frames, 31);
        EXPECT_FALSE(ui->IsMove());
        if (c.curve.Evaluate(0.5f) == 0.0f) {
            EXPECT_EQ(m_tr->AnchoredPosition(), (fc::Vec2{0.0f, 300.0f})) << "never moved";
        }
    }
}

TEST_F(HomeUITest, ItsTimeIsTheGameClock) {
    HomeUI* ui = NewElement(fc::AnimationCurve::Constant(0.0f), {0.0f, 0.0f});
    m_engine.GetTime().timeScale = 0.0f;
    ui->SetMove();
    EXPECT_EQ(FramesUntilHidden(ui, 120), 120);
    m_engine.GetTime().timeScale = 1.0f;
    // The 120 frames with the clock held counted for nothing, so the full half second is still to
    // run.
    EXPECT_LE(FramesUntilHidden(ui, 100), 31);
}

}  // namespace
