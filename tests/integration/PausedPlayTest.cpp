// The pause popup over a real play: the clock stands still, no tap jumps, and CONTINUE lets the
// play go on only once the popup has closed.
#include <gtest/gtest.h>

#include <string>

#include "content/SceneBuilders.h"
#include "gameplay/PlayScene.h"
#include "gameplay/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiHitTest.h"
#include "tests/app/TempDataDir.h"

namespace {

using CustomEnum::PlayerState;
using CustomEnum::PlayState;

// Each test starts in a running play: the constructor loads the scene, presses START and steps on,
// so a test's first line can assert PLAY.
class PausedPlay : public ::testing::Test {
protected:
    PausedPlay() {
        fc::Random::Seed(1);
        fc::Input::Get().Reset();
        m_engine.RegisterScene("PlayScene", BuildPlayScene);
        m_engine.LoadSceneNow("PlayScene");
        Steps(5);
        Press("START");
        Steps(40);
        m_scene = m_engine.FindObjectOfType<PlayScene>();
    }
    // The input object is shared by the whole process, so it is reset here as well as in the
    // constructor, to keep a tap from leaking into the next test.
    ~PausedPlay() override { fc::Input::Get().Reset(); }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            fc::Input::Get().BeginFrame();
            fc::UiEventSystem::Process(m_engine, fc::Input::Get());
            m_engine.Step(fc::Time::FIXED_FRAME);
        }
    }
    // The assertion returns from this helper only, so after a missing button the calling test
    // still runs on.
    void Press(const std::string& name) {
        fc::Button* b = fc::UiHitTest::FindButtonByName(m_engine, name);
        ASSERT_NE(b, nullptr) << name;
        Tap(*fc::UiHitTest::ScreenCenter(b->Object()));
    }
    // The tap goes in after BeginFrame and before the interface step, so buttons and play both see
    // it within this one frame.
    void Tap(fc::Vec2 at) {
        fc::Input::Get().BeginFrame();
        fc::Input::Get().InjectTap(at);
        fc::UiEventSystem::Process(m_engine, fc::Input::Get());
        m_engine.Step(fc::Time::FIXED_FRAME);
    }
    float TimeScale() { return m_engine.GetTime().timeScale; }

    // Declared before the engine, so the folder exists first and is removed only after the engine
    // is destroyed.
    TempDataDir m_data;
    fc::Engine m_engine;
    PlayScene* m_scene = nullptr;
};

TEST_F(PausedPlay, NoTapJumpsWhilePausedAndTheClockRunsOnceThePopupHasClosed) {
    ASSERT_EQ(m_scene->PlayState(), PlayState::PLAY);
    Press("PAUSE");
    EXPECT_EQ(TimeScale(), 0.0f);
    Steps(30);
    // A Space tap (off the screen) and a finger on the field both land on a paused play.
    Tap(fc::Input::SPACE_TAP_POSITION);
    Tap({320.0f, 1000.0f});
    Steps(2);
    EXPECT_EQ(m_scene->m_player->PlayerState(), PlayerState::WALK);

    Press("CONTINUE");
    Steps(5);
    // Press ran one frame itself, so this is 6 frames after CONTINUE; the clock must run again by
    // frame 26.
    EXPECT_EQ(TimeScale(), 0.0f) << "still closing";
    Steps(20);
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_EQ(m_scene->PlayState(), PlayState::PLAY);
    // The same tap that did nothing while paused now jumps, which shows that the pause was what
    // held it back.
    Tap(fc::Input::SPACE_TAP_POSITION);
    EXPECT_EQ(m_scene->m_player->PlayerState(), PlayerState::JUMP);
}

}  // namespace
