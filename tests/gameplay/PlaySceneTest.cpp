/*
 * Runs a play scene on a real engine, one fixed frame at a time, and checks how it moves through
 * home, ready, play and game over. The fixture builds the manager, the sound players and the wired
 * scene, but leaves the scene's first frame to the test, which usually steps once to reach home.
 * Tests then write a state, a score or an item, step for a known number of frames, and read the
 * panels, the texts and the log of trace events. That log is shared and grows from the constructor
 * on, so a test empties it before the action whose events it compares.
 */
#include "gameplay/PlayScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BgmPlayer.h"
#include "app/GameManager.h"
#include "app/SoundPlayer.h"
#include "gameplay/BlockLine.h"
#include "gameplay/BlockLineMaker.h"
#include "gameplay/PlayCamera.h"
#include "gameplay/Player.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/text/TextResource.h"
#include "screens/GameBannerPopup.h"
#include "screens/GameOverUI.h"
#include "screens/HomePanel.h"
#include "screens/PlayPanel.h"
#include "screens/ScoreUI.h"
#include "platform/ui/Text.h"
#include "services/AlertManager.h"
#include "tests/app/SilentClip.h"
#include "tests/app/TempDataDir.h"

namespace {

using CustomEnum::GameDataKey;
using CustomEnum::PlayerState;
using CustomEnum::PlayState;

// Delays are counted in these frames: half a second is about 30 steps and one second about 60.
constexpr float FRAME = fc::Time::FIXED_FRAME;

// A play scene without pictures: the controller, the screens' stand-ins, the character without
// bodies, the camera and a generator whose lines have no blocks.
class PlaySceneTest : public ::testing::Test {
protected:
    // The order matters here. The content root and the trace listener are in place before the
    // first objects exist, and the manager with its players takes one step before the play scene
    // is created. The scene itself is only wired, not stepped, so a test can still act on it
    // before its first frame.
    PlaySceneTest() {
        fc::SetContentRoot(m_data.Path());  // no language document
        fc::Trace::SetListener([this](const nlohmann::json& e) { m_events.push_back(e); });
        fc::Audio::Init(true);
        fc::GameObject* manager = m_engine.CreateObject("GameManager");
        m_gm = manager->AddComponent<GameManager>();
        fc::GameObject* bgm = m_engine.CreateObject("BgmPlayer", manager);
        m_bgm = bgm->AddComponent<BgmPlayer>();
        m_bgm->SetAudioSource(bgm->AddComponent<fc::AudioSource>());
        // The lengths set the timing of the tests: the one-second opening tune ends about 60
        // frames after it starts, and the four-second main tune is still playing when a test has
        // just started it.
        m_bgm->SetClips({SilentClip(m_data.Path(), "main", 4.0f),
                         SilentClip(m_data.Path(), "opening", 1.0f),
                         SilentClip(m_data.Path(), "gameover", 1.0f)});
        fc::GameObject* sound = m_engine.CreateObject("SoundPlayer", manager);
        m_sound = sound->AddComponent<SoundPlayer>();
        m_sound->SetAudioSource(sound->AddComponent<fc::AudioSource>());
        std::vector<std::shared_ptr<fc::AudioClip>> sounds;
        for (const char* name : CustomEnum::SOUND_NAMES)
            sounds.push_back(SilentClip(m_data.Path(), name, 2.0f));
        m_sound->SetClips(sounds);
        m_gm->SetPlayers(nullptr, m_sound, m_bgm);
        m_engine.Step(FRAME);  // start-up: texts, saved data (the logo fade has no fader here)

        m_scene = m_engine.CreateObject("PlayScene")->AddComponent<PlayScene>();
        PlayScene::Wiring w;
        w.player = m_engine.CreateObject("Player")->AddComponent<Player>();
        w.homePanel = m_engine.CreateObject("HomePanel")->AddComponent<HomePanel>();
        w.playPanel = Hidden("PlayPanel")->AddComponent<PlayPanel>();
        auto* scoreUi = w.playPanel->Object().AddComponent<ScoreUI>();
        m_scoreText = TextUnder(w.playPanel->Object(), "Score");
        m_itemText = TextUnder(w.playPanel->Object(), "IcePommet");
        scoreUi->Wire({nullptr, m_scoreText, m_itemText});
        w.playPanel->SetScoreUI(scoreUi);
        w.gameOverUI = NewGameOverUI();
        w.playCamera = m_engine.CreateObject("PlayCamera")->AddComponent<PlayCamera>();
        w.loadingUIObj = m_engine.CreateObject("Loading");
        w.gameBannerPopup =
            m_engine.CreateObject("GameBannerPopup")->AddComponent<GameBannerPopup>();
        w.blockLineMaker = m_engine.CreateObject("BlockLineMaker")->AddComponent<BlockLineMaker>();
        BlockLineMaker::Wiring lines;
        lines.blockLinePf = [](fc::GameObject& o) { o.AddComponent<BlockLine>(); };
        w.blockLineMaker->Wire(lines);
        m_scene->Wire(w);
        // Kept so that tests can reach the wired parts, and so that a later scene can be wired to
        // the same parts with only some replaced.
        m_w = w;
    }
    ~PlaySceneTest() override {
        // The listener holds a pointer to this fixture and the engine is destroyed only after this
        // body, so the listener goes first; otherwise events sent during teardown would still
        // reach it. Input and the content root are global and would carry over into the next test.
        fc::Trace::SetListener(nullptr);
        fc::Input::Get().Reset();
        fc::SetContentRoot("");
    }

