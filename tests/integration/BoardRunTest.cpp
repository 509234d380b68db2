// The game against a shared leaderboard server (a scripted one on 127.0.0.1): the player made
// first, the ticket's seed played, the record and token sent, the standing from the board's
// answer, and reports that wait in the store while the server is down.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/TempDataDir.h"
#include "tests/support/Commands.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/TestHttpServer.h"

namespace {

using fc::test::ReadTrace;
using fc::test::TestHttpServer;

using fc::test::ScriptedBoard;
using fc::test::TICKET_SEED;
using fc::test::TOKEN;
using Board = ScriptedBoard;

std::string RunGame(const std::string& args, int* exitCode = nullptr) {
    const std::string flags = " --headless --server file:///nonexistent-frostclimb-content/ ";
    return fc::test::RunCommand(std::string(FROSTCLIMB_BIN) + flags + args, exitCode);
}


// A first short run: makes the player and fetches a ticket, kept for the next start.
void FirstStart(const TempDataDir& dir, const std::string& board) {
    int code = -1;
    RunGame("--frames 30 --seed 1 --board " + board + " --data-dir " + dir.Path(), &code);
    EXPECT_EQ(code, 0);
}

// One round by the bot, reported to the board; gives the status line.
nlohmann::json RankedRound(const TempDataDir& dir, const std::string& board,
                           const std::string& extra = "") {
    int code = -1;
    const std::string out =
        RunGame("--autoplay human --until-gameover --seed 5 --board " + board + " --data-dir " +
                    dir.Path() + " --trace " + dir.Path() + "/trace.jsonl --dump-ui " + dir.Path() +
                    "/ui.json " + extra + " --status",
                &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out.find(TOKEN), std::string::npos);
    return nlohmann::json::parse(out);
}

std::vector<nlohmann::json> Events(const TempDataDir& dir, const std::string& event) {
    std::vector<nlohmann::json> out;
    for (const auto& e : ReadTrace(dir.Path() + "/trace.jsonl"))
        if (e["event"] == event) out.push_back(e);
    return out;
}

// A column of one row of the data folder's store.
std::vector<std::string> StoreColumn(const TempDataDir& dir, const char* sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> out;
    if (sqlite3_open((dir.Path() + "/prefs.sqlite3").c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK)
            while (sqlite3_step(q) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(q, 0);
                out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return out;
}

std::string RankText(const TempDataDir& dir) {
    std::ifstream in(dir.Path() + "/ui.json");
    const nlohmann::json ui = nlohmann::json::parse(in, nullptr, false);
    std::function<std::string(const nlohmann::json&)> find = [&](const nlohmann::json& node) {
        if (node.value("name", "") == "Rank") return node.value("text", "");
        if (node.contains("children"))
            for (const auto& c : node["children"])
                if (std::string t = find(c); !t.empty()) return t;
        return std::string();
    };
    return ui.is_discarded() ? "" : find(ui);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BoardRunTest, ARankedPlayIsTheTicketsSeedAndItsRecordReplaysToTheReportedScore) {
    Board board;
    TempDataDir dir;
    FirstStart(dir, board.Url());
    // The player is made before anything else, and keeps its token in the store only.
    const auto all = board.server.Requests();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].method + " " + all[0].path, "POST /v1/players");
    EXPECT_EQ(nlohmann::json::parse(all[0].body, nullptr, false), nlohmann::json::object());
    EXPECT_EQ(all[1].method + " " + all[1].path, "POST /v1/tickets");
    EXPECT_EQ(all[1].Header("Authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(StoreColumn(dir, "SELECT token FROM board_account"), std::vector<std::string>{TOKEN});
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() + "/prefs.sqlite3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holding the token is readable by others";

    const nlohmann::json status =
        RankedRound(dir, board.Url(), "--record " + dir.Path() + "/run.rec");
    // The play was generated from the ticket's seed.
    const auto seeds = Events(dir, "seed");
    ASSERT_EQ(seeds.size(), 2u);
    EXPECT_EQ(seeds[1]["value"], TICKET_SEED);
    EXPECT_EQ(seeds[1]["ticket"], true);
    EXPECT_EQ(ReadAll(dir.Path() + "/trace.jsonl").find(TOKEN), std::string::npos);
    EXPECT_EQ(ReadAll(dir.Path() + "/run.rec").find(TOKEN), std::string::npos);
    EXPECT_EQ(board.Requests("POST", "/v1/players").size(), 1u);  // made once, kept

    const auto scores = board.Requests("POST", "/v1/scores");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].Header("Authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(scores[0].Header("Content-Type"), "application/json");
    const nlohmann::json sent = nlohmann::json::parse(scores[0].body, nullptr, false);
    ASSERT_TRUE(sent.is_object()) << scores[0].body;
    EXPECT_EQ(sent["player"], "p-1");
    EXPECT_EQ(sent["ticket"], "tk-1");
    EXPECT_EQ(sent["score"], status["score"]);
    const std::string record = sent["record"].get<std::string>();
    EXPECT_EQ(record.rfind("version 2\nseed " + std::to_string(TICKET_SEED) +
                               "\nscreen 640x1136\nticket tk-1\n",
                           0),
              0u)
        << record.substr(0, 200);
    // The run's own record says when the ticket came in, and replays the same play too.
    EXPECT_NE(ReadAll(dir.Path() + "/run.rec").find(" ticket tk-1 " + std::to_string(TICKET_SEED)),
              std::string::npos);

    // What the server does with it: a headless replay in a data folder of its own.
    std::ofstream(dir.Path() + "/sent.rec") << record;
    for (const std::string& rec : {dir.Path() + "/sent.rec", dir.Path() + "/run.rec"}) {
        TempDataDir replayDir;
        int code = -1;
        const nlohmann::json replay = nlohmann::json::parse(RunGame(
            "--until-gameover --input " + rec + " --data-dir " + replayDir.Path() + " --status",
            &code));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(replay["score"], status["score"]) << rec;
        EXPECT_EQ(replay["gameOvers"], 1);
    }
}

TEST(BoardRunTest, TheStandingComesFromTheBoardThenItsLastAnswerThenTheLocalBoard) {
    Board board;
    TempDataDir dir;
    FirstStart(dir, board.Url());
    RankedRound(dir, board.Url());  // keeps the board's answer
    EXPECT_FALSE(board.Requests("GET", "/v1/top").empty());
    EXPECT_EQ(board.Requests("GET", "/v1/top")[0].target, "/v1/top?n=1");
    // Every load of a later play reads the board's best: the kept answer at once, however
    // quick the play, then the fresh one if it lands in time.
    auto loads = [&] {
        std::vector<nlohmann::json> out;
        for (const auto& e : Events(dir, "leaderboard"))
            if (e["action"] == "load") out.push_back(e["score"]);
        return out;
    };
    const nlohmann::json first = RankedRound(dir, board.Url());
    ASSERT_FALSE(loads().empty());
    for (const auto& load : loads()) EXPECT_EQ(load, 500);
    // The standing is worked out as ever, against the board's best.
    char expected[32];
    std::snprintf(expected, sizeof expected, "TOP %.1f%%",
                  (1.0f - static_cast<float>(first["score"].get<int>()) / 500.0f) * 100.0f);
    EXPECT_EQ(RankText(dir), expected);

    // The server gone: the last answer, kept in the store.
    const std::string url = board.Url();
    board.server.Stop();
    RankedRound(dir, url);
    ASSERT_FALSE(loads().empty());
    for (const auto& load : loads()) EXPECT_EQ(load, 500);

    // Never answered: the local board, which holds the plays of this folder.
    TempDataDir fresh;
    int code = -1;
    const nlohmann::json local = nlohmann::json::parse(RunGame(
        "--autoplay human --until-gameover --seed 5 --status --data-dir " + fresh.Path(), &code));
    EXPECT_EQ(code, 0);
    RankedRound(fresh, url);
    std::vector<nlohmann::json> freshLoads;
    for (const auto& e : Events(fresh, "leaderboard"))
        if (e["action"] == "load") freshLoads.push_back(e["score"]);
    ASSERT_FALSE(freshLoads.empty());
    for (const auto& load : freshLoads) EXPECT_EQ(load, local["best"]);
}

TEST(BoardRunTest, AReportTheServerCannotTakeWaitsForTheNextStartAndGoesOnce) {
    Board board;
    TempDataDir dir;
    FirstStart(dir, board.Url());
    board.SetScores(503, {{"error", "replays are busy"}});
    const nlohmann::json status = RankedRound(dir, board.Url());
    std::vector<nlohmann::json> reports;
    for (const auto& e : Events(dir, "board"))
        if (e["request"] == "POST /v1/scores") reports.push_back(e);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["status"], 503);
    EXPECT_EQ(reports[0]["result"], "kept");
    EXPECT_EQ(StoreColumn(dir, "SELECT score FROM board_outbox"),
              std::vector<std::string>{std::to_string(status["score"].get<int>())});

    // Back up: the next start sends it, once.
    board.SetScores(200, {{"accepted", true}, {"best", 9}, {"rank", 1}, {"players", 1}});
    int code = -1;
    RunGame("--frames 30 --board " + board.Url() + " --data-dir " + dir.Path(), &code);
    EXPECT_EQ(code, 0);
    RunGame("--frames 30 --board " + board.Url() + " --data-dir " + dir.Path(), &code);
    const auto sent = board.Requests("POST", "/v1/scores");
    ASSERT_EQ(sent.size(), 2u);  // the 503 and the one that went through
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_TRUE(StoreColumn(dir, "SELECT score FROM board_outbox").empty());
}

TEST(BoardRunTest, ARefusedReportIsDroppedWithOneTraceLine) {
    for (const int refusal : {409, 422}) {
        SCOPED_TRACE(refusal);
        Board board;
        TempDataDir dir;
        FirstStart(dir, board.Url());
        board.SetScores(refusal, {{"error", "the replay does not reach that score"}});
        RankedRound(dir, board.Url());
        std::vector<nlohmann::json> reports;
        for (const auto& e : Events(dir, "board"))
            if (e["request"] == "POST /v1/scores") reports.push_back(e);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0]["status"], refusal);
        EXPECT_EQ(reports[0]["result"], "dropped");
        EXPECT_EQ(reports[0]["reason"], "the replay does not reach that score");
        EXPECT_TRUE(StoreColumn(dir, "SELECT score FROM board_outbox").empty());
    }
}

