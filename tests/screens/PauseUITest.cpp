/*
 * Checks the pause popup against the engine's time scale: showing it holds the game clock at 0,
 * and the clock runs again only after CONTINUE has closed the panel or RESTART has reloaded the
 * play scene. SetUp builds the popup and its panel, lets the popup hide itself in one frame and
 * puts the play scene into PLAY. The panel's motion and the scene fade go on while the clock is
 * held, so the tests can count their frames.
 */
#include "screens/PauseUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screens/ScreenFixture.h"

namespace {

using CustomEnum::PlayState;

class PauseUITest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // As the play display builds it: the panel is the popup's content.
        popup = engine.CreateObject("PauseUI");
        pause = popup->AddComponent<PauseUI>();
        panel = AddPopupPanel(*popup, true);
        pause->Wire({&panel->Object(), panel});
        engine.Step(FRAME);  // the play scene enters HOME, the popup hides itself
        playScene->SetPlayState(PlayState::PLAY);
        // Called to clear what the set-up has recorded, so that a test sees only the sounds and
        // events of its own; the tests do the same before a touch.
        Played();
    }
    float TimeScale() { return engine.GetTime().timeScale; }

    fc::GameObject* popup = nullptr;
    PauseUI* pause = nullptr;
    PopupCurve* panel = nullptr;
};

TEST_F(PauseUITest, ShowingItHoldsTheGameClockWhileThePanelOpens) {
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_EQ(TimeScale(), 1.0f);
    const double before = engine.GetTime().time;

    pause->ShowPauseUI();
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_TRUE(panel->Object().ActiveSelf());
    EXPECT_TRUE(panel->IsOpen());
    Steps(MOTION_FRAMES);
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_EQ(panel->Object().LocalPosition(), (fc::Vec3{0.0f, 0.0f, 0.0f}));
    // The panel has moved for 18 frames, yet game time stands exactly where it was: the motion
    // does not depend on the game clock.
    EXPECT_EQ(engine.GetTime().time, before);
    EXPECT_EQ(playScene->PlayState(), PlayState::PLAY);
}

TEST_F(PauseUITest, ContinueRunsTheClockAgainOnlyWhenTheClosingHasEnded) {
    const struct {
        const char* what;
        int openFrames;  // frames of the opening before CONTINUE
        // CONTINUE does not cut the opening short. After 5 of its 18 frames the other 13 still
        // run, then the 18 of the closing, 31 in all.
        int framesToRun;
    } cases[] = {
        {"open", MOTION_FRAMES, MOTION_FRAMES},
        {"still opening", 5, MOTION_FRAMES - 5 + MOTION_FRAMES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pause->ShowPauseUI();
        Steps(c.openFrames);
        Played();
        pause->OnTouchButton("CONTINUE");
        EXPECT_EQ(Played(), std::vector<std::string>{"sound:BTN_COMMON"});
        EXPECT_EQ(TimeScale(), 0.0f) << "not at once";

        EXPECT_EQ(StepsUntil([&] { return TimeScale() != 0.0f; }, 100), c.framesToRun);
        EXPECT_EQ(TimeScale(), 1.0f);
        EXPECT_FALSE(popup->ActiveSelf());
        EXPECT_FALSE(panel->Object().ActiveSelf());
        EXPECT_EQ(playScene->PlayState(), PlayState::PLAY);
        EXPECT_TRUE(EventsOf("playState").empty()) << "already PLAY: no state change";
    }
}

TEST_F(PauseUITest, OtherNamesOnlyClick) {
    pause->ShowPauseUI();
    Steps(MOTION_FRAMES);
    // "continue" shows that the name is matched by case.
    for (const std::string name : {"", "PAUSE", "continue"}) {
        SCOPED_TRACE(name);
        Played();
        pause->OnTouchButton(name);
        // Well over the 18 frames a closing takes, so a popup that had begun to close would be
        // gone by now.
        Steps(60);
        EXPECT_EQ(Played(), std::vector<std::string>{"sound:BTN_COMMON"});
        EXPECT_TRUE(popup->ActiveSelf());
        EXPECT_EQ(TimeScale(), 0.0f);
        EXPECT_TRUE(activated.empty());
    }
}

TEST_F(PauseUITest, RestartReloadsThePlaySceneWhichRunsTheClockAgain) {
    pause->ShowPauseUI();
    Steps(MOTION_FRAMES);
    Played();
    // Turns false once the object is destroyed, whereas the plain pointer would dangle after the
    // reload.
    const fc::Ref<fc::GameObject> popupRef(popup);

    pause->OnTouchButton("RESTART");
    EXPECT_EQ(Played(), std::vector<std::string>{"sound:BTN_COMMON"});
    // The fade runs in real time with the clock still held.
    Steps(10);
    EXPECT_EQ(TimeScale(), 0.0f);
    StepsUntil([&] { return !activated.empty(); }, 200);
    EXPECT_EQ(activated, std::vector<std::string>{"PlayScene"});
    EXPECT_EQ(builds["PlayScene"], 1);
    EXPECT_FALSE(popupRef) << "unloaded with the old scene";
    EXPECT_EQ(TimeScale(), 1.0f);
}

}  // namespace