    fc::Text* TextUnder(fc::GameObject& parent, const char* name) {
        return m_engine.CreateObject(name, &parent)->AddComponent<fc::Text>();
    }
    // A result screen with its score text and its two titles.
    GameOverUI* NewGameOverUI() {
        // Active at first, as in the scene: it hides itself before its first frame.
        auto* ui = m_engine.CreateObject("GameOverUI")->AddComponent<GameOverUI>();
        GameOverUI::Wiring w;
        m_resultText = TextUnder(ui->Object(), "Score");
        w.scoreText = m_resultText;
        w.titleObj = {m_engine.CreateObject("Title0", &ui->Object()),
                      m_engine.CreateObject("Title1", &ui->Object())};
        ui->Wire(w);
        m_titles = w.titleObj;
        return ui;
    }
    fc::GameObject* Hidden(const char* name) {
        fc::GameObject* o = m_engine.CreateObject(name);
        o->SetActive(false);
        return o;
    }
    // The trace events of the given kinds since the last call, as "event:value".
    std::vector<std::string> Events(const std::vector<std::string>& kinds) {
        // An event with a value is written as JSON, so a text value keeps its quotes, as in
        // playState:"HOME". One without a value falls back to its name, which has none, as in
        // bgm:MAIN.
        std::vector<std::string> out;
        for (const auto& e : m_events) {
            const std::string name = e["event"];
            for (const auto& k : kinds)
                if (name == k)
                    out.push_back(
                        name + ":" +
                        (e.contains("value") ? e["value"].dump() : e.value("name", std::string())));
        }
        // Events of other kinds are dropped too, not kept for a later call. A call with no kinds
        // therefore returns nothing and just empties the log.
        m_events.clear();
        return out;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) m_engine.Step(FRAME);
    }
    void PressBack() {
        fc::Input::Get().InjectBack();
        m_engine.Step(FRAME);
        // Ends the press, so that a later step does not read the same key again.
        fc::Input::Get().BeginFrame();
    }

    // Members are destroyed in reverse order: the engine goes before the event log and before the
    // directory that holds its saved data and clips.
    TempDataDir m_data;
    std::vector<nlohmann::json> m_events;
    fc::Engine m_engine;
    GameManager* m_gm = nullptr;
    BgmPlayer* m_bgm = nullptr;
    SoundPlayer* m_sound = nullptr;
    PlayScene* m_scene = nullptr;
    PlayScene::Wiring m_w;
    fc::Text* m_scoreText = nullptr;
    fc::Text* m_itemText = nullptr;
    fc::Text* m_resultText = nullptr;
    std::vector<fc::GameObject*> m_titles;
};

