// Play on a screen wider than the design one: the view, the floor and the ledges follow the
// wider render, and the bot, playing from what it sees, climbs as it does on the design screen.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/GameManager.h"
#include "content/SceneBuilders.h"
#include "gameplay/PlayScene.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/UiEventSystem.h"
#include "tests/app/TempDataDir.h"
#include "tests/support/NoContentServer.h"
#include "tools/bot/AutoplayBot.h"

namespace {

using CustomEnum::PlayState;

TEST(WideScreen, TheBotClimbsThirtyLinesOnAnEightHundredFiftyTwoWideRender) {
    TempDataDir dataDir;
    fc::test::NoContentServer noContent;
    // 1536 x 2048 renders 852 x 1136: the bodies walk 8.52 apart, beyond the lines' 6.63.
    fc::Screen::SetDeviceSize(1536, 2048);
    fc::Random::Seed(1);
    fc::Input::Get().Reset();
    int score = 0;
    bool gameOver = false;
    {
        fc::Engine engine;
        engine.RegisterScene("PlayScene", BuildPlayScene);
        engine.LoadSceneNow("PlayScene");
        const float rectX = GameManager::Instance()->ScreenRectX();
        ASSERT_NEAR(rectX, 8.52f, 1e-4f);
        const fc::GameObject* camera = engine.ActiveScene().FindRoot("PlayCamera");
        ASSERT_NE(camera, nullptr);
        EXPECT_FLOAT_EQ(camera->Position().x, rectX * 0.5f);

        AutoplayBot bot;
        for (int frame = 0; frame < 6000 && !gameOver; ++frame) {
            fc::Input::Get().BeginFrame();
            bot.Update(engine);
            fc::UiEventSystem::Process(engine, fc::Input::Get());
            fc::HttpClient::Shared().Poll();
            engine.Step(fc::Time::FIXED_FRAME);
            const PlayScene* scene = engine.FindObjectOfType<PlayScene>();
            score = scene->GetScore().GetValue();
            gameOver = scene->PlayState() == PlayState::GAMEOVER;
        }
    }
    fc::Input::Get().Reset();
    fc::Screen::SetDeviceSize(640, 1136);
    EXPECT_FALSE(gameOver) << "score " << score;
    EXPECT_GE(score, 30);
}

}  // namespace
