// Every play of a run on a board is ranked, and the proof it is reported with replays alone,
// offline and on a fresh data folder, to the same level and score: whatever the home screen
// showed around it, and as the third play of a run as well as the first.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/TempDataDir.h"
#include "tests/support/Commands.h"
#include "tests/support/ScriptedBoard.h"

namespace {

using fc::test::ReadTrace;
using fc::test::ScriptedBoard;
using nlohmann::json;

std::string RunGame(const std::string& args, int* code) {
    return fc::test::RunCommand(std::string(FROSTCLIMB_BIN) + " --headless " + args, code);
}

// The level as each play made it: the trace's "line" events after each "play" one.
std::vector<std::vector<json>> LinesByPlay(const std::string& tracePath) {
    std::vector<std::vector<json>> plays;
    for (json& e : ReadTrace(tracePath)) {
        if (e["event"] == "play") plays.emplace_back();
        if (e["event"] == "line" && !plays.empty()) {
            e.erase("frame");
            plays.back().push_back(std::move(e));
        }
    }
    return plays;
}

struct Replayed {
    json status;
    std::vector<json> lines;
};

Replayed ReplayAlone(const std::string& proof) {
    TempDataDir dir;
    const std::string file = dir.Path() + "/play.proof";
    std::ofstream(file) << proof;
    int code = -1;
    const std::string out =
        RunGame("--offline --until-gameover --status --input " + file + " --trace " + dir.Path() +
                    "/trace.jsonl --data-dir " + dir.Path() + "/data",
                &code);
    EXPECT_EQ(code, 0) << out;
    const auto lines = LinesByPlay(dir.Path() + "/trace.jsonl");
    return {json::parse(out, nullptr, false), lines.empty() ? std::vector<json>{} : lines[0]};
}

TEST(PlayProofTest, EveryPlayIsRankedAndItsProofReplaysAloneToItsLevelAndScore) {
    TempDataDir scripts;
    const std::string moreGames = scripts.Path() + "/more-games.txt";
    std::ofstream(moreGames) << "300 press OURGAMES\n";  // the bot closes it again
    const struct {
        const char* what;
        std::string args;
    } cases[] = {
        {"the built-in content, its banner shown", ""},
        {"the content server down", "--server http://127.0.0.1:1/"},
        {"in Korean", "--language ko"},
        {"the more-games list opened first", "--server http://127.0.0.1:1/ --input " + moreGames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedBoard board;
        TempDataDir dir;
        int code = -1;
        const std::string out =
            RunGame("--autoplay human --until-gameover 3 --frames 60000 --seed 21 --status " +
                        c.args + " --board " + board.Url() + " --trace " + dir.Path() +
                        "/trace.jsonl --data-dir " + dir.Path(),
                    &code);
        ASSERT_EQ(code, 0) << out;
        const auto reports = board.Requests("POST", "/v1/scores");
        const auto levels = LinesByPlay(dir.Path() + "/trace.jsonl");
        ASSERT_EQ(reports.size(), 3u) << "every play holds a ticket and is reported";
        ASSERT_GE(levels.size(), 3u);
        for (size_t play = 0; play < reports.size(); ++play) {
            SCOPED_TRACE("play " + std::to_string(play + 1));
            const json sent = json::parse(reports[play].body, nullptr, false);
            ASSERT_TRUE(sent.is_object());
            const std::string proof = sent["record"].get<std::string>();
            EXPECT_NE(proof.find("\nplay\n"), std::string::npos);
            EXPECT_EQ(proof.find(" http "), std::string::npos) << "no download in a proof";
            const Replayed alone = ReplayAlone(proof);
            EXPECT_EQ(alone.status["score"], sent["score"]);
            EXPECT_EQ(alone.status["gameOvers"], 1);
            EXPECT_EQ(alone.lines, levels[play]);
        }
    }
}

// Without a ticket each play still draws its own level from the run's seed, the first with the
// seed itself, so that --seed N repeats a whole run.
TEST(PlayProofTest, PlaysWithoutATicketTakeTheirSeedsFromTheRunsSeedAndNumber) {
    std::vector<std::vector<json>> runs[2];
    for (auto& run : runs) {
        TempDataDir dir;
        int code = -1;
        RunGame(
            "--autoplay human --until-gameover 2 --frames 40000 --seed 8 --server "
            "http://127.0.0.1:1/ --trace " +
                dir.Path() + "/trace.jsonl --data-dir " + dir.Path(),
            &code);
        ASSERT_EQ(code, 0);
        run = LinesByPlay(dir.Path() + "/trace.jsonl");
        ASSERT_GE(run.size(), 2u);
        std::vector<json> plays;
        for (const json& e : ReadTrace(dir.Path() + "/trace.jsonl"))
            if (e["event"] == "play") plays.push_back(e);
        EXPECT_EQ(plays[0]["seed"], 8);
        EXPECT_NE(plays[1]["seed"], 8);
        EXPECT_EQ(plays[1]["ranked"], false);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0][0], runs[0][1]) << "the second play has a level of its own";
}

}  // namespace