TEST(BoardRunTest, TheRunWaitsForAReportInFlightAndKeepsOneThatNeverAnswers) {
    Board board;
    TempDataDir dir;
    FirstStart(dir, board.Url());
    // Slow: the answer trickles in after the run's last frame.
    TestHttpServer::Response slow;
    slow.body = R"({"accepted":true,"best":9,"rank":1,"players":1})";
    slow.pieceBytes = 8;
    slow.pieceMilliseconds = 150;
    board.server.SetRoute("/v1/scores", slow);
    RankedRound(dir, board.Url());
    std::vector<std::string> results;
    for (const auto& e : Events(dir, "board"))
        if (e["request"] == "POST /v1/scores") results.push_back(e["result"]);
    EXPECT_EQ(results, std::vector<std::string>{"accepted"});

    // Silent: the run still ends, the report kept for the next start.
    TempDataDir second;
    FirstStart(second, board.Url());
    board.server.SetNoAnswer("/v1/scores");
    RankedRound(second, board.Url());
    EXPECT_EQ(StoreColumn(second, "SELECT COUNT(*) FROM board_outbox"),
              std::vector<std::string>{"1"});
}

TEST(BoardRunTest, ASignalDuringTheWaitAtExitEndsTheRunAndKeepsTheReport) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Board board;
        TempDataDir dir;
        FirstStart(dir, board.Url());
        board.server.SetNoAnswer("/v1/scores");
        const std::string status = dir.Path() + "/status.json";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::freopen(status.c_str(), "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            const std::string url = board.Url();
            ::execl(FROSTCLIMB_BIN, FROSTCLIMB_BIN, "--headless", "--server",
                    "file:///nonexistent-frostclimb-content/", "--autoplay", "human",
                    "--until-gameover", "--seed", "5", "--board", url.c_str(), "--data-dir",
                    dir.Path().c_str(), "--status", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The report has gone out and will never be answered: the run ends 120 frames after its
        // game over (a blink headless) and then waits for it.
        const auto start = std::chrono::steady_clock::now();
        while (board.Requests("POST", "/v1/scores").empty() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(board.Requests("POST", "/v1/scores").empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int code = -1;
        ASSERT_EQ(::waitpid(child, &code, WNOHANG), 0) << "the run did not wait for the board";
        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(child, sig), 0);
        ASSERT_EQ(::waitpid(child, &code, 0), child);
        const auto took = std::chrono::steady_clock::now() - signalled;
        // Well below the 10 s the run would wait: the signal cut it short.
        EXPECT_LT(took, std::chrono::seconds(3));
        ASSERT_TRUE(WIFEXITED(code));
        EXPECT_EQ(WEXITSTATUS(code), 0);
        std::ifstream statusFile(status);
        const std::string line{std::istreambuf_iterator<char>(statusFile), {}};
        EXPECT_EQ(nlohmann::json::parse(line)["exit"], "gameover") << line;
        EXPECT_EQ(StoreColumn(dir, "SELECT COUNT(*) FROM board_outbox"),
                  std::vector<std::string>{"1"});
    }
}

TEST(BoardRunTest, WithoutATicketThePlayStaysOnTheLocalBoard) {
    Board board;
    board.server.SetRoute("/v1/tickets", 503, "{}");
    TempDataDir dir;
    FirstStart(dir, board.Url());
    const nlohmann::json status = RankedRound(dir, board.Url());
    EXPECT_TRUE(board.Requests("POST", "/v1/scores").empty());
    EXPECT_EQ(Events(dir, "seed").size(), 1u);
    EXPECT_EQ(status["best"], status["score"]);  // the local board and saved best have it
}

}  // namespace

