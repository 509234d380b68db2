/*
 * Checks the object that ties the game together: it chooses the render resolution, parses colours,
 * and passes scene changes, music, sounds, texts and saved data on to its helpers. The resolution
 * and colour tests need no scene. The others use a fixture that can build a start scene with real
 * players and a fader, advances the engine in fixed frames, and watches the trace events and scene
 * activations that follow. The fixture's constructor sets process-wide state such as the content
 * root and trace listener, and its destructor clears it.
 */
#include "app/GameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <nlohmann/json.hpp>

#include "app/BgmPlayer.h"
#include "app/EncryptPlayerPrefs.h"
#include "app/FadeInOut.h"
#include "app/SoundPlayer.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/core/Trace.h"
#include "platform/host/PhoneHost.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/text/TextResource.h"
#include "tests/app/SilentClip.h"
#include "tests/app/TempDataDir.h"

namespace {

namespace fs = std::filesystem;
using CustomEnum::GameDataKey;
using CustomEnum::GameState;

constexpr float FRAME = fc::Time::FIXED_FRAME;

// Restores the device screen the host would have set.
class DeviceScreen final {
public:
    DeviceScreen(int w, int h) { fc::Screen::SetDeviceSize(w, h); }
    // Sets a fixed size, not the one found at construction, so an inner object would not restore
    // the size of an outer one. Being a destructor, it also runs when an assertion leaves the test
    // early.
    ~DeviceScreen() { fc::Screen::SetDeviceSize(640, 1136); }
};

TEST(GameManagerResolution, FollowsTheScreensAspectWithinTheDesignBounds) {
    // The width starts at 640 and the height follows the aspect, cut to a whole number: 720x1280
    // gives 640 * 1280 / 720 = 1137.8, so 1137. If that height is below 1136, the height becomes
    // 1136 and the width follows: 640x960 gives 757. If that width would exceed 1136, the first
    // result stands: 1920x1080 stays 640x360. The last column is about a hundredth of the width.
    const struct {
        int w, h;
        int width, height;
        float rectX;
    } cases[] = {
        {640, 1136, 640, 1136, 6.3999996f},    {720, 1280, 640, 1137, 6.3999996f},
        {1080, 1920, 640, 1137, 6.3999996f},   {750, 1334, 640, 1138, 6.3999996f},
        {1440, 2960, 640, 1315, 6.3999996f},   {640, 960, 757, 1136, 7.5699997f},
        {1536, 2048, 852, 1136, 8.5199995f},   {1920, 1080, 640, 360, 6.3999996f},
        {1136, 1136, 1136, 1136, 11.3599997f},  // the widest width still kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        DeviceScreen screen(c.w, c.h);
        // Starts from another rate, so the 60 checked below must come from SetResolution.
        fc::Screen::SetTargetFrameRate(30);
        GameManager gm;
        gm.SetResolution();
        EXPECT_EQ(fc::Screen::RenderWidth(), c.width);
        EXPECT_EQ(fc::Screen::RenderHeight(), c.height);
        EXPECT_EQ(gm.CurrentScreenWidth(), c.width);
        EXPECT_EQ(gm.ScreenRectX(), c.rectX);  // exact: the player spaces its copies by it
        EXPECT_EQ(fc::Screen::TargetFrameRate(), 60);
    }
}

TEST(GameManagerResolution, StrangeScreenSizesStillGiveAUsableResolution) {
    // Zero and negative sizes have no usable aspect. 100000x1 has one, but 640 / 100000 cuts to a
    // height of 0, which has to be raised to at least 1.
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{0, 0}, {640, 0}, {-5, 100}, {100000, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        DeviceScreen screen(w, h);
        GameManager gm;
        gm.SetResolution();
        EXPECT_EQ(fc::Screen::RenderWidth(), 640);
        EXPECT_GE(fc::Screen::RenderHeight(), 1);
    }
}

TEST(GameManagerHexToColor, ReadsTwoDigitsAChannel) {
    // Pairs are read in the order red, green, blue, alpha, and each is divided by 255: b0 is 11 *
    // 16 = 176. Six digits leave alpha at 1; with eight, the last pair sets it, so 87 gives 135 /
    // 255. Letter case does not matter.
    const struct {
        const char* hex;
        fc::Color color;
    } cases[] = {
        {"b0ee61", {176 / 255.0f, 238 / 255.0f, 97 / 255.0f, 1.0f}},
        {"808080", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f}},
        {"ffb9b787", {1.0f, 185 / 255.0f, 183 / 255.0f, 135 / 255.0f}},
        {"B0EE61", {176 / 255.0f, 238 / 255.0f, 97 / 255.0f, 1.0f}},
        {"zz00", {0.0f, 0.0f, 0.0f, 1.0f}},  // outside what callers pass: no crash
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(GameManager::HexToColor(c.hex), c.color);
    }
}

