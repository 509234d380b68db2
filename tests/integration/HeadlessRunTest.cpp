// The executable itself, run headless as a player's first start would be.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/storage/KeyValueStore.h"
#include "tests/app/TempDataDir.h"
#include "tests/support/Commands.h"

namespace {

using fc::test::ReadTrace;
using fc::test::RunCommand;

// Events of one kind, as "value" or "name" texts in order.
std::vector<std::string> Values(const std::vector<nlohmann::json>& events,
                                const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e["event"] == kind)
            out.push_back(e.contains("value") ? e["value"].get<std::string>()
                                              : e["name"].get<std::string>());
    return out;
}

TEST(HeadlessRunTest, FirstStartReachesTheHomeScreenWithMusicAndTwoSavedEntries) {
    TempDataDir dir;
    const std::string trace = dir.Path() + "/trace.jsonl";
    int code = -1;
    const std::string status =
        RunCommand(std::string(FROSTCLIMB_BIN) + " --headless --frames 600 --seed 1 --data-dir " +
                       dir.Path() + " --trace " + trace + " --status",
                   &code);
    ASSERT_EQ(code, 0);
    const auto s = nlohmann::json::parse(status);
    EXPECT_EQ(s["frames"], 600);
    EXPECT_EQ(s["gameState"], "PLAY");
    EXPECT_EQ(s["playState"], "HOME");
    EXPECT_EQ(s["exit"], "frames");

    const auto events = ReadTrace(trace);
    EXPECT_EQ(Values(events, "scene"),
              (std::vector<std::string>{"Start", "LogoScene", "PlayScene"}));
    EXPECT_EQ(Values(events, "gameState"), (std::vector<std::string>{"INIT", "LOGO", "PLAY"}));
    EXPECT_EQ(Values(events, "playState"), std::vector<std::string>{"HOME"});
    // The home screen's sound button starts the main tune as it is enabled, and the play's
    // opening tune replaces it in the same frame; the main one follows, looped, one opening
    // length later.
    std::vector<nlohmann::json> bgm;
    for (const auto& e : events)
        if (e["event"] == "bgm") bgm.push_back(e);
    ASSERT_EQ(bgm.size(), 3u);
    EXPECT_EQ(bgm[0]["name"], "MAIN");
    EXPECT_EQ(bgm[1]["frame"], bgm[0]["frame"]);
    EXPECT_EQ(bgm[1]["name"], "OPENING");
    EXPECT_EQ(bgm[1]["loop"], false);
    EXPECT_EQ(bgm[2]["name"], "MAIN");
    EXPECT_EQ(bgm[2]["loop"], true);
    const double gap = (bgm[2]["frame"].get<double>() - bgm[1]["frame"].get<double>()) / 60.0;
    EXPECT_GT(gap, 3.0);
    EXPECT_LT(gap, 8.0);

    EncryptPlayerPrefs::ResetStore();
    auto store = fc::KeyValueStore::Open(dir.Path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->All().size(), 2u);

    const std::string prefs =
        (std::filesystem::path(FROSTCLIMB_BIN).parent_path() / "tools" / "frostclimb-prefs")
            .string();
    EXPECT_EQ(RunCommand(prefs + " --data-dir " + dir.Path() + " get BEST_SCORE"), "0\n");
}

TEST(HeadlessRunTest, StatusReportsTheSavedBestScoreAndTheInspectorRepairsIt) {
    TempDataDir dir;
    const std::string prefs =
        (std::filesystem::path(FROSTCLIMB_BIN).parent_path() / "tools" / "frostclimb-prefs")
            .string();
    int code = -1;
    RunCommand(prefs + " --data-dir " + dir.Path() + " set BEST_SCORE 7", &code);
    ASSERT_EQ(code, 0);
    EncryptPlayerPrefs::ResetStore();
    const auto s = nlohmann::json::parse(
        RunCommand(std::string(FROSTCLIMB_BIN) + " --headless --frames 120 --status --data-dir " +
                   dir.Path()));
    // The quit hooks drop the saved data; the status line is read before them.
    EXPECT_EQ(s["best"], 7);
    EXPECT_EQ(RunCommand(prefs + " --data-dir " + dir.Path() + " get BEST_SCORE"), "7\n");
}

