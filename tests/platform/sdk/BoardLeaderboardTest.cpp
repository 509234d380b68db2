// The shared board behind the social manager: the RANK screen and the standing from the
// server's answers, and what stands in for them when there are none.
#include "platform/sdk/BoardLeaderboard.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gameplay/Config.h"
#include "platform/host/HostOverlays.h"
#include "platform/sdk/LocalLeaderboard.h"
#include "services/SocialManager.h"
#include "tests/services/ServicesFixture.h"
#include "tests/support/TestHttpServer.h"

namespace {

using fc::BoardLeaderboard;
using fc::GameServices;
using fc::test::TestHttpServer;

// Has to match the token in the player answer that SetUp routes, since the bearer header of a
// later request is compared with it.
constexpr const char* TOKEN = "31337feedbeef";

// A well-formed answer except for a name of 100000 characters, so only its length can get it
// refused. The text is static because a test keeps its c_str() pointer in a table.
const std::string& LongName() {
    static const std::string body =
        R"({"players": 1, "top": [{"name": ")" + std::string(100000, 'n') + R"(", "score": 1}]})";
    return body;
}

// The 101 rows are valid one by one and agree with the players count, which leaves their number as
// the only reason to refuse them. The comma goes before each row but the first, where i is 0, to
// keep the JSON valid.
const std::string& ManyRows() {
    static const std::string body = [] {
        std::string rows;
        for (int i = 0; i < 101; ++i)
            rows += std::string(i ? "," : "") + R"({"name":"x","score":1})";
        return R"({"players": 101, "top": [)" + rows + "]}";
    }();
    return body;
}

// Works on its own connection and takes several statements at once, separated by semicolons. A
// failed ASSERT leaves only this helper, not the test that called it.
void Exec(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class BoardLeaderboardTest : public ServicesFixture {
protected:
    // The routes stand before any board is opened. The player's rank of 12 lies outside the four
    // rows of the top, so the own row has to come from its own request.
    void SetUp() override {
        ServicesFixture::SetUp();
        ASSERT_TRUE(server.Start());
        server.SetRoute("/v1/players", 200, R"({"player": 17, "token": "31337feedbeef"})");
        server.SetRoute("/v1/tickets", 200, R"({"ticket": 5, "seed": 99})");
        server.SetRoute("/v1/top", 200,
                        R"({"players": 40, "top": [{"name": "Walrus-1", "score": 900},
                            {"name": "Seal-2", "score": 700}, {"name": "Orca-3", "score": 700},
                            {"name": "Tern-4", "score": 20}]})");
        server.SetRoute("/v1/players/17", 200,
                        R"({"name": "Penguin-4821", "best": 300, "rank": 12, "players": 40})");
        StartGameManager();
        Frames(1);
    }
    // Both registrations are cleared before the test drops its own reference, and all of that
    // comes before the base teardown, so no board of this test is registered while that runs.
    void TearDown() override {
        BoardLeaderboard::SetActive(nullptr);
        GameServices::SetLeaderboard(nullptr);
        board.reset();
        ServicesFixture::TearDown();
    }

    std::shared_ptr<BoardLeaderboard> Open(const std::string& url) {
        const std::string store = DataFolder() + "/prefs.sqlite3";
        auto b = std::make_shared<BoardLeaderboard>(
            url, store, Config::LEADERBOARD_STRING, GameServices::LOCAL_PLAYER_ID,
            std::make_shared<fc::LocalLeaderboard>(store, GameServices::LOCAL_PLAYER_ID,
                                                   GameServices::LOCAL_PLAYER_NAME));
        GameServices::SetLeaderboard(b);
        BoardLeaderboard::SetActive(b);
        return b;
    }