// The start scene as the game has it, with short silent clips, and an empty logo scene.
class GameManagerTest : public ::testing::Test {
protected:
    GameManagerTest() {
        fc::Audio::Init(true);
        fs::create_directories(fs::path(m_data.Path()) / "assets" / "JsonData");
        // Each list has one text per language column, and the digit in a text names its column.
        // With the host set to "ja" below, column 2 is expected.
        std::ofstream(fs::path(m_data.Path()) / "assets" / "JsonData" / "LanguageText.json")
            << R"({"comm_moregames": ["m0","m1","m2","m3","m4"], "comm_err": ["e0","e1","e2","e3","e4"],
                   "comm_err_ads": ["a0","a1","a2","a3","a4"], "share_result": ["s0","s1","s2","s3","s4"],
                   "exit_game": ["x0","x1","x2","x3","x4"]})";
        fc::SetContentRoot(m_data.Path());
        fc::PhoneHost::SetLanguage("ja");
        // The listener is global and captures this fixture, so it has to be removed before the
        // fixture's members go away.
        fc::Trace::SetListener([this](const nlohmann::json& e) { m_events.push_back(e); });
        m_engine.SetSceneActivatedListener(
            [this](const std::string& name) { m_activated.push_back(name); });

        const auto clip = [this](const std::string& name, float seconds) {
            return SilentClip(m_data.Path(), name, seconds);
        };
        std::vector<std::shared_ptr<fc::AudioClip>> music = {
            clip("main", 2.0f), clip("opening", 1.0f), clip("gameover", 1.0f)};
        // One clip for each entry of SOUND_NAMES, in the same order.
        std::vector<std::shared_ptr<fc::AudioClip>> sounds;
        for (const char* name : CustomEnum::SOUND_NAMES) sounds.push_back(clip(name, 0.5f));

        // The lists are captured by value because the builder runs when the scene loads, after
        // these locals are gone. The member pointers stay null until then.
        m_engine.RegisterScene("Start", [this, music, sounds](fc::Scene& scene) {
            fc::GameObject* root = scene.CreateObject("GameManager");
            m_gm = root->AddComponent<GameManager>();
            m_fader = root->AddComponent<FadeInOut>();
            fc::GameObject* bgm = scene.CreateObject("BgmPlayer", root);
            m_bgm = bgm->AddComponent<BgmPlayer>();
            m_bgm->SetAudioSource(bgm->AddComponent<fc::AudioSource>());
            m_bgm->SetClips(music);
            fc::GameObject* sound = scene.CreateObject("SoundPlayer", root);
            m_sound = sound->AddComponent<SoundPlayer>();
            m_sound->SetAudioSource(sound->AddComponent<fc::AudioSource>());
            m_sound->SetClips(sounds);
            // Comes last, when the fader and both players exist and have their sources and clips.
            m_gm->SetPlayers(m_fader, m_sound, m_bgm);
        });
        // Empty scenes are enough: a load needs a registered name to succeed, and the tests look
        // at the activation alone.
        m_engine.RegisterScene("LogoScene", [](fc::Scene&) {});
        m_engine.RegisterScene("PlayScene", [](fc::Scene&) {});
    }
    ~GameManagerTest() override {
        fc::Trace::SetListener(nullptr);
        fc::PhoneHost::Reset();
        fc::SetContentRoot("");
    }

    void Start() {
        ASSERT_TRUE(m_engine.LoadSceneNow("Start"));
        // Drops what start-up traced, so that a test sees just the events it causes.
        m_events.clear();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) m_engine.Step(FRAME);
    }
    // "bgm:NAME" and "sound:NAME" for every clip started since the last call.
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        for (const auto& e : m_events)
            if (e["event"] == "bgm" || e["event"] == "sound")
                out.push_back(e["event"].get<std::string>() + ":" + e["name"].get<std::string>());
        // Clears all recorded events, game states included, so read those before calling this.
        m_events.clear();
        return out;
    }
    std::optional<std::string> Committed(const std::string& name) const {
        // A second store on the folder shows what was committed, not what the live store holds in
        // memory.
        return fc::KeyValueStore::Open(m_data.Path())
            ->GetString(EncryptPlayerPrefs::StoreKey(name));
    }

    // Members are destroyed in reverse order: the engine goes first, while the folder and the
    // lists its listener writes to still exist. Keep the engine below them.
    TempDataDir m_data;
    std::vector<nlohmann::json> m_events;
    std::vector<std::string> m_activated;
    fc::Engine m_engine;
    GameManager* m_gm = nullptr;
    FadeInOut* m_fader = nullptr;
    BgmPlayer* m_bgm = nullptr;
    SoundPlayer* m_sound = nullptr;
};