TEST(HeadlessRunTest, APlayerGoesRoundTheWholeLoopThroughTheScreens) {
    TempDataDir dir;
    // The tip opened and closed, the sound off, START, a pause and CONTINUE, taps that meet a
    // line's underside of seed 1's level, then RESTART on the result screen.
    std::ofstream(dir.Path() + "/input.txt")
        << "300 press TIP\n340 press CLOSE\n380 press SOUND\n420 press START\n"
           "460 press PAUSE\n500 press CONTINUE\n560 tap\n590 tap\n620 tap\n650 tap\n"
           "1000 press RESTART\n";
    const std::string trace = dir.Path() + "/trace.jsonl";
    // No content server: the banner would cover the home screen.
    RunCommand(std::string(FROSTCLIMB_BIN) +
               " --headless --server file:///nonexistent-frostclimb-content/ --frames 1200 --seed "
               "1 --data-dir " +
               dir.Path() + " --input " + dir.Path() + "/input.txt --trace " + trace);
    const auto events = ReadTrace(trace);
    EXPECT_EQ(Values(events, "playState"),
              (std::vector<std::string>{"HOME", "READY", "PLAY", "GAMEOVER", "HOME"}));
    EXPECT_EQ(Values(events, "scene"),
              (std::vector<std::string>{"Start", "LogoScene", "PlayScene", "PlayScene"}));
    // Each press is found, in the very frame the input file names.
    std::vector<long> pressFrames;
    for (const auto& e : events)
        if (e["event"] == "press" && e["found"].get<bool>())
            pressFrames.push_back(e["frame"].get<long>());
    EXPECT_EQ(pressFrames, (std::vector<long>{300, 340, 380, 420, 460, 500, 1000}));
    // With the sound off nothing is heard after the switch, the second play's tunes included.
    for (const auto& e : events) {
        if (e["event"] == "bgm" || e["event"] == "sound") {
            EXPECT_LE(e["frame"].get<long>(), 380) << e.dump();
        }
    }

    const std::string prefs =
        (std::filesystem::path(FROSTCLIMB_BIN).parent_path() / "tools" / "frostclimb-prefs")
            .string();
    EXPECT_EQ(RunCommand(prefs + " --data-dir " + dir.Path() + " get SETTING_SOUND"), "0\n");

    // Started again on the same data: still silent, and the result's best score is kept.
    const std::string again = dir.Path() + "/again.jsonl";
    const std::string status =
        RunCommand(std::string(FROSTCLIMB_BIN) +
                   " --headless --server file:///nonexistent-frostclimb-content/"
                   " --frames 400 --seed 1 --status --data-dir " +
                   dir.Path() + " --trace " + again);
    for (const auto& e : ReadTrace(again)) {
        EXPECT_NE(e["event"], "bgm") << e.dump();
        EXPECT_NE(e["event"], "sound") << e.dump();
    }
    const int saved =
        std::stoi(RunCommand(prefs + " --data-dir " + dir.Path() + " get BEST_SCORE"));
    EXPECT_EQ(nlohmann::json::parse(status)["best"], saved);
}

TEST(HeadlessRunTest, SameSeedAndFlagsGiveTheSameTrace) {
    TempDataDir a, b;
    for (const auto* d : {&a, &b})
        RunCommand(std::string(FROSTCLIMB_BIN) +
                   " --headless --autoplay --frames 1500 --seed 7 --data-dir " + d->Path() +
                   " --trace " + d->Path() + "/t.jsonl");
    std::ifstream ta(a.Path() + "/t.jsonl"), tb(b.Path() + "/t.jsonl");
    const std::string sa((std::istreambuf_iterator<char>(ta)), {}),
        sb((std::istreambuf_iterator<char>(tb)), {});
    EXPECT_FALSE(sa.empty());
    EXPECT_EQ(sa, sb);
}

TEST(HeadlessRunTest, EachLaunchDrawsItsSeedAndReportsItWhereSeedRepeatsIt) {
    struct Launch {
        std::string seedArgs;
        long long status = 0;
        long long traced = -1;
        bool tracedFirst = false;
    };
    Launch launches[] = {{""}, {""}, {"--seed 123456789"}, {"--seed 0"}};
    for (Launch& l : launches) {
        TempDataDir dir;
        const std::string trace = dir.Path() + "/t.jsonl";
        const auto s = nlohmann::json::parse(
            RunCommand(std::string(FROSTCLIMB_BIN) + " --headless --frames 5 --status " +
                       l.seedArgs + " --data-dir " + dir.Path() + " --trace " + trace));
        l.status = s["seed"].get<long long>();
        const auto events = ReadTrace(trace);
        ASSERT_FALSE(events.empty()) << l.seedArgs;
        l.tracedFirst = events[0]["event"] == "seed" && events[0]["frame"] == 0;
        if (l.tracedFirst) l.traced = events[0]["value"].get<long long>();
    }
    for (const Launch& l : launches) {
        EXPECT_TRUE(l.tracedFirst) << l.seedArgs << ": the seed is the trace's first event";
        EXPECT_EQ(l.traced, l.status) << l.seedArgs;
    }
    // Drawn seeds come from 2^53 values: a collision is a broken draw, not bad luck.
    EXPECT_NE(launches[0].status, launches[1].status);
    EXPECT_GT(launches[0].status, 0);
    EXPECT_EQ(launches[2].status, 123456789);
    EXPECT_EQ(launches[3].status, 0);

    // A drawn seed passed back repeats the run.
    TempDataDir a, b;
    const auto first = nlohmann::json::parse(RunCommand(
        std::string(FROSTCLIMB_BIN) + " --headless --autoplay --frames 900 --status --data-dir " +
        a.Path() + " --trace " + a.Path() + "/t.jsonl"));
    RunCommand(std::string(FROSTCLIMB_BIN) + " --headless --autoplay --frames 900 --seed " +
               std::to_string(first["seed"].get<long long>()) + " --data-dir " + b.Path() +
               " --trace " + b.Path() + "/t.jsonl");
    std::ifstream ta(a.Path() + "/t.jsonl"), tb(b.Path() + "/t.jsonl");
    const std::string sa((std::istreambuf_iterator<char>(ta)), {}),
        sb((std::istreambuf_iterator<char>(tb)), {});
    EXPECT_FALSE(sa.empty());
    EXPECT_EQ(sa, sb);
}

TEST(HeadlessRunTest, BadOptionsAndABadInputFileAreRefusedClearly) {
    int code = 0;
    for (const char* args : {"--frames x", "--screen 0x100", "--screenshot 10", "--no-such-option",
                             "--input /nonexistent/file"}) {
        RunCommand(std::string(FROSTCLIMB_BIN) + " --headless " + args, &code);
        EXPECT_EQ(code, 2) << args;
    }
}

}  // namespace