    // Frames until `done` holds or the board has been idle for a while (a bounded wait for
    // the board's thread, not a measure of time).
    template <class Done>
    void FramesUntil(Done done) {
        // The condition is tested before each round, so one that already holds costs no frame.
        // After 1000 rounds the wait ends without failing, which is why callers check the
        // condition again.
        for (int i = 0; i < 1000 && !done(); ++i) {
            NetFrames(1);
            board->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    TestHttpServer server;
    // FramesUntil calls through this pointer, so it must be set before any wait.
    std::shared_ptr<BoardLeaderboard> board;
};

TEST_F(BoardLeaderboardTest, RankOpensOnTheServersTopAndOwnRowOnceTheyAnswered) {
    board = Open(server.Url("/"));
    board->Start();
    SocialManager::Instance()->ShowLeaderboardUI();
    EXPECT_FALSE(fc::HostOverlays::Any()) << "not before the server answered";
    FramesUntil([] { return fc::HostOverlays::Any(); });
    ASSERT_TRUE(fc::HostOverlays::Any());
    const fc::HostOverlay screen = fc::HostOverlays::Snapshot().at(0);
    std::vector<std::string> rows;
    // Each row becomes one string, so the whole screen is compared at once. The score 20 gets rank
    // 4 because three rows are ahead of it, while 12 is taken from the server's answer about the
    // player and is not the row's position, which would be 5.
    for (const auto& r : screen.rows)
        rows.push_back(r.rank + " " + r.name + " " + r.value + (r.marked ? " *" : ""));
    // Equal scores share a rank; the player's own row comes below the top with its rank.
    EXPECT_EQ(rows, (std::vector<std::string>{"1 Walrus-1 900", "2 Seal-2 700", "2 Orca-3 700",
                                              "4 Tern-4 20", "12 Penguin-4821 300 *"}));

    // The player is made first because its id 17 is part of the last address and its token goes
    // into that request's header.
    std::vector<std::string> asked;
    for (const auto& r : server.Requests()) asked.push_back(r.method + " " + r.target);
    EXPECT_EQ(asked, (std::vector<std::string>{"POST /v1/players", "POST /v1/tickets",
                                               "GET /v1/top?n=10", "GET /v1/players/17"}));
    // Asserted and not just expected, since the next checks index up to request 3.
    ASSERT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(server.Requests()[3].Header("Authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(server.Requests()[2].Header("Authorization"), "") << "the top needs no token";
    // A numeric ticket is kept as the server gave it.
    ASSERT_TRUE(board->HeldTicket());
    EXPECT_EQ(board->HeldTicket()->id, 5);
    EXPECT_EQ(board->HeldTicket()->seed, 99);
    // The 40 is the server's own players figure; the top it sent has only four rows.
    EXPECT_EQ(board->Count(Config::LEADERBOARD_STRING, fc::Leaderboard::Span::AllTime), 40);
}

TEST_F(BoardLeaderboardTest, TheStandingIsFormedAgainstTheServersBest) {
    board = Open(server.Url("/"));
    SocialManager* social = SocialManager::Instance();
    social->InitTopPercent(Config::LEADERBOARD_STRING);
    // This call takes no callback, so the wait watches the figure itself. The expected values fit
    // a share of the server's best of 900: 450 is half of it and gives 50.0, 0 gives 100.0, and
    // 900 gives 0.01 where plain arithmetic would give 0.
    FramesUntil([&] { return social->GetTopPercentPrecess(450) == "50.0"; });
    EXPECT_EQ(social->GetTopPercentPrecess(450), "50.0");
    EXPECT_EQ(social->GetTopPercentPrecess(0), "100.0");
    EXPECT_EQ(social->GetTopPercentPrecess(900), "0.01");
    // One row is enough here, because only the best score is needed.
    EXPECT_EQ(server.Requests().back().target, "/v1/top?n=1");
}

TEST_F(BoardLeaderboardTest, AnAnswerOfAnotherShapeCountsAsNoneAndTheLastOneStands) {
    // The local board holds the player's 120.
    GameServices::ReportScore(120, Config::LEADERBOARD_STRING, nullptr);
    // No server board has been opened yet when this score is reported. Open later puts a local
    // board over the same file, and that is where the 120 is found again.
    Frames(1);
    // Each case is wrong in one respect. The 503 carries a readable body, so its status alone must
    // rule it out, and 9223372036854775808 is exactly one more than an int64 can hold.
    const struct {
        int status;
        const char* body;
    } bad[] = {
        {200, "not json"},
        {200, R"({"top": []})"},
        {200, R"({"players": 1, "top": [{"name": "x", "score": "12"}]})"},
        {200, R"({"players": -1, "top": []})"},
        {503, R"({"players": 1, "top": [{"name": "x", "score": 12}]})"},
        // Past int64, a name no board gives, more rows than asked for at most.
        {200, R"({"players": 1, "top": [{"name": "x", "score": 18446744073709551615}]})"},
        {200, R"({"players": 9223372036854775808, "top": []})"},
        {200, LongName().c_str()},
        {200, ManyRows().c_str()},
    };
    // Gives -1 for no answer or no rows, which cannot be mistaken for the 120 or 900 expected
    // below. It reads `board` at the time of the call, so it follows each newly opened one.
    auto top = [&] {
        auto rows = board->Top(Config::LEADERBOARD_STRING, fc::Leaderboard::Span::AllTime, 1);
        return rows && !rows->empty() ? rows->front().value : -1;
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.body);
        server.SetRoute("/v1/top", c.status, c.body);
        // A new board for each case, opened over the same file. If a refused answer had been
        // stored, a later case would show it in place of 120.
        board = Open(server.Url("/"));
        bool done = false;
        board->Refresh(1, false, [&] { done = true; });
        FramesUntil([&] { return done; });
        // The callback has to come for a refused answer too, or whoever waits on Refresh would
        // wait for ever.
        ASSERT_TRUE(done);
        EXPECT_EQ(top(), 120) << "never answered: the local board";
    }
    server.SetRoute("/v1/top", 200,
                    R"({"players": 2, "top": [{"name": "Walrus-1", "score": 900}]})");
    bool done = false;
    board->Refresh(1, false, [&] { done = true; });
    FramesUntil([&] { return done; });
    // The local 120 is still there, but one good answer from the server takes precedence over it.
    EXPECT_EQ(top(), 900);
    // Gone: a new start answers from the stored answer, with the server's row count.
    server.Stop();
    board = Open(server.Url("/"));
    done = false;
    board->Refresh(1, false, [&] { done = true; });
    FramesUntil([&] { return done; });
    ASSERT_TRUE(done);
    EXPECT_EQ(top(), 900);
    // One row was sent with a players count of 2, so this 2 can only be the stored count and not
    // the number of stored rows.
    EXPECT_EQ(board->Count(Config::LEADERBOARD_STRING, fc::Leaderboard::Span::AllTime), 2);
}

// What the client keeps it sends again on every later request (the token in a header, the id
// in an address): an answer no board gives is no answer, nothing of it is kept, and a later
// start asks again.
TEST_F(BoardLeaderboardTest, AnAnswerNoBoardGivesIsNotKeptAndAskedForAgain) {
    const std::string huge(100000, 'a');
    const std::string good = R"({"player": 17, "token": "31337feedbeef"})";
    // The token of 257 letters is one over the 256 that the header checks below allow, and its
    // letters are valid ones, so only the length is wrong. The id "17/../top" would lead to
    // another address if it were put into a path.
    const struct {
        const char* route;
        std::string body;
    } bad[] = {
        {"/v1/players", R"({"player": 17, "token": ")" + huge + R"("})"},
        {"/v1/players", R"({"player": 17, "token": ")" + std::string(257, 'a') + R"("})"},
        {"/v1/players", R"({"player": 17, "token": "31337-feed"})"},
        {"/v1/players", R"({"player": 17, "token": "31337FEED"})"},
        {"/v1/players", R"({"player": 18446744073709551615, "token": "31337feedbeef"})"},
        {"/v1/players", R"({"player": 123456789012345678901234567890, "token": "31337feedbeef"})"},
        {"/v1/players", R"({"player": -3, "token": "31337feedbeef"})"},
        {"/v1/players", R"({"player": ")" + huge + R"(", "token": "31337feedbeef"})"},
        {"/v1/players", R"({"player": "17/../top", "token": "31337feedbeef"})"},
        {"/v1/tickets", R"({"ticket": 18446744073709551615, "seed": 99})"},
        {"/v1/tickets", R"({"ticket": ")" + std::string(65, 't') + R"(", "seed": 99})"},
        {"/v1/tickets", R"({"ticket": 5, "seed": 18446744073709551615})"},
    };
    const std::string store = DataFolder() + "/prefs.sqlite3";
    board = Open(server.Url("/"));  // makes the board's tables
    for (const auto& c : bad) {
        // Cut to 80 characters because some bodies are over 100000 long.
        SCOPED_TRACE(std::string(c.route) + " " + c.body.substr(0, 80));
        // The old board is let go before its rows are deleted, so that each case starts with
        // neither an account nor a ticket.
        board.reset();
        Exec(store, "DELETE FROM board_account; DELETE FROM board_ticket");
        // Both routes go back to good answers before the one under test is replaced, so just one
        // answer is bad in each case. The replacement has to come last.
        server.SetRoute("/v1/players", 200, good);
        server.SetRoute("/v1/tickets", 200, R"({"ticket": 5, "seed": 99})");
        server.SetRoute(c.route, 200, c.body);
        // Taken before the board opens, so that only trace entries of this case are searched
        // below.
        const size_t traced = Traced("board").size();
        board = Open(server.Url("/"));
        board->Start();
        // No ticket will arrive here, so the wait is for the board to have nothing left under way.
        FramesUntil([&] { return !board->TicketComing() && board->Pending() == 0; });
        board->Poll();
        const auto lines = Traced("board");
        std::vector<std::string> results;
        for (size_t i = traced; i < lines.size(); ++i)
            results.push_back(lines[i]["request"].get<std::string>() + " " +
                              lines[i]["result"].get<std::string>());
        EXPECT_NE(std::find(results.begin(), results.end(),
                            std::string("POST ") + c.route + " unreadable"),
                  results.end())
            << testing::PrintToString(results);
        EXPECT_FALSE(board->HeldTicket());
        // "Bearer " is 7 characters and the longest token allowed is 256. The server's list goes
        // back to the start of the test, so earlier cases are checked again too.
        for (const auto& r : server.Requests())
            EXPECT_LE(r.Header("Authorization").size(), 7u + 256u) << r.target;
        // Only a good player is kept; it is asked for again at the next start.
        board.reset();
        server.SetRoute(
            c.route, 200,
            std::string(c.route) == "/v1/players" ? good : R"({"ticket": 5, "seed": 99})");
        board = Open(server.Url("/"));
        board->Start();
        FramesUntil([&] { return board->HeldTicket().has_value(); });
        ASSERT_TRUE(board->HeldTicket());
        // The last request carries the good token, which shows that none of the refused ones was
        // kept in its place.
        EXPECT_EQ(server.Requests().back().Header("Authorization"), "Bearer 31337feedbeef");
    }

    // A token kept by an older build unchecked is no account: a new player is made.
    board.reset();
    // Writing the row directly goes round the check made on answers. The ticket is deleted as
    // well, so that Start has a reason to ask for one.
    Exec(store,
         ("DELETE FROM board_ticket; UPDATE board_account SET token = '" + huge + "'").c_str());
    // The list of requests only grows, so this count is also the index of the first request the
    // new board makes.
    const size_t asked = server.Requests().size();
    board = Open(server.Url("/"));
    board->Start();
    FramesUntil([&] { return board->HeldTicket().has_value(); });
    ASSERT_TRUE(board->HeldTicket());
    const auto requests = server.Requests();
    ASSERT_GT(requests.size(), asked);
    EXPECT_EQ(requests[asked].target, "/v1/players");
    for (size_t i = asked; i < requests.size(); ++i)
        EXPECT_LE(requests[i].Header("Authorization").size(), 7u + 256u) << requests[i].target;
}

}  // namespace