TEST_F(PlaySceneTest, EntersHomeBeforeItsFirstFrameAndResetsThePlay) {
    // Values other than zero are written before the first frame, so that the zeros checked below
    // show a reset and not just the starting values.
    m_scene->SetScore(7);
    m_scene->PlusIcePommet();
    m_events.clear();
    ASSERT_EQ(m_scene->PlayState(), PlayState::NONE);

    m_engine.Step(FRAME);
    EXPECT_EQ(m_scene->PlayState(), PlayState::HOME);
    // The whole list is compared, so the order counts and an extra event of these four kinds fails
    // as well.
    EXPECT_EQ(Events({"playState", "playerState", "bgm", "sound"}),
              (std::vector<std::string>{"playState:\"HOME\"", "bgm:OPENING", "playerState:\"INIT\"",
                                        "playerState:\"WALK\"", "sound:WALK"}));
    EXPECT_FALSE(m_w.loadingUIObj->ActiveSelf());
    EXPECT_EQ(m_scene->GetScore().GetValue(), 0);
    EXPECT_EQ(m_scene->GetIcePommet().GetValue(), 0);

    // The main tune follows when the one-second opening tune ends.
    Steps(58);
    // With the entering frame this makes 59 frames, just short of the opening tune's 60. Three
    // more steps pass its end with a little room for rounding.
    EXPECT_TRUE(Events({"bgm"}).empty());
    Steps(3);
    EXPECT_EQ(Events({"bgm"}), std::vector<std::string>{"bgm:MAIN"});
}

TEST_F(PlaySceneTest, ReadyStartsThePlayHalfASecondLater) {
    m_engine.Step(FRAME);
    m_scene->SetPlayState(PlayState::READY);
    EXPECT_TRUE(m_w.homePanel->IsInvoking(&HomePanel::InvokeActiveFalse));  // moving away
    EXPECT_TRUE(m_scene->IsInvoking(&PlayScene::InvokePlayStart));

    int frames = 0;
    // The limit of 120 frames ends the loop if the play never starts, so the test fails instead of
    // hanging.
    while (m_scene->PlayState() == PlayState::READY && frames < 120) {
        m_engine.Step(FRAME);
        ++frames;
    }
    EXPECT_NEAR(frames, 30, 1);
    EXPECT_EQ(m_scene->PlayState(), PlayState::PLAY);
    EXPECT_TRUE(m_w.playPanel->Object().ActiveSelf());
}

TEST_F(PlaySceneTest, WritingTheCurrentStateAgainRepeatsNothing) {
    m_engine.Step(FRAME);
    // The states build on each other in one scene. Each is written twice: the first write may
    // change things, the second must not.
    for (PlayState s : {PlayState::HOME, PlayState::READY, PlayState::PLAY, PlayState::GAMEOVER}) {
        SCOPED_TRACE(CustomEnum::ToString(s));
        m_scene->SetPlayState(s);
        // Both panels are set by hand after the first write, whatever the state did to them. A
        // second write that ran the state's work again could then show up as a changed panel, a
        // new event or a higher game over count.
        m_w.playPanel->Object().SetActive(false);
        m_w.homePanel->Object().SetActive(true);
        const int gameOvers = m_gm->GameOverCount();
        Events({});
        m_scene->SetPlayState(s);
        // The message after the check is built only when the check fails, so front() is not called
        // on an empty log.
        EXPECT_TRUE(m_events.empty()) << m_events.front().dump();
        EXPECT_FALSE(m_w.playPanel->Object().ActiveSelf());
        EXPECT_TRUE(m_w.homePanel->Object().ActiveSelf());
        EXPECT_EQ(m_gm->GameOverCount(), gameOvers);
    }
}

