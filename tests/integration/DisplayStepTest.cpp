// The game at other display rates: headless runs whose drawn frames are of other lengths
// (--display-step) play logic frame for logic frame as at 60 Hz.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "main/App.h"
#include "main/Options.h"
#include "tests/app/TempDataDir.h"
#include "tests/support/Commands.h"

namespace {

using fc::test::ReadTrace;

const std::string NO_SERVER = " --server file:///nonexistent-frostclimb-content/";

int RunGame(const std::string& args, std::string* out = nullptr) {
    int code = -1;
    const std::string text =
        fc::test::RunCommand(std::string(FROSTCLIMB_BIN) + " --headless " + args, &code);
    if (out) *out = text;
    return code;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Everything the trace says, each event with its frame.
std::vector<std::string> Events(const std::string& tracePath) {
    std::vector<std::string> out;
    for (const auto& e : ReadTrace(tracePath)) out.push_back(e.dump());
    return out;
}

int GameOvers(const std::vector<std::string>& events) {
    int n = 0;
    for (const std::string& e : events)
        n += nlohmann::json::parse(e)["event"] == "gameState" &&
             nlohmann::json::parse(e)["value"] == "GAMEOVER";
    return n;
}

// The perfect bot, which never falls at 60 Hz, plays the same two minutes, event for event and
// frame for frame, whatever the display's rate: fast, slow, uneven, or so slow that every drawn
// frame reaches the cap (the game then slows down, its logic frames unchanged).
TEST(DisplayStepTest, ThePerfectBotPlaysTheSameAtAnyDisplayRate) {
    TempDataDir dir;
    const std::string common = " --autoplay --seed 3 --frames 7200" + NO_SERVER;
    ASSERT_EQ(
        RunGame("--trace " + dir.Path() + "/60.jsonl --data-dir " + dir.Path() + "/60" + common),
        0);
    const std::vector<std::string> at60 = Events(dir.Path() + "/60.jsonl");
    ASSERT_GT(at60.size(), 100u);
    EXPECT_EQ(GameOvers(at60), 0);
    for (const char* step :
         {"0.02", "0.025", "0.0333333", "0.008333333", "0.006944444", "8-40", "1-100", "0.25"}) {
        const std::string name = dir.Path() + "/" + step;
        ASSERT_EQ(RunGame("--display-step " + std::string(step) + " --trace " + name +
                          ".jsonl --data-dir " + name + common),
                  0)
            << step;
        EXPECT_EQ(Events(name + ".jsonl"), at60) << step;
    }
}

// A play recorded at 60 Hz replays to the same play on a 120 Hz display, and one recorded at
// uneven rates at 60 Hz: no record needs a dt line for a play that kept up. A record made past
// the cap keeps each late drawn frame, 4 logic frames apart.
TEST(DisplayStepTest, ARecordReplaysAtAnotherDisplayRate) {
    TempDataDir dir;
    const std::string common = " --frames 2400" + NO_SERVER;
    const struct {
        const char* recordedAt;
        const char* replayedAt;
    } cases[] = {{"", "--display-step 0.008333"}, {"--display-step 8-40", ""}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string base = dir.Path() + "/" + std::to_string(n++);
        const std::string rec = base + ".rec";
        ASSERT_EQ(RunGame(std::string(c.recordedAt) + " --autoplay human --seed 9 --record " + rec +
                          " --trace " + base + "a.jsonl --data-dir " + base + "a" + common),
                  0);
        ASSERT_EQ(RunGame(std::string(c.replayedAt) + " --input " + rec + " --trace " + base +
                          "b.jsonl --data-dir " + base + "b" + common),
                  0);
        EXPECT_EQ(ReadText(rec).find(" dt "), std::string::npos) << c.recordedAt;
        EXPECT_EQ(Events(base + "b.jsonl"), Events(base + "a.jsonl")) << c.recordedAt;
    }
    const std::string late = dir.Path() + "/late.rec";
    ASSERT_EQ(RunGame("--display-step 0.25 --seed 9 --frames 20 --record " + late + " --data-dir " +
                      dir.Path() + "/late" + NO_SERVER),
              0);
    const std::string text = ReadText(late);
    for (const char* line : {"\n1 dt 0x1p-2\n", "\n5 dt 0x1p-2\n", "\n17 dt 0x1p-2\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_EQ(text.find("\n2 dt"), std::string::npos) << text;
}

// The window's own events: a key tapped while the drawn frames run no logic frame (a fast
// display) or several (a slow one) reaches the first logic frame after it, and only once.
TEST(DisplayStepTest, ATapGoesToTheFirstLogicFrameAfterIt) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    for (const char* step : {"0.004", "0.05"}) {
        TempDataDir dir;
        const std::string rec = dir.Path() + "/run.rec", data = dir.Path() + "/data";
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_SPACE;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        e.type = SDL_KEYUP;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        std::vector<std::string> args = {
            "frostclimb",     "--headless",
            "--display-step", step,
            "--frames",       "6",
            "--seed",         "1",
            "--server",       "file:///nonexistent-frostclimb-content/",
            "--data-dir",     data,
            "--record",       rec};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        const frostclimb::ParsedOptions parsed =
            frostclimb::ParseOptions(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(parsed.options);
        ASSERT_EQ(frostclimb::RunApp(*parsed.options), 0) << step;
        const std::string text = ReadText(rec);
        EXPECT_NE(text.find("\n1 tap\n"), std::string::npos) << step << "\n" << text;
        EXPECT_EQ(text.find(" tap\n"), text.rfind(" tap\n")) << "one tap: " << text;
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(DisplayStepTest, ADisplayStepIsForHeadlessRunsAndInRange) {
    for (const char* bad : {"0", "2", "40-8", "0-40", "8-", "fast", "8-40-2"})
        EXPECT_EQ(RunGame("--display-step " + std::string(bad) + " --frames 1" + NO_SERVER), 2)
            << bad;
    int code = -1;
    const std::string err = fc::test::RunCommandStderr(
        std::string(FROSTCLIMB_BIN) + " --display-step 0.02 --frames 1", &code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("needs --headless"), std::string::npos) << err;
}

}  // namespace
