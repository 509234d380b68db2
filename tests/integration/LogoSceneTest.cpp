// The logo scene's content: its animation raises the lark over the name partway and, at its
// end, leads to the play scene one second later.
#include <gtest/gtest.h>

#include "content/SceneBuilders.h"
#include "tests/app/AppFrameFixture.h"

namespace {

using CustomEnum::GameState;

class LogoSceneTest : public AppFrameFixture {};

TEST_F(LogoSceneTest, TheLarkComesToTheFrontPartwayAndThePlaySceneFollowsTheAnimation) {
    engine.RegisterScene("LogoScene", BuildLogoScene);
    engine.RegisterScene("PlayScene", [this](fc::Scene&) { ++builds["PlayScene"]; });
    manager->ChangeScene("LogoScene");
    StepsUntil([&] { return !activated.empty(); }, 60);
    ASSERT_EQ(activated, std::vector<std::string>{"LogoScene"});

    fc::GameObject* canvas = engine.ActiveScene().FindRoot("LogoCanvas");
    ASSERT_NE(canvas, nullptr);
    fc::GameObject* lark = canvas->FindChild("LogoPommet");
    ASSERT_NE(lark, nullptr);
    const size_t last = canvas->ChildCount() - 1;

    int framesToFront = 0;
    int framesToPlay = 0;
    for (int f = 1; f <= 300 && framesToPlay == 0; ++f) {
        engine.Step(FRAME);
        if (framesToFront == 0 && lark->SiblingIndex() == last) framesToFront = f;
        if (manager->GameState() == GameState::PLAY) framesToPlay = f;
    }
    // 0.8 s in the lark lands; the animation ends at 2.6 s and PLAY follows one second later.
    EXPECT_NEAR(framesToFront, 48, 2);
    EXPECT_NEAR(framesToPlay, 216, 3);

    Steps(120);
    EXPECT_EQ(builds["PlayScene"], 1);
    EXPECT_EQ(activated.back(), "PlayScene");
}

}  // namespace
