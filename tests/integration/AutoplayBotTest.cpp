#include "tools/bot/AutoplayBot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/SceneBuilders.h"
#include "gameplay/PlayScene.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/UiEventSystem.h"
#include "tests/app/TempDataDir.h"
#include "tests/support/Commands.h"
#include "tests/support/NoContentServer.h"

namespace {

using fc::test::RunCommand;

using CustomEnum::PlayState;

struct BotRun {
    int score = 0;
    long frames = 0;
    int taps = 0;
    bool gameOver = false;
    std::vector<std::string> playStates;
    std::vector<long> tapFrames;  ///< frames in which the bot tapped
};

// A play of the real scene with the bot's finger only, as the host runs it.
BotRun RunBot(uint64_t seed, long maxFrames, AutoplayBot bot = AutoplayBot()) {
    TempDataDir dataDir;
    fc::test::NoContentServer noContent;
    fc::Screen::SetDeviceSize(640, 1136);
    fc::Random::Seed(seed);
    fc::Input::Get().Reset();
    BotRun run;
    fc::Trace::SetListener([&run](const nlohmann::json& e) {
        if (e["event"] == "playState") run.playStates.push_back(e["value"]);
    });
    {
        fc::Engine engine;
        engine.RegisterScene("PlayScene", BuildPlayScene);
        engine.LoadSceneNow("PlayScene");
        for (; run.frames < maxFrames; ++run.frames) {
            fc::Input::Get().BeginFrame();
            const int taps = bot.TapCount();
            bot.Update(engine);
            if (bot.TapCount() != taps) run.tapFrames.push_back(run.frames);
            fc::UiEventSystem::Process(engine, fc::Input::Get());
            fc::HttpClient::Shared().Poll();
            engine.Step(fc::Time::FIXED_FRAME);
            PlayScene* scene = engine.FindObjectOfType<PlayScene>();
            run.score = scene->GetScore().GetValue();
            if (scene->PlayState() == PlayState::GAMEOVER) {
                run.gameOver = true;
                break;
            }
        }
        run.taps = bot.TapCount();
    }
    fc::Trace::SetListener(nullptr);
    fc::Input::Get().Reset();
    return run;
}

TEST(AutoplayBot, StartsThePlayAndClimbsByTappingAlone) {
    const BotRun run = RunBot(1, 3000);
    EXPECT_FALSE(run.gameOver) << "score " << run.score;
    EXPECT_EQ(run.playStates, (std::vector<std::string>{"HOME", "READY", "PLAY"}));
    EXPECT_GE(run.score, 30);
    EXPECT_GE(run.taps, run.score);  // one jump per line at least
}

TEST(AutoplayBot, HumanBotLosesAtAScoreAPersonReaches) {
    // Ten game minutes would see the perfect bot past 500 lines on these levels.
    for (uint64_t seed : {1, 2, 3, 4}) {
        const BotRun run = RunBot(seed, 20000, AutoplayBot::Human(seed));
        EXPECT_TRUE(run.gameOver) << "seed " << seed << ": score " << run.score;
        EXPECT_GE(run.score, 2) << "seed " << seed << ": it climbs before it errs";
        EXPECT_LE(run.score, 250) << "seed " << seed;
    }
}

TEST(AutoplayBot, HumanBotRepeatsItsTapsBySeedAndDrawsNothingFromTheGame) {
    const BotRun a = RunBot(5, 4000, AutoplayBot::Human(5));
    const BotRun b = RunBot(5, 4000, AutoplayBot::Human(5));
    ASSERT_GT(a.tapFrames.size(), 10u);
    EXPECT_EQ(a.tapFrames, b.tapFrames);
    EXPECT_NE(RunBot(5, 4000, AutoplayBot::Human(6)).tapFrames, a.tapFrames)
        << "its errors follow its own seed";
    // Without errors it is the perfect player on the same level: its draws left the game's
    // random numbers, and with them every line, as they were.
    const AutoplayBot::Errors none{0, 0, 0.0f, 0.0f, 0, 0};
    EXPECT_EQ(RunBot(5, 4000, AutoplayBot::Human(5, none)).tapFrames, RunBot(5, 4000).tapFrames);
}

TEST(AutoplayBot, SimulatedJumpPassesOnlyUnderTheIce) {
    // The floor and one line with its stretch at blocks 3 to 5, measured as in the play scene.
    AutoplayBot::World w;
    w.gravity = -30.0f;
    w.halfWidth = 0.2f;
    w.bottom = -0.37f;
    w.top = 0.13f;
    w.screenWidth = w.spacing = 6.3999996f;
    w.lines.push_back({2.74f, false, 1});
    w.boxes.push_back({-6.8f, 13.2f, -0.27f, 0.73f, AutoplayBot::Box::Kind::Solid, -1});
    w.boxes.push_back({0.0f, 1.53f, 2.23f, 2.74f, AutoplayBot::Box::Kind::Solid, 0});
    w.boxes.push_back({3.06f, 6.63f, 2.23f, 2.74f, AutoplayBot::Box::Kind::Solid, 0});
    w.boxes.push_back({0.0f, 6.63f, 3.74f, 3.94f, AutoplayBot::Box::Kind::CameraArea, 0});
    const AutoplayBot::Body start{0.5f, 0.73f + 0.015f + 0.37f, 0.0f};
    const float step = 3.5f / 60.0f;
    std::vector<int> climbs;
    for (int wait = 0; wait < 60; ++wait)
        if (AutoplayBot::Simulate(w, start, wait).success) climbs.push_back(wait);
    ASSERT_FALSE(climbs.empty());
    // The taps that climb put the body 0 to 0.85 right of the stretch's left edge (1.53).
    const float first = start.x + step * static_cast<float>(climbs.front() + 1);
    const float last = start.x + step * static_cast<float>(climbs.back() + 1);
    EXPECT_NEAR(first - 1.53f, 0.0f, 0.1f);
    EXPECT_NEAR(last - 1.53f, 0.85f, 0.1f);
    EXPECT_EQ(climbs.back() - climbs.front() + 1, static_cast<int>(climbs.size()));
    const AutoplayBot::Outcome out = AutoplayBot::Simulate(w, start, climbs[climbs.size() / 2]);
    EXPECT_EQ(out.landedLine, 0);
    EXPECT_NEAR(out.landing.y, 2.74f + 0.015f + 0.37f, 1e-4f);
}

// The planner passes over boxes out of a frame's reach by the runs of one line's boxes at one
// height; a field listed in any order, with a line's boxes apart, must fly the same.
TEST(AutoplayBot, SimulatedJumpsDoNotDependOnHowTheFieldIsListed) {
    using Kind = AutoplayBot::Box::Kind;
    AutoplayBot::World w;
    w.gravity = -30.0f;
    w.lines = {{2.74f, false, 1}, {4.75f, true, 2}};  // line 1 all ice
    w.boxes = {{-6.8f, 13.2f, -0.27f, 0.73f, Kind::Solid, -1},
               {0.0f, 1.53f, 2.23f, 2.74f, Kind::Solid, 0},
               {3.06f, 6.63f, 2.23f, 2.74f, Kind::Solid, 0},
               {0.0f, 6.63f, 3.74f, 3.94f, Kind::CameraArea, 0},
               {0.0f, 3.06f, 4.24f, 4.75f, Kind::Solid, 1},
               {3.06f, 3.57f, 4.24f, 4.75f, Kind::Ice, 1},
               {3.57f, 4.08f, 4.24f, 4.75f, Kind::Ice, 1},
               {4.08f, 4.59f, 4.24f, 4.75f, Kind::Ice, 1},
               {4.59f, 6.63f, 4.24f, 4.75f, Kind::Solid, 1},
               {0.0f, 6.63f, 5.75f, 5.95f, Kind::CameraArea, 1}};
    // From the floor, and from the floor further left (the other body's side of the view).
    const std::pair<AutoplayBot::World, AutoplayBot::Body> cases[] = {{w, {0.5f, 1.115f, 0.0f}},
                                                                      {w, {-1.7f, 1.115f, 0.0f}}};
    for (const auto& [field, start] : cases) {
        AutoplayBot::World mixed = field;
        // The floor last, and the lines' boxes taken turn about.
        const auto& f = field.boxes;
        mixed.boxes = {f[4], f[1], f[9], f[3], f[5], f[2], f[8], f[6], f[7], f[0]};
        int climbs = 0;
        for (int wait = 0; wait < 110; ++wait) {
            SCOPED_TRACE(testing::Message() << "from " << start.x << ", wait " << wait);
            const AutoplayBot::Outcome a = AutoplayBot::Simulate(field, start, wait);
            const AutoplayBot::Outcome b = AutoplayBot::Simulate(mixed, start, wait);
            ASSERT_EQ(a.success, b.success);
            if (!a.success) continue;
            ++climbs;
            EXPECT_EQ(a.frames, b.frames);
            EXPECT_EQ(a.landedLine, b.landedLine);
            EXPECT_EQ(a.landing.x, b.landing.x);
            EXPECT_EQ(a.landing.y, b.landing.y);
            EXPECT_EQ(a.crushed.size(), b.crushed.size());
        }
        EXPECT_GT(climbs, 0) << "from " << start.x;
    }
}

// Through the executable with the bundled content (the banner covers the first home screen):
// after each game over the bot reads the result for 3 s and presses RESTART, so a run until the
// K-th game over plays K rounds and ends on that play's result.
TEST(AutoplayBot, BothBotsRestartAfterTheResultUntilTheLastGameOver) {
    struct Case {
        const char* bot;
        int rounds;
        bool disturbed;  // the perfect bot loses only to a second finger's taps
    };
    // The fifth game over brings the interstitial, which the bot closes or waits out.
    for (const Case& c : {Case{"", 3, true}, Case{"human", 3, false}, Case{"human", 6, false}}) {
        SCOPED_TRACE(std::string("--autoplay ") + c.bot + ", " + std::to_string(c.rounds));
        TempDataDir dir;
        const std::string trace = dir.Path() + "/t.jsonl", input = dir.Path() + "/taps.txt";
        std::string args = std::string(" --autoplay ") + c.bot;
        if (c.disturbed) {
            std::ofstream taps(input);
            for (int f = 1; f < 60000; f += 13) taps << f << " tap\n";
            args += " --input " + input;
        }
        const auto status = nlohmann::json::parse(
            RunCommand(std::string(FROSTCLIMB_BIN) + " --headless" + args + " --until-gameover " +
                       std::to_string(c.rounds) + " --frames 60000 --seed 2 --status --data-dir " +
                       dir.Path() + " --trace " + trace));
        EXPECT_EQ(status["exit"], "gameover");
        EXPECT_EQ(status["gameOvers"], c.rounds);
        EXPECT_EQ(status["playState"], "GAMEOVER");

        std::vector<std::string> states, expected;
        std::vector<long> gameOvers, homes;
        int lastScore = 0;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            const auto e = nlohmann::json::parse(line);
            if (e["event"] == "score") lastScore = e["value"].get<int>();
            if (e["event"] != "playState") continue;
            const std::string v = e["value"];
            states.push_back(v);
            if (v == "GAMEOVER") gameOvers.push_back(e["frame"].get<long>());
            if (v == "HOME") homes.push_back(e["frame"].get<long>()), lastScore = 0;
        }
        for (int r = 0; r < c.rounds; ++r)
            expected.insert(expected.end(), {"HOME", "READY", "PLAY", "GAMEOVER"});
        EXPECT_EQ(states, expected);
        // The result shows 1 s after the game over and is read for 3 s before RESTART.
        for (size_t r = 1; r < homes.size() && r <= gameOvers.size(); ++r)
            EXPECT_GE(homes[r] - gameOvers[r - 1], 60 + AutoplayBot::RESULT_WAIT_FRAMES) << r;
        EXPECT_EQ(status["score"], lastScore) << "the status reports the last play";
    }
}

// The measurement of the report: scores over seeds 1 to 20, and a floor under their median
// (ctest label slow: its own test, run once by scripts/test in release).
TEST(AutoplayBot, ScoreDistributionOverTwentySeeds) {
    std::vector<int> scores;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const BotRun run = RunBot(seed, 36000);
        std::printf("seed %2d: score %4d after %5ld frames%s\n", static_cast<int>(seed), run.score,
                    run.frames, run.gameOver ? " (game over)" : "");
        scores.push_back(run.score);
    }
    std::sort(scores.begin(), scores.end());
    std::printf("min %d, median %d, max %d\n", scores.front(), (scores[9] + scores[10]) / 2,
                scores.back());
    EXPECT_GE((scores[9] + scores[10]) / 2, 40);
}

}  // namespace