TEST_F(GameManagerTest, StartUpInitialisesThenFadesOnceToTheLogo) {
    // Loads directly instead of through Start(), which would discard the state events checked
    // next.
    ASSERT_TRUE(m_engine.LoadSceneNow("Start"));

    std::vector<std::string> states;
    for (const auto& e : m_events)
        if (e["event"] == "gameState") states.push_back(e["value"]);
    EXPECT_EQ(states, (std::vector<std::string>{"INIT", "LOGO"}));
    EXPECT_EQ(m_gm->GameState(), GameState::LOGO);
    EXPECT_EQ(m_gm->AdCount(), 0);
    EXPECT_EQ(m_gm->ScreenShotPath(), m_data.Path() + "/shareImage.png");
    EXPECT_EQ(m_gm->GetData(GameDataKey::SETTING_SOUND), "1");
    EXPECT_TRUE(Committed("SETTING_SOUND") && Committed("BEST_SCORE"));
    EXPECT_EQ(m_gm->GetLanguageText(CustomEnum::LanguageTextType::EXIT_GAME), "x2");
    EXPECT_TRUE(m_fader->IsFadeInOut());

    // Loading the start scene was itself recorded as an activation; without clearing, the list
    // would hold two names.
    m_activated.clear();
    // 180 frames leave ample time for the fade-out, the load and the fade-in, so a second,
    // unwanted change would show up too.
    Steps(180);
    EXPECT_EQ(m_activated, (std::vector<std::string>{"LogoScene"}));
    EXPECT_EQ(GameManager::Instance(), m_gm) << "the manager survives the load";
}

TEST_F(GameManagerTest, SoundSettingZeroSilencesPlayButNotStop) {
    Start();
    // The setting is still at its default "1" here, so both calls must be heard; they also give
    // the stop calls below something to stop.
    m_gm->PlayBGM(CustomEnum::BGM::MAIN, true, 0.0f);
    m_gm->PlaySound(CustomEnum::Sound::WALK, true);
    EXPECT_EQ(Played(), (std::vector<std::string>{"bgm:MAIN", "sound:WALK"}));
    ASSERT_TRUE(m_bgm->GetAudioSource()->IsPlaying());
    ASSERT_TRUE(m_sound->GetAudioSource()->IsPlaying());

    m_gm->SetData(GameDataKey::SETTING_SOUND, "0");
    m_gm->PlayBGM(CustomEnum::BGM::OPENING, false, 0.0f);
    // Tries the delayed path as well, since it starts the track later and by another route than a
    // time of 0.
    m_gm->PlayBGM(CustomEnum::BGM::OPENING, false, 0.25f);
    m_gm->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    // Runs past the 0.25 s delay, so a track that was merely postponed would have started by now.
    Steps(30);
    EXPECT_TRUE(Played().empty());
    // The refused calls must not swap the clip either: the music already running carries on with
    // its own.
    EXPECT_EQ(m_bgm->GetAudioSource()->Clip(), m_gm->GetBGMClip(CustomEnum::BGM::MAIN));

    // Stopping ignores the setting; otherwise music started before the sound was switched off
    // could not be silenced.
    m_gm->StopBGM();
    m_gm->StopSound();
    EXPECT_FALSE(m_bgm->GetAudioSource()->IsPlaying());
    EXPECT_FALSE(m_sound->GetAudioSource()->IsPlaying());
}