TEST_F(PlaySceneTest, FifthIceItemSwitchesLinesToIceAndStartsTheCountAgain) {
    m_engine.Step(FRAME);
    const std::vector<BlockLine*>& lines = m_w.blockLineMaker->BlockLines();
    ASSERT_EQ(lines.size(), 10u);
    for (int i = 1; i <= 4; ++i) m_scene->PlusIcePommet();
    EXPECT_EQ(m_itemText->GetText(), "4");
    EXPECT_FALSE(lines[0]->IsSetIcePommetMode());

    // The fifth item brings the count back to 0 instead of showing 5, and turns just the first
    // five of the ten lines to ice. The sixth item then counts as 1.
    m_scene->PlusIcePommet();
    EXPECT_EQ(m_itemText->GetText(), "0");
    EXPECT_EQ(m_scene->GetIcePommet().GetValue(), 0);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i]->IsSetIcePommetMode(), i < 5) << "line " << i + 1;

    m_scene->PlusIcePommet();
    EXPECT_EQ(m_itemText->GetText(), "1");
    EXPECT_EQ(Events({"icePommet"}).back(), "icePommet:1");
}

TEST_F(PlaySceneTest, BestScoreIsStoredOnlyWhenBeaten) {
    m_engine.Step(FRAME);
    // A tie does not count: with "5" stored, a score of 5 leaves it alone, while 6 is reported as
    // best and stored as "6". Stored text that is not a number, such as "abc", is beaten by a
    // score of 1.
    const struct {
        std::string stored;
        int score;
        bool isBest;
        std::string after;
    } cases[] = {
        {"5", 5, false, "5"}, {"5", 6, true, "6"},   {"5", 4, false, "5"},
        {"", 1, true, "1"},   {"abc", 1, true, "1"}, {"0", 0, false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored + " vs " + std::to_string(c.score));
        m_gm->SetData(GameDataKey::BEST_SCORE, c.stored);
        m_scene->SetScore(c.score);
        EXPECT_EQ(m_scene->SaveBestScore(), c.isBest);
        EXPECT_EQ(m_gm->GetData(GameDataKey::BEST_SCORE), c.after);
    }
    EXPECT_EQ(m_scoreText->GetText(), "0");
}

TEST_F(PlaySceneTest, GameOverEndsThePlayAndShowsTheScreenASecondLater) {
    // The ad count goes from 3 to 4, but from 4 back to 0, so it starts again on every fifth game
    // over.
    const struct {
        int adCountBefore;
        int adCountAfter;
    } cases[] = {{3, 4}, {4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adCountBefore);
        // Every play is a fresh controller.
        PlayScene* scene = m_engine.CreateObject("PlayScene")->AddComponent<PlayScene>();
        // The result screen is made anew as well, because it hides itself only before its first
        // frame. The call also points m_resultText and m_titles at the new screen, which the
        // checks below read.
        m_w.gameOverUI = NewGameOverUI();
        scene->Wire(m_w);
        // The previous scene is switched off before the step, so that only the new one runs and
        // becomes the instance.
        m_scene->Object().SetActive(false);
        m_scene = scene;
        m_engine.Step(FRAME);
        ASSERT_EQ(PlayScene::Instance(), scene);

        m_gm->SetData(GameDataKey::BEST_SCORE, "12");
        m_gm->SetAdCount(c.adCountBefore);
        scene->SetPlayState(PlayState::PLAY);
        scene->SetScore(12);
        const int gameOvers = m_gm->GameOverCount();
        // A tune has to be playing here, or the later check that the music has stopped would prove
        // nothing.
        m_gm->PlayBGM(CustomEnum::BGM::MAIN, true, 0.0f);
        Events({});
        scene->SetPlayState(PlayState::GAMEOVER);
        EXPECT_EQ(Events({"playState", "playerState", "bgm", "sound"}),
                  (std::vector<std::string>{"playState:\"GAMEOVER\"", "sound:CRUSH",
                                            "playerState:\"GAMEOVER\""}));
        EXPECT_FALSE(m_bgm->GetAudioSource()->IsPlaying());
        EXPECT_EQ(m_gm->GameOverCount(), gameOvers + 1);
        EXPECT_EQ(m_w.player->PlayerState(), PlayerState::GAMEOVER);
        EXPECT_FALSE(m_w.playPanel->Object().ActiveSelf());

        // 58 frames are just under the second, so neither the screen nor the ad count may have
        // changed yet. After 61 frames both have: the count moves with the screen, not with the
        // change of state.
        Steps(58);
        EXPECT_FALSE(m_w.gameOverUI->Object().ActiveSelf());
        EXPECT_EQ(m_gm->AdCount(), c.adCountBefore);
        Steps(3);
        EXPECT_EQ(m_gm->AdCount(), c.adCountAfter);
        EXPECT_TRUE(m_w.gameOverUI->Object().ActiveSelf());
        EXPECT_EQ(m_resultText->GetText(), "12");
        // Equal is not better: the plain title.
        EXPECT_TRUE(m_titles[0]->ActiveSelf());
        EXPECT_FALSE(m_titles[1]->ActiveSelf());
        EXPECT_EQ(m_gm->GetData(GameDataKey::BEST_SCORE), "12");
    }
}

