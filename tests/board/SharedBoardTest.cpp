// Two games, each with a data folder of its own, played by the bot against one board server:
// each ranked play is replayed by the server, and each game sees the other's score.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/board/BoardFixture.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace board::test {
namespace {

using nlohmann::json;

class SharedBoardTest : public BoardFixture {
protected:
    // A first short start makes the player and keeps a ticket; the next start's play is ranked.
    json RankedPlay(const fc::test::TempDir& dir, long seed) {
        return Run(dir, "--autoplay human --until-gameover --seed " + std::to_string(seed));
    }
    std::string RankText(const fc::test::TempDir& dir) {
        std::ifstream in(dir.File("ui.json"));
        const json ui = json::parse(in, nullptr, false);
        std::function<std::string(const json&)> find = [&](const json& node) -> std::string {
            if (node.value("name", "") == "Rank") return node.value("text", "");
            if (node.contains("children"))
                for (const json& c : node["children"])
                    if (std::string t = find(c); !t.empty()) return t;
            return "";
        };
        return find(ui);
    }
    // The best score of the board's last top answer that the game keeps in its store.
    long long KeptTopScore(const fc::test::TempDir& dir) {
        sqlite3* db = nullptr;
        long long best = -1;
        if (sqlite3_open_v2(dir.File("data/prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT body FROM board_answers WHERE what = 'top1'", -1,
                                   &q, nullptr) == SQLITE_OK &&
                sqlite3_step(q) == SQLITE_ROW) {
                const json body = json::parse(
                    reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), nullptr, false);
                if (body.contains("top") && !body["top"].empty())
                    best = body["top"][0].value("score", -1LL);
            }
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
        return best;
    }
    // The report's answer in this run's trace: the server's status for POST /v1/scores.
    int ReportStatus(const fc::test::TempDir& dir) {
        for (const json& e : Events(dir, "board"))
            if (e.value("request", "") == "POST /v1/scores") return e.value("status", 0);
        return 0;
    }
};

TEST_P(SharedBoardTest, TwoGamesSeeEachOthersScoresAndStandAgainstTheSharedBest) {
    fc::test::TempDir a("game-a"), b("game-b");
    Run(a, "--frames 30 --seed 1");
    Run(b, "--frames 30 --seed 2");
    const json playA = RankedPlay(a, 11);
    ASSERT_EQ(ReportStatus(a), 200) << "game A's ranked play was not accepted";
    const json playB = RankedPlay(b, 12);
    ASSERT_EQ(ReportStatus(b), 200) << "game B's ranked play was not accepted";
    // Played from the tickets' seeds, not from --seed.
    EXPECT_NE(Events(a, "seed").back()["value"], 11);

    const Reply top = Call("GET", "/v1/top?n=10", json());
    ASSERT_EQ(top.status, 200) << top.text;
    EXPECT_EQ(top.body["players"], 2);
    std::vector<long long> scores;
    for (const json& row : top.body["top"]) scores.push_back(row["score"].get<long long>());
    const long long highest = std::max(playA["score"].get<long long>(), playB["score"].get<long long>());
    const long long lowest = std::min(playA["score"].get<long long>(), playB["score"].get<long long>());
    EXPECT_EQ(scores, (std::vector<long long>{highest, lowest}));

    // A's next play asks the board, which holds B's score: the answer A keeps is the shared
    // best, and the standing is formed, as ever, from the last top score loaded before the game
    // over (the kept answer at once, the fresh one if it lands in time).
    const json next = RankedPlay(a, 13);
    EXPECT_GE(KeptTopScore(a), highest);
    long gameOverFrame = -1;
    for (const json& e : Events(a, "playState"))
        if (e["value"] == "GAMEOVER") gameOverFrame = e["frame"].get<long>();
    ASSERT_GE(gameOverFrame, 0);
    long long loaded = 0;
    for (const json& e : Events(a, "leaderboard"))
        if (e["action"] == "load" && e["frame"].get<long>() <= gameOverFrame &&
            e["score"].is_number())
            loaded = e["score"].get<long long>();
    const float p = std::max(
        (1.0f - static_cast<float>(next["score"].get<int>()) /
                    (loaded == 0 ? 1.0f : static_cast<float>(loaded))) *
            100.0f,
        0.01f);
    char expected[32];
    std::snprintf(expected, sizeof expected, p <= 0.1f ? "TOP %.2f%%" : "TOP %.1f%%", p);
    EXPECT_EQ(RankText(a), expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedBoardTest, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace board::test
