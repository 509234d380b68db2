/*
 * Follows a PopupCurve panel through its opening and closing, comparing its position in each frame
 * with the value worked out from the curves. NewPanel builds and wires a panel under m_popup,
 * Steps runs frames, and OpeningY gives the height expected for a timer value. Opening and closing
 * take 18 frames each, and a frame samples the timer as it stood before that frame, so the first
 * one shows the curve at 0. In the last frame the curve no longer counts: the panel goes to its
 * fixed end position.
 */
#include "screens/PopupCurve.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/render/AnimationCurve.h"
#include "platform/ui/RectTransform.h"

namespace {

constexpr float FRAME = fc::Time::FIXED_FRAME;
constexpr int MOTION_FRAMES = 18;  // 0.3 s of 1/60 s frames
// Unlike the 1136 of the opening, so a closing that used the wrong distance would show.
constexpr int DEVICE_HEIGHT = 1280;
// Where a panel is put when it is shown, before its first frame. It does not depend on the device
// height.
const fc::Vec3 HIDDEN{0.0f, -1136.0f, 0.0f};

// Curves that do not start at 0, so that the first frame of a motion shows where it samples,
// and whose value at t = 1 differs from the fixed end position.
const fc::AnimationCurve OPEN = fc::AnimationCurve::Linear(0.0f, 0.25f, 1.0f, 1.25f);
const fc::AnimationCurve CLOSE = fc::AnimationCurve::Linear(0.0f, 0.1f, 1.0f, 1.1f);

class PopupCurveTest : public ::testing::Test {
protected:
    // The screen size is shared by the whole process, so the old one is saved here and the
    // destructor puts it back for later tests.
    PopupCurveTest() : m_width(fc::Screen::Width()), m_height(fc::Screen::Height()) {
        // Not the design height: the closing moves by the device's.
        fc::Screen::SetDeviceSize(720, DEVICE_HEIGHT);
        m_popup = m_engine.CreateObject("Popup");
    }
    ~PopupCurveTest() override { fc::Screen::SetDeviceSize(m_width, m_height); }

    // The moving panel under the popup's object, wired before it is first active, as a scene
    // load does.
    PopupCurve* NewPanel(bool isParentFalse, bool isAwakeActive) {
        fc::GameObject* panel = m_engine.CreateObject("Panel", m_popup);
        // Inactive before the component is added, so that its creation waits until Wire has given
        // it the curves and flags.
        panel->SetActive(false);
        panel->AddComponent<fc::RectTransform>();
        auto* curve = panel->AddComponent<PopupCurve>();
        PopupCurve::Wiring w;
        w.animCurve = {OPEN, CLOSE};
        w.isParentFalse = isParentFalse;
        w.isAwakeActive = isAwakeActive;
        curve->Wire(w);
        panel->SetActive(true);  // created now
        return curve;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) m_engine.Step(FRAME);
    }
    static fc::Vec3 Pos(const PopupCurve* p) { return p->Object().LocalPosition(); }
    // Where the opening puts the panel in a frame whose timer starts at `timer`.
    static float OpeningY(float timer) { return -1136.0f + 1136.0f * OPEN.Evaluate(timer / 0.3f); }

    int m_width;
    int m_height;
    fc::Engine m_engine;
    fc::GameObject* m_popup = nullptr;
};

