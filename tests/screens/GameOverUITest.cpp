/*
 * Checks the game over screen from two sides: what a call to ShowGameOverUI() puts on the screen
 * and plays, and what a press of its buttons sets off. SetUp builds the objects by hand, hands
 * them over through Wire() and lets one frame pass; the fixture keeps a copy of the wiring, so the
 * tests look at the same objects the screen changes. Sounds are read from Played() and scene loads
 * from `activated`.
 */
#include "screens/GameOverUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screens/ScreenFixture.h"

namespace {

using CustomEnum::GameDataKey;

class GameOverUITest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // Active at load, as in the scene: it hides itself before its first frame.
        fc::GameObject* o = engine.CreateObject("GameOverUI");
        ui = o->AddComponent<GameOverUI>();
        GameOverUI::Wiring w;
        w.titleObj = {engine.CreateObject("TitleGameOver", o),
                      engine.CreateObject("TitleNewBest", o)};
        w.bestText = AddText(*o, "Best");
        w.scoreText = AddText(*o, "Score");
        w.rankText = AddText(*o, "Rank");
        w.gameOverObj = engine.CreateObject("Panel", o);
        w.gameOverObj->SetActive(false);
        ui->Wire(w);
        wiring = w;
        engine.Step(FRAME);
        // Empties the record, so sounds from loading do not count in a test.
        Played();
    }

    GameOverUI* ui = nullptr;
    GameOverUI::Wiring wiring;
};

TEST_F(GameOverUITest, ShowsTheResultWithItsTitleSoundsAndTexts) {
    EXPECT_FALSE(ui->Object().ActiveSelf());
    const struct {
        const char* what;
        std::string stored;
        std::string score;
        bool isBest;
        std::vector<std::string> played;
    } cases[] = {
        {"a new best",
         "12",
         "12",
         true,
         {"bgm:GAMEOVER", "sound:RESULT_BEST_SCORE_LOOP loop", "sound:RESULT_BEST_SCORE"}},
        {"a plain score", "12", "5", false, {"bgm:GAMEOVER", "sound:RESULT_GAMEOVER"}},
        // Shown as given; the best text is the saved text as stored.
        {"a score text that is no number",
         "0012",
         "abc",
         false,
         {"bgm:GAMEOVER", "sound:RESULT_GAMEOVER"}},
    };
    const fc::Color grey{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the screen hidden and the two titles set the wrong way round, so
        // the checks below can pass only through what ShowGameOverUI() does. For a new best, title
        // 0 begins shown and must end hidden, title 1 the reverse.
        ui->Object().SetActive(false);
        wiring.gameOverObj->SetActive(false);
        wiring.titleObj[0]->SetActive(c.isBest);
        wiring.titleObj[1]->SetActive(!c.isBest);
        // The best text comes from the saved value and not from the call: with 12 stored and a
        // score of 5 it reads BEST 12.
        manager->SetData(GameDataKey::BEST_SCORE, c.stored);

        ui->ShowGameOverUI(c.score, c.isBest);
        EXPECT_TRUE(ui->Object().ActiveSelf());
        EXPECT_TRUE(wiring.gameOverObj->ActiveSelf());
        EXPECT_EQ(wiring.titleObj[0]->ActiveSelf(), !c.isBest);
        EXPECT_EQ(wiring.titleObj[1]->ActiveSelf(), c.isBest);
        EXPECT_EQ(Played(), c.played);
        EXPECT_EQ(wiring.bestText->GetText(), "BEST " + c.stored);
        EXPECT_EQ(wiring.scoreText->GetText(), c.score);
        // No standing while the game services are not signed in.
        EXPECT_EQ(wiring.rankText->GetText(), "TOP ??.??%");
        const fc::Color color = wiring.rankText->Color();
        EXPECT_NEAR(color.r, grey.r, 1e-6f);
        EXPECT_NEAR(color.g, grey.g, 1e-6f);
        EXPECT_NEAR(color.b, grey.b, 1e-6f);
        EXPECT_EQ(color.a, 1.0f);
    }
}

TEST_F(GameOverUITest, EveryPressClicksAndOnlyRestartReloadsThePlay) {
    ui->ShowGameOverUI("3", false);
    const struct {
        std::string name;
        bool reloads;
    } cases[] = {
        {"", false}, {"PLAY", false}, {"restart", false}, {"RESTART", true}};  // last: it leaves
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Played();
        ui->OnTouchButton(c.name);
        EXPECT_EQ(Played(), std::vector<std::string>{"sound:BTN_COMMON"});
        // For a press that loads nothing this runs the full 120 frames, which proves the absence;
        // for RESTART it stops once the scene is activated.
        StepsUntil([&] { return !activated.empty(); }, 120);
        EXPECT_EQ(activated,
                  c.reloads ? std::vector<std::string>{"PlayScene"} : std::vector<std::string>{});
    }
}

}  // namespace
