/*
 * Drives Logo inside a stepped engine. One test follows EndFrame through its delay to a single
 * scene change, and the other checks that SetPommetZ changes sibling order under the canvas.
 */
#include "app/Logo.h"

#include <gtest/gtest.h>

#include "platform/ui/RectTransform.h"
#include "tests/app/AppFrameFixture.h"

namespace {

using CustomEnum::GameState;

class LogoTest : public AppFrameFixture {};

TEST_F(LogoTest, EndFrameAsksForPlayOnceAfterOneSecondOfGameTime) {
    engine.RegisterScene("PlayScene", [this](fc::Scene&) { ++builds["PlayScene"]; });
    ASSERT_EQ(manager->GameState(), GameState::LOGO);
    auto* logo = engine.CreateObject("Logo")->AddComponent<Logo>();
    engine.GetTime().timeScale = 0.5f;  // one game second is two real ones

    logo->EndFrame();
    // With time at half speed, one game second takes about 120 steps at 60 a second, so step 118
    // is still early and step 122 is past it.
    Steps(118);
    EXPECT_EQ(manager->GameState(), GameState::LOGO);
    Steps(4);
    EXPECT_EQ(manager->GameState(), GameState::PLAY);
    EXPECT_TRUE(fader->IsFadeInOut());

    // Time enough for the fade to finish and for a second request to show up in the counts.
    Steps(240);
    EXPECT_EQ(builds["PlayScene"], 1);
    ASSERT_EQ(EventsOf("gameState").size(), 1u);
    EXPECT_EQ(EventsOf("gameState")[0]["value"], "PLAY");
}

TEST_F(LogoTest, SetPommetZDrawsTheCharacterOverItsSiblings) {
    fc::GameObject* canvas = engine.CreateObject("Canvas");
    fc::GameObject* pommet = engine.CreateObject("LogoPommet", canvas);
    engine.CreateObject("LogoName", canvas);
    engine.CreateObject("Sparkle", canvas);
    auto* logo = canvas->AddComponent<Logo>();
    logo->SetLogoPommetTr(pommet->AddComponent<fc::RectTransform>());

    logo->SetPommetZ();
    // Later siblings draw on top, so index 2 of three children is the front.
    EXPECT_EQ(pommet->SiblingIndex(), 2u);
    EXPECT_EQ(canvas->Child(0)->Name(), "LogoName");
}

}  // namespace