TEST_F(PopupCurveTest, OpensInRealTimeWhileTheGameClockIsHeldAndEndsAtTheOrigin) {
    m_engine.GetTime().timeScale = 0.0f;
    PopupCurve* panel = NewPanel(true, false);
    panel->Object().SetActive(true);
    EXPECT_EQ(Pos(panel), HIDDEN);

    m_engine.Step(FRAME);
    // The opening curve is 0.25 at its start, so the panel jumps from -1136 to -852 in the first
    // frame.
    EXPECT_NEAR(Pos(panel).y, -1136.0f + 1136.0f * 0.25f, 1e-3f) << "the first frame samples t = 0";
    for (int frame = 2; frame < MOTION_FRAMES; ++frame) {
        m_engine.Step(FRAME);
        ASSERT_TRUE(panel->IsOpen()) << "frame " << frame;
        EXPECT_NEAR(Pos(panel).y, OpeningY(static_cast<float>(frame - 1) * FRAME), 0.01f)
            << "frame " << frame;
    }
    // The 18th frame. The curve's end value of 1.25 would put the panel at 284, above its rest
    // position.
    m_engine.Step(FRAME);
    EXPECT_FALSE(panel->IsOpen());
    // Exactly the rest position, not the curve's value at t = 1.
    EXPECT_EQ(Pos(panel), (fc::Vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(panel->MoveTimer(), 0.0f);
    EXPECT_EQ(m_engine.GetTime().time, 0.0);

    Steps(30);
    EXPECT_EQ(Pos(panel), (fc::Vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(panel->Object().ActiveSelf());
}

TEST_F(PopupCurveTest, CloseAskedBeforeTheOpeningEndsRunsAfterItFromTheStart) {
    const struct {
        const char* what;
        int closeAfter;  // frames of the opening; -1: asked while hidden
    } cases[] = {
        {"while hidden", -1},
        {"at the opening's start", 0},
        {"mid-opening", 5},
        {"in its last frame", MOTION_FRAMES - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ended with the closing hiding the popup, and a panel under an inactive
        // parent would not run.
        m_popup->SetActive(true);
        PopupCurve* panel = NewPanel(true, false);
        if (c.closeAfter < 0) panel->ClosePopup();
        panel->Object().SetActive(true);
        for (int frame = 1; frame <= MOTION_FRAMES; ++frame) {
            // closeAfter counts the frames already run: 0 asks before the first step, 17 before
            // the 18th. The -1 of the hidden case matches no frame, as it was dealt with above.
            if (frame - 1 == c.closeAfter) panel->ClosePopup();
            m_engine.Step(FRAME);
            if (frame < MOTION_FRAMES) {
                EXPECT_NEAR(Pos(panel).y, OpeningY(static_cast<float>(frame - 1) * FRAME), 0.01f)
                    << "the opening goes on, frame " << frame;
            }
        }
        EXPECT_EQ(Pos(panel), (fc::Vec3{0.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(panel->IsClose());

        m_engine.Step(FRAME);
        // The closing curve starts at 0.1, and 0.1 of the device's 1280 is 128 downwards.
        EXPECT_NEAR(Pos(panel).y, -0.1f * DEVICE_HEIGHT, 1e-3f) << "closing from timer 0";
        // With the frame above this makes 17 of the closing's 18 frames, so the panel must still
        // be active; the next one hides it.
        Steps(MOTION_FRAMES - 2);
        EXPECT_TRUE(panel->Object().ActiveSelf());
        m_engine.Step(FRAME);
        EXPECT_FALSE(panel->Object().ActiveSelf());
        EXPECT_FALSE(panel->IsClose());
        EXPECT_EQ(Pos(panel), HIDDEN);
        m_engine.Destroy(&panel->Object());
        m_engine.Step(FRAME);
    }
}

TEST_F(PopupCurveTest, EndOfTheClosingHidesTheParentOnlyWithIsParentFalse) {
    for (bool isParentFalse : {true, false}) {
        SCOPED_TRACE(isParentFalse);
        m_popup->SetActive(true);
        PopupCurve* panel = NewPanel(isParentFalse, false);
        panel->Object().SetActive(true);
        Steps(MOTION_FRAMES);
        panel->ClosePopup();
        Steps(MOTION_FRAMES);
        EXPECT_FALSE(panel->Object().ActiveSelf());
        // The panel itself is hidden in both cases; the flag decides only whether its parent goes
        // with it.
        EXPECT_EQ(m_popup->ActiveSelf(), !isParentFalse);
        m_engine.Destroy(&panel->Object());
        m_engine.Step(FRAME);
    }
}

TEST_F(PopupCurveTest, PanelHiddenMidOpeningKeepsItsTimerAndNextOpensSooner) {
    PopupCurve* panel = NewPanel(true, false);
    panel->Object().SetActive(true);
    Steps(6);
    panel->Object().SetActive(false);
    // Six frames of 1/60 s make 0.1 s.
    EXPECT_NEAR(panel->MoveTimer(), 0.1f, 1e-5f);

    panel->Object().SetActive(true);
    // Showing it puts the position back to the start but leaves the timer alone.
    EXPECT_EQ(Pos(panel), HIDDEN);
    m_engine.Step(FRAME);
    // The opening resumes a third of the way in: the curve gives 0.25 + 0.333, which puts the
    // panel near -473.
    EXPECT_NEAR(Pos(panel).y, OpeningY(0.1f), 0.01f);
    // Ten frames after the one above make 11. The next is the 12th, and with the 6 before the
    // hiding the 18 are complete.
    Steps(MOTION_FRAMES - 6 - 2);
    EXPECT_TRUE(panel->IsOpen());
    m_engine.Step(FRAME);
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_EQ(Pos(panel), (fc::Vec3{0.0f, 0.0f, 0.0f}));
}

TEST_F(PopupCurveTest, IsAwakeActiveIsTheStateTakenAtCreation) {
    for (bool isAwakeActive : {false, true}) {
        SCOPED_TRACE(isAwakeActive);
        PopupCurve* panel = NewPanel(true, isAwakeActive);
        // NewPanel activates the object in either case. Without the flag the panel has hidden
        // itself again by the time NewPanel returns.
        EXPECT_EQ(panel->Object().ActiveSelf(), isAwakeActive);
        m_engine.Step(FRAME);
        if (isAwakeActive) {
            EXPECT_NEAR(Pos(panel).y, OpeningY(0.0f), 1e-3f) << "opening right after creation";
        } else {
            EXPECT_FALSE(panel->IsOpen());
            EXPECT_EQ(Pos(panel), (fc::Vec3{0.0f, 0.0f, 0.0f})) << "hidden: never moved";
        }
        // With the step above this makes 18 frames, enough for the opening to end in the active
        // case; the hidden panel must stay as it was.
        Steps(MOTION_FRAMES - 1);
        EXPECT_EQ(panel->Object().ActiveSelf(), isAwakeActive);
        EXPECT_FALSE(panel->IsOpen());
        EXPECT_EQ(Pos(panel), (fc::Vec3{0.0f, 0.0f, 0.0f}));
        m_engine.Destroy(&panel->Object());
        m_engine.Step(FRAME);
    }
}

}  // namespace
