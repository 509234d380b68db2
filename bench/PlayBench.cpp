// One headless frame of the real play scene while the autoplay bot plays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "content/SceneBuilders.h"
#include "gameplay/PlayScene.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/storage/Files.h"
#include "platform/ui/UiEventSystem.h"
#include "tools/bot/AutoplayBot.h"

namespace {

struct BotPlay {
    std::unique_ptr<fc::Engine> engine;
    AutoplayBot bot;

    BotPlay() {
        fc::Random::Seed(1);
        fc::Input::Get().Reset();
        engine = std::make_unique<fc::Engine>();
        engine->RegisterScene("PlayScene", BuildPlayScene);
        engine->LoadSceneNow("PlayScene");
    }
    // A host frame: input, the bot's finger, the interface step, the engine step. Returns the
    // seconds of the frame without the bot's part.
    double Frame() {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        fc::Input::Get().BeginFrame();
        const Clock::time_point botStart = Clock::now();
        bot.Update(*engine);
        const Clock::time_point botEnd = Clock::now();
        fc::UiEventSystem::Process(*engine, fc::Input::Get());
        engine->Step(fc::Time::FIXED_FRAME);
        const Clock::time_point end = Clock::now();
        return std::chrono::duration<double>((botStart - start) + (end - botEnd)).count();
    }
    bool Over() const {
        const PlayScene* s = engine->FindObjectOfType<PlayScene>();
        return !s || s->PlayState() == CustomEnum::PlayState::GAMEOVER;
    }
};

// A fresh play, a few lines up.
void StartPlay(std::unique_ptr<BotPlay>& play) {
    const auto dir = std::filesystem::temp_directory_path() / "frostclimb-bench-play";
    std::filesystem::create_directories(dir);
    fc::SetDataDir(dir.string());
    fc::Screen::SetDeviceSize(640, 1136);
    play = std::make_unique<BotPlay>();
    for (int i = 0; i < 600; ++i) play->Frame();
}

// The bot's planning (once per landing) is part of the frame it happens in.
void BM_PlayFrame(benchmark::State& state) {
    std::unique_ptr<BotPlay> play;
    StartPlay(play);
    for (auto _ : state) {
        play->Frame();
        if (play->Over()) {
            state.PauseTiming();
            StartPlay(play);
            state.ResumeTiming();
        }
    }
    state.counters["score"] =
        static_cast<double>(play->engine->FindObjectOfType<PlayScene>()->GetScore().GetValue());
}
BENCHMARK(BM_PlayFrame);

// The same frames without the bot's part: what the game itself costs a frame, to set beside
// BM_Box2DStepOfPlayFrame.
void BM_PlayFrameWithoutBot(benchmark::State& state) {
    std::unique_ptr<BotPlay> play;
    StartPlay(play);
    for (auto _ : state) {
        state.SetIterationTime(play->Frame());
        if (play->Over()) StartPlay(play);
    }
}
BENCHMARK(BM_PlayFrameWithoutBot)->UseManualTime();

// Box2D's own step alone in those same frames: the play's world as it is at each frame (its
// lines coming and going, its bodies moved by their transforms), where BM_Box2DStepOnly steps
// a field made to look like it.
void BM_Box2DStepOfPlayFrame(benchmark::State& state) {
    std::unique_ptr<BotPlay> play;
    StartPlay(play);
    fc::PhysicsWorld::TimeBox2DSteps(true);
    fc::PhysicsWorld::TakeBox2DStepSeconds();
    for (auto _ : state) {
        play->Frame();
        state.SetIterationTime(fc::PhysicsWorld::TakeBox2DStepSeconds());
        if (play->Over()) {
            fc::PhysicsWorld::TimeBox2DSteps(false);
            StartPlay(play);
            fc::PhysicsWorld::TimeBox2DSteps(true);
            fc::PhysicsWorld::TakeBox2DStepSeconds();
        }
    }
    fc::PhysicsWorld::TimeBox2DSteps(false);
    state.counters["bodies"] = play->engine->Physics().BodyCount();
}
BENCHMARK(BM_Box2DStepOfPlayFrame)->UseManualTime();

}  // namespace
