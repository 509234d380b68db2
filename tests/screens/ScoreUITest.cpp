#include "screens/ScoreUI.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/PlayPanel.h"
#include "tests/screens/ScreenFixture.h"

namespace {

using CustomEnum::GameDataKey;
using CustomEnum::PlayState;

class ScoreUITest : public ScreenFixture {
protected:
    // As the play scene builds it: both behaviours on the panel's object, wired before the
    // load activates it, and a fresh controller for each play. Returns in the first frame of
    // the play, the one that shows the panel.
    void StartPlay() {
        fc::GameObject* o = engine.CreateObject("PlayPanel");
        o->SetActive(false);
        panel = o->AddComponent<PlayPanel>();
        auto* scoreUi = o->AddComponent<ScoreUI>();
        panel->SetScoreUI(scoreUi);
        best = AddText(*o, "Best");
        score = AddText(*o, "Score");
        items = AddText(*o, "IcePommet");
        scoreUi->Wire({best, score, items});
        o->SetActive(true);

        if (scene) scene->Object().SetActive(false);
        scene = scene ? engine.CreateObject("PlayScene")->AddComponent<PlayScene>() : playScene;
        PlayScene::Wiring w;
        w.playPanel = panel;
        scene->Wire(w);
        engine.Step(FRAME);  // HOME
        scene->SetPlayState(PlayState::READY);
        StepsUntil([&] { return scene->PlayState() == PlayState::PLAY; }, 60);
    }
    void NewPlay() {
        StartPlay();
        engine.Step(FRAME);
    }

    PlayScene* scene = nullptr;
    PlayPanel* panel = nullptr;
    fc::Text* best = nullptr;
    fc::Text* score = nullptr;
    fc::Text* items = nullptr;
};

TEST_F(ScoreUITest, APlayStartsWithTheSavedBestTextAndZeros) {
    // "007" has to come out as "BEST 007", so the stored text is shown as it is and not turned
    // into a number first.
    for (const std::string stored : {"42", "007", ""}) {
        SCOPED_TRACE(stored);
        manager->SetData(GameDataKey::BEST_SCORE, stored);
        NewPlay();
        ASSERT_TRUE(panel->Object().ActiveSelf());
        EXPECT_EQ(best->GetText(), "BEST " + stored);
        EXPECT_EQ(score->GetText(), "0");
        EXPECT_EQ(items->GetText(), "0");
    }
}

// The frame that shows the panel draws it: its texts must be there already.
TEST_F(ScoreUITest, TheFirstFrameOfThePlayShowsTheTexts) {
    manager->SetData(GameDataKey::BEST_SCORE, "42");
    StartPlay();
    ASSERT_TRUE(panel->Object().ActiveInHierarchy());
    EXPECT_EQ(best->GetText(), "BEST 42");
    EXPECT_EQ(score->GetText(), "0");
    EXPECT_EQ(items->GetText(), "0");
}

TEST_F(ScoreUITest, ANewBestDuringThePlayLeavesTheBestText) {
    manager->SetData(GameDataKey::BEST_SCORE, "42");
    NewPlay();
    scene->SetScore(50);
    scene->PlusIcePommet();
    ASSERT_TRUE(scene->SaveBestScore());
    Steps(10);
    EXPECT_EQ(manager->GetData(GameDataKey::BEST_SCORE), "50");
    EXPECT_EQ(score->GetText(), "50");
    EXPECT_EQ(items->GetText(), "1");
    EXPECT_EQ(best->GetText(), "BEST 42");
}

}  // namespace