TEST_F(PlaySceneTest, CameraMoveRecyclesLinesOnlyAboveOneAndAHalfViews) {
    m_engine.Step(FRAME);
    // The mark as an exact float. The first case stands on it and must not recycle; the second
    // uses the next larger float, the smallest step above it, and must. A rounded value such as
    // 8.52f could land on the other side.
    const float atThreshold = 8.5199995f;
    const struct {
        const char* what;
        float cameraY;
        float targetY;
        bool recycled;
    } cases[] = {
        {"at the mark", atThreshold, 5.0f, false},
        {"just above it", std::nextafter(atThreshold, 100.0f), 5.0f, true},
        {"refused move", 20.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int lastLine = m_w.blockLineMaker->BlockLineIndex();
        const int lowest = m_w.blockLineMaker->BlockLines().front()->LineIndex();
        // The lowest live line stays below the view's lower edge in every case.
        m_w.playCamera->Object().SetPosition(
            {0.0f, c.cameraY + 2.01f * static_cast<float>(lowest - 1), 0.0f});
        m_scene->CameraMove(c.targetY + 2.01f * static_cast<float>(lowest - 1));
        // Both ends are checked: recycling has to add a line at the top and also drop the lowest
        // one, and without it neither index may rise.
        EXPECT_EQ(m_w.blockLineMaker->BlockLineIndex() > lastLine, c.recycled);
        EXPECT_EQ(m_w.blockLineMaker->BlockLines().front()->LineIndex() > lowest, c.recycled);
    }
}

TEST_F(PlaySceneTest, BackKeyAsksToLeaveOnlyOnTheHomeScreen) {
    m_engine.Step(FRAME);
    // The dialog is asked of the alert manager, which exists only once something asks.
    const auto asked = [this] { return m_engine.FindObjectOfType<AlertManager>() != nullptr; };
    // Home has to come last. Once the alert manager exists it would still be found afterwards, so
    // the states that must not ask are tried while there is none.
    for (PlayState s : {PlayState::READY, PlayState::PLAY, PlayState::GAMEOVER}) {
        SCOPED_TRACE(CustomEnum::ToString(s));
        m_scene->SetPlayState(s);
        PressBack();
        EXPECT_FALSE(asked());
    }
    m_scene->SetPlayState(PlayState::HOME);
    // A step at home without the key shows that returning there does not open the dialog by
    // itself, and that no earlier press is left over.
    m_engine.Step(FRAME);
    EXPECT_FALSE(asked());
    PressBack();
    EXPECT_TRUE(asked());
}

}  // namespace