TEST_F(GameManagerTest, OnlyATimeOfExactlyZeroStartsTheTrackAtOnce) {
    Start();
    const struct {
        float time;
        bool atOnce;
        // A delay of 0.25 s is 15 frames at 60 a second, and 17 leaves some slack. The negative
        // and the tiny time are not exactly zero, so they take the delayed path, yet they are
        // already due at the next frame.
        int framesAtMost;
    } cases[] = {{0.0f, true, 0}, {0.25f, false, 17}, {-1.0f, false, 1}, {1e-6f, false, 1}};
    // The delayed start asks the play state, which brings a play scene (and its opening tune)
    // along; only the track asked for here counts.
    const auto started = [this] {
        const std::vector<std::string> played = Played();
        return std::count(played.begin(), played.end(), "bgm:GAMEOVER");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // Discards events left over from the previous case, which would otherwise be counted for
        // this one.
        Played();
        m_gm->PlayBGM(CustomEnum::BGM::GAMEOVER, false, c.time);
        EXPECT_EQ(started(), c.atOnce ? 1 : 0);
        if (c.atOnce) continue;
        Steps(c.framesAtMost);
        EXPECT_EQ(started(), 1);
    }
}

TEST_F(GameManagerTest, PauseWritesTheSavedDataResumeAndQuitDoNot) {
    Start();
    // Writes to the store behind the manager's back. The manager still holds "0" in memory, so a
    // 99 that turns into 0 proves a save, and a 99 that stays proves there was none.
    const auto tamper = [] { EncryptPlayerPrefs::SetString("BEST_SCORE", "99"); };
    tamper();
    m_engine.SendApplicationPaused(true);
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), "0");

    tamper();
    m_engine.SendApplicationPaused(false);
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), "99");

    m_engine.SendApplicationQuits();
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), "99");
    // Quitting releases the texts and the saved data; getters then answer with the empty text
    // instead of failing.
    EXPECT_EQ(m_gm->GetLanguageText(CustomEnum::LanguageTextType::EXIT_GAME), "");
    EXPECT_EQ(m_gm->GetData(GameDataKey::BEST_SCORE), "");
    m_gm->SetData(GameDataKey::BEST_SCORE, "5");  // no saved data any more: nothing happens
    // With the data gone, a pause has nothing to write, so even the "5" set above cannot reach the
    // store.
    m_engine.SendApplicationPaused(true);
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), "99");
}

TEST_F(GameManagerTest, ManagerMadeByTheAccessorWorksWithoutFaderOrPlayers) {
    DeviceScreen screen(640, 960);
    // Requests are counted from here because the counter is shared by the whole process. Creating
    // the manager must add exactly one.
    const int requests = fc::Screen::ResolutionRequests();
    // No scene was loaded, so the accessor has to create the object itself; the second call below
    // must return the same one.
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->Object().Name(), "GameManager");
    EXPECT_EQ(fc::Screen::ResolutionRequests(), requests + 1);
    // The 640x960 screen gives 1136 * 640 / 960 = 757.3, cut to 757, so the resolution was already
    // set during creation.
    EXPECT_EQ(gm->CurrentScreenWidth(), 757);
    EXPECT_EQ(GameManager::Instance(), gm);

    Steps(2);  // start-up runs; the fade it asks for has no fader
    EXPECT_EQ(gm->GameState(), GameState::LOGO);
    // From here on each call needs a fader or a player that was never set, and must quietly do
    // nothing.
    gm->ChangeScene("PlayScene");
    gm->SetFadeInOutPosition({1.0f, 2.0f, 0.0f});
    gm->PlayBGM(CustomEnum::BGM::MAIN, true, 0.0f);
    gm->PlayBGM(CustomEnum::BGM::MAIN, true, 1.0f);
    gm->PlaySound(CustomEnum::Sound::CRUSH, false);
    gm->StopBGM();
    gm->StopSound();
    gm->PauseBGM(true);
    gm->PauseSound(false);
    EXPECT_EQ(gm->GetBGMClip(CustomEnum::BGM::OPENING), nullptr);
    // Outlasts the one-second delay asked for above, so the postponed track also meets the missing
    // player before the checks.
    Steps(120);
    EXPECT_TRUE(m_activated.empty());
    EXPECT_TRUE(Played().empty());
}

}  // namespace
