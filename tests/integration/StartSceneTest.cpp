// The whole start-up with the game's own scenes: start scene, logo screen, play scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BgmPlayer.h"
#include "app/FadeInOut.h"
#include "app/GameManager.h"
#include "content/GameScenes.h"
#include "content/GeneratedAssets.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/render/SpriteRenderer.h"
#include "tests/app/TempDataDir.h"

namespace {

// Collects every trace event in `events` while the game's real scenes run in an engine without a
// host, so the tests can check the order of what happened.
class StartSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        fc::Audio::Init(true);
        // Set before a scene is loaded, so the first events are caught too. The listener holds
        // `this`, which is why TearDown has to remove it before the members are destroyed.
        fc::Trace::SetListener([this](const nlohmann::json& e) { events.push_back(e); });
        // As the host does: a scene event whenever a scene becomes active.
        engine.SetSceneActivatedListener([](const std::string& name) { fc::Trace::Emit("scene", {{"name", name}}); });
        RegisterGameScenes(engine);
    }
    void TearDown() override { fc::Trace::SetListener(nullptr); }

    // Lists one field of all events of a kind, oldest first. Each such event must have the field,
    // and it must hold a string.
    std::vector<std::string> Values(const std::string& event, const char* field) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e["event"] == event) out.push_back(e[field]);
        return out;
    }

    TempDataDir dataDir;
    fc::Engine engine;
    std::vector<nlohmann::json> events;
};

TEST_F(StartSceneTest, StartGoesThroughTheLogoToThePlaySceneAndKeepsTheFrame) {
    ASSERT_TRUE(engine.LoadSceneNow("Start"));
    // 600 steps of 1/60 s are 10 s of game time, enough for both scene changes and the fades
    // around them.
    for (int i = 0; i < 600; ++i) engine.Step(fc::Time::FIXED_FRAME);

    // Comparing whole lists also catches a scene or state that is entered twice or out of order.
    EXPECT_EQ(Values("scene", "name"), (std::vector<std::string>{"Start", "LogoScene", "PlayScene"}));
    EXPECT_EQ(Values("gameState", "value"), (std::vector<std::string>{"INIT", "LOGO", "PLAY"}));
    GameManager* manager = GameManager::Instance();
    EXPECT_EQ(manager->GameState(), CustomEnum::GameState::PLAY);
    EXPECT_TRUE(engine.SurvivesLoads(&manager->Object()));
    EXPECT_EQ(engine.FindObjectOfType<GameManager>(), manager) << "one manager only";

    // The fader made it through both loads and stands clear over the play scene.
    auto* fader = engine.FindObjectOfType<FadeInOut>();
    ASSERT_NE(fader, nullptr);
    EXPECT_TRUE(engine.SurvivesLoads(&fader->Object()));
    EXPECT_FALSE(fader->IsFadeInOut());
    ASSERT_NE(fader->FadeSprite(), nullptr);
    // All four channels are zero, alpha included, so nothing of the fade is left over the picture.
    EXPECT_EQ(fader->FadeSprite()->Color(), (fc::Color{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(StartSceneTest, ThePlayersCarryTheGeneratedClipsInEnumerationOrder) {
    ASSERT_TRUE(engine.LoadSceneNow("Start"));
    auto* bgm = engine.FindObjectOfType<BgmPlayer>();
    ASSERT_NE(bgm, nullptr);
    // A tune is chosen by its enumeration value, so the clip at position i must bear the i-th
    // name; two swapped clips would play the wrong tune without any error.
    for (size_t i = 0; i < CustomEnum::BGM_NAMES.size(); ++i) {
        const std::string name = CustomEnum::BGM_NAMES[i];
        const std::string path = AssetPath("music/" + name + ".wav");
        if (!std::filesystem::exists(path)) continue;  // a build without generated assets is silent
        const auto index = static_cast<CustomEnum::BGM>(i);
        // Stops before the null clip would be used in the lines below.
        ASSERT_NE(bgm->GetClip(index), nullptr) << name;
        EXPECT_EQ(bgm->GetClip(index)->Name(), name);
        EXPECT_GT(bgm->GetClip(index)->Length(), 1.0f);
    }
}

}  // namespace