namespace {

TEST(BoardRunTest, ATicketOnTheCommandLineIsPlayedAndWrittenIntoTheRecord) {
    TempDataDir dir;
    const std::string rec = dir.Path() + "/bot.rec";
    int code = -1;
    const nlohmann::json played = nlohmann::json::parse(
        RunGame("--autoplay human --until-gameover --ticket t-9 --seed 4242 --record " + rec +
                    " --status --data-dir " + dir.Path(),
                &code));
    EXPECT_EQ(code, 0);
    // The header names the content server too: the record's downloads answer its addresses.
    const std::string header = ReadAll(rec);
    EXPECT_EQ(header.rfind("version 2\nseed 4242\nscreen 640x1136\nserver file:///", 0), 0u);
    EXPECT_NE(header.find("/\nticket t-9\n"), std::string::npos);
    TempDataDir replayDir;
    const std::string trace = replayDir.Path() + "/trace.jsonl";
    const nlohmann::json replay =
        nlohmann::json::parse(RunGame("--until-gameover --input " + rec + " --trace " + trace +
                                          " --status --data-dir " + replayDir.Path(),
                                      &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(replay["score"], played["score"]);
    int ticketSeeds = 0;
    for (const auto& e : ReadTrace(trace))
        if (e["event"] == "seed" && e.value("ticket", false) && e["value"] == 4242) ++ticketSeeds;
    EXPECT_EQ(ticketSeeds, 1);

    // A ticket needs its seed, and a record plays only the ticket it was made with.
    for (const std::string& args :
         {std::string("--ticket t-9"), "--ticket t-8 --input " + rec, std::string("--ticket")}) {
        RunGame("--frames 10 --data-dir " + dir.Path() + " " + args, &code);
        EXPECT_EQ(code, 2) << args;
    }
}

}  // namespace
