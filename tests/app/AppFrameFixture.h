// The start scene's object tree (manager, fader, players) built with short test clips, in a
// real engine with a fresh data folder, recording the trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/BgmPlayer.h"
#include "app/FadeInOut.h"
#include "app/GameManager.h"
#include "app/SoundPlayer.h"
#include "gameplay/CustomEnum.h"
#include "gameplay/PlayScene.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "tests/app/SilentClip.h"
#include "tests/app/TempDataDir.h"

class AppFrameFixture : public ::testing::Test {
public:
    static constexpr float FRAME = fc::Time::FIXED_FRAME;
    // Long enough that nothing ends by itself while a test runs (the dummy device plays in
    // real time).
    static constexpr float CLIP_SECONDS = 6.0f;

    void SetUp() override {
        fc::Audio::Init(true);
        ASSERT_TRUE(fc::Audio::DeviceOpen()) << "tests run with SDL_AUDIODRIVER=dummy";
        fc::Trace::SetListener([this](const nlohmann::json& e) { events.push_back(e); });
        engine.SetSceneActivatedListener([this](const std::string& name) { activated.push_back(name); });
        engine.RegisterScene("Next", [this](fc::Scene& s) {
            ++builds["Next"];
            s.CreateObject("NextRoot");
        });
        engine.RegisterScene("Boot", [this](fc::Scene& s) { BuildBoot(s); });
        ASSERT_TRUE(engine.LoadSceneNow("Boot"));
        // Wired only after the manager's start-up, so that its own first scene change (to a
        // logo scene these tests do not have) does not run.
        manager->SetPlayers(fader, soundPlayer, bgmPlayer);
        events.clear();
        activated.clear();
    }

    void TearDown() override { fc::Trace::SetListener(nullptr); }

    void Steps(int n, float dt = FRAME) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
    /// Steps until `done` holds, at most `limit` frames; returns the frames stepped.
    int StepsUntil(const std::function<bool()>& done, int limit, float dt = FRAME) {
        int n = 0;
        while (!done() && n < limit) {
            engine.Step(dt);
            ++n;
        }
        return n;
    }

    std::vector<nlohmann::json> EventsOf(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : events)
            if (e["event"] == name) out.push_back(e);
        return out;
    }

    float FadeAlpha() const { return fadeSr->Color().a; }

    /// Decoded once per test run and shared, so each test does not decode megabytes again.
    static std::shared_ptr<fc::AudioClip> Clip(const std::string& name) {
        static std::map<std::string, std::shared_ptr<fc::AudioClip>> s_clips;
        auto& clip = s_clips[name];
        if (!clip) {
            const auto path = std::filesystem::temp_directory_path() / ("frostclimb-clip-" + std::to_string(::getpid()) + "-" + name + ".wav");
            WriteSilentWav(path.string(), CLIP_SECONDS);
            clip = fc::AudioClip::Load(path.string());
            std::filesystem::remove(path);
        }
        return clip;
    }

    TempDataDir dataDir;
    fc::Engine engine;
    GameManager* manager = nullptr;
    FadeInOut* fader = nullptr;
    fc::SpriteRenderer* fadeSr = nullptr;
    BgmPlayer* bgmPlayer = nullptr;
    SoundPlayer* soundPlayer = nullptr;
    fc::AudioSource* bgmSource = nullptr;
    fc::AudioSource* soundSource = nullptr;
    PlayScene* playScene = nullptr;
    std::vector<std::shared_ptr<fc::AudioClip>> bgmClips;
    std::vector<std::shared_ptr<fc::AudioClip>> soundClips;
    std::vector<nlohmann::json> events;
    std::vector<std::string> activated;
    std::map<std::string, int> builds;

private:
    void BuildBoot(fc::Scene& s) {
        fc::GameObject* root = s.CreateObject("GameManager");
        manager = root->AddComponent<GameManager>();

        fc::GameObject* faderObj = s.CreateObject("FadeInOut", root);
        faderObj->SetLocalPosition({3.2f, 5.68f, 0.0f});
        fadeSr = faderObj->AddComponent<fc::SpriteRenderer>();
        fadeSr->SetSprite(fc::Sprite::WhiteSquare());
        fadeSr->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
        fader = faderObj->AddComponent<FadeInOut>();
        fader->SetFadeSprite(fadeSr);

        for (const char* name : CustomEnum::BGM_NAMES) bgmClips.push_back(Clip(std::string("bgm_") + name));
        for (const char* name : CustomEnum::SOUND_NAMES) soundClips.push_back(Clip(std::string("sound_") + name));

        fc::GameObject* bgmObj = s.CreateObject("BgmPlayer", root);
        bgmSource = bgmObj->AddComponent<fc::AudioSource>();
        bgmPlayer = bgmObj->AddComponent<BgmPlayer>();
        bgmPlayer->SetAudioSource(bgmSource);
        bgmPlayer->SetClips(bgmClips);

        fc::GameObject* soundObj = s.CreateObject("SoundPlayer", root);
        soundSource = soundObj->AddComponent<fc::AudioSource>();
        soundPlayer = soundObj->AddComponent<SoundPlayer>();
        soundPlayer->SetAudioSource(soundSource);
        soundPlayer->SetClips(soundClips);

        // The delayed music start asks the play-state controller; a play scene is what it
        // runs in.
        playScene = s.CreateObject("PlayScene")->AddComponent<PlayScene>();
    }
};
