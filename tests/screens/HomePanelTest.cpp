/*
 * Follows the home panel while it clears the way for the play and while its buttons are pressed.
 * SetUp builds the panel with three moving elements and a tip popup and wires it into the play
 * scene, so that START can take the whole route to READY. Time is counted in engine frames, 60 to
 * a second, so that the stages of the move can be checked to within a frame or two. Sounds are
 * read from the fixture's record, which Played() also empties.
 */
#include "screens/HomePanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/HomeUI.h"
#include "screens/TipPopup.h"
#include "tests/screens/ScreenFixture.h"

namespace {

using CustomEnum::GameDataKey;
using CustomEnum::PlayState;

class HomePanelTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        tipObj = engine.CreateObject("TipPopup");
        tip = tipObj->AddComponent<TipPopup>();
        tipPanel = AddPopupPanel(*tipObj, true);
        tip->SetPopupCurve(tipPanel);

        fc::GameObject* o = engine.CreateObject("HomePanel");
        panel = o->AddComponent<HomePanel>();
        HomePanel::Wiring w;
        w.startBtnObj = engine.CreateObject("START", o);
        for (const char* name : {"Top", "Bottom", "Pattern"}) {
            fc::GameObject* e = engine.CreateObject(name, o);
            e->AddComponent<fc::RectTransform>()->SetAnchoredPosition({0.0f, 100.0f});
            auto* ui = e->AddComponent<HomeUI>();
            ui->SetAnimCurve(fc::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 0.2f));
            w.homeUIArray.push_back(ui);
        }
        w.tipPopup = tip;
        panel->Wire(w);
        wiring = w;
        PlayScene::Wiring scene;
        scene.homePanel = panel;
        playScene->Wire(scene);
        engine.Step(FRAME);  // the tip popup hides itself
        // HOME is set after the first frame and the sounds up to here are dropped, so the tests
        // start from a quiet home screen.
        playScene->SetPlayState(PlayState::HOME);
        Played();
    }

    fc::GameObject* tipObj = nullptr;
    TipPopup* tip = nullptr;
    PopupCurve* tipPanel = nullptr;
    HomePanel* panel = nullptr;
    HomePanel::Wiring wiring;
};

TEST_F(HomePanelTest, SetMoveUIClearsTheWayInStages) {
    panel->SetMoveUI();
    EXPECT_FALSE(wiring.startBtnObj->ActiveSelf()) << "at once: START cannot be touched twice";
    EXPECT_TRUE(wiring.homeUIArray[0]->IsMove());
    EXPECT_TRUE(wiring.homeUIArray[1]->IsMove());
    EXPECT_FALSE(wiring.homeUIArray[2]->IsMove());

    // The frame (counted from SetMoveUI) in which each thing first happened.
    int patternStarts = 0;
    // 0 stands for not yet seen, which is why the frames count from 1; the first frame found is
    // kept.
    int hidden[3] = {0, 0, 0};
    int panelHidden = 0;
    for (int frame = 1; frame <= 130; ++frame) {
        engine.Step(FRAME);
        if (!patternStarts && wiring.homeUIArray[2]->IsMove()) patternStarts = frame;
        for (int i = 0; i < 3; ++i)
            if (!hidden[i] && !wiring.homeUIArray[i]->Object().ActiveSelf()) hidden[i] = frame;
        if (!panelHidden && !panel->Object().ActiveSelf()) panelHidden = frame;
    }
    EXPECT_NEAR(patternStarts, 6, 1) << "0.1 s later";
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(hidden[i], 30) << "element " << i;
        EXPECT_LE(hidden[i], 31) << "element " << i;
    }
    // The third element moves as long as the others but from its own later start: about 6 + 30, so
    // it is gone near frame 36.
    EXPECT_GE(hidden[2] - patternStarts, 30);
    EXPECT_LE(hidden[2] - patternStarts, 32);
    EXPECT_NEAR(panelHidden, 120, 1) << "2 s after READY";
}

TEST_F(HomePanelTest, ButtonsClickFirstAndStartAsksForReady) {
    // Compared after each press: SOUND and HELP only click here and leave the setting as it was.
    const std::string sound = manager->GetData(GameDataKey::SETTING_SOUND);
    const struct {
        std::string name;
        std::vector<std::string> played;
        PlayState state;
        bool tipShown;
    } cases[] = {
        {"SOUND", {"sound:BTN_COMMON"}, PlayState::HOME, false},
        {"HELP", {"sound:BTN_COMMON"}, PlayState::HOME, false},
        {"", {"sound:BTN_COMMON"}, PlayState::HOME, false},
        {"TIP", {"sound:BTN_COMMON"}, PlayState::HOME, true},
        // Last: it moves the play on.
        {"START", {"sound:BTN_COMMON", "sound:OPENING"}, PlayState::READY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel->OnTouchButton(c.name);
        EXPECT_EQ(Played(), c.played);
        EXPECT_EQ(playScene->PlayState(), c.state);
        EXPECT_EQ(tipObj->ActiveSelf(), c.tipShown);
        EXPECT_EQ(tipPanel->Object().ActiveInHierarchy() && tipPanel->IsOpen(), c.tipShown);
        EXPECT_EQ(wiring.startBtnObj->ActiveSelf(), c.state == PlayState::HOME);
        EXPECT_EQ(manager->GetData(GameDataKey::SETTING_SOUND), sound);
        // Hidden again for the next case; left open by TIP, the popup would fail the check for
        // START.
        tipObj->SetActive(false);
    }
}

TEST_F(HomePanelTest, TipPopupClosesOnCloseAndHidesWithItsPanel) {
    panel->OnTouchButton("TIP");
    Steps(MOTION_FRAMES);
    // Neither name may close the popup. The wait is a frame longer than the motion, so a close
    // that had begun by mistake would have ended by then.
    for (const std::string name : {"", "OK"}) {
        tip->OnTouchButton(name);
        Steps(MOTION_FRAMES + 1);
        EXPECT_TRUE(tipObj->ActiveSelf()) << name;
    }
    Played();
    tip->OnTouchButton("CLOSE");
    EXPECT_EQ(Played(), std::vector<std::string>{"sound:BTN_COMMON"});
    Steps(MOTION_FRAMES);
    EXPECT_FALSE(tipPanel->Object().ActiveSelf());
    EXPECT_FALSE(tipObj->ActiveSelf());
}

}  // namespace
