// The shared board behind the social manager: the RANK screen and the standing from the
// server's answers, and what stands in for them when there are none.
#include "platform/sdk/BoardLeaderboard.h"

#include <gtest/gtest.h>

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

constexpr const char* TOKEN = "tok-31337";

class BoardLeaderboardTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        ASSERT_TRUE(server.Start());
        server.SetRoute("/v1/players", 200, R"({"player": 17, "token": "tok-31337"})");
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
        for (int i = 0; i < 1000 && !done(); ++i) {
            NetFrames(1);
            board->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    TestHttpServer server;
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
    for (const auto& r : screen.rows)
        rows.push_back(r.rank + " " + r.name + " " + r.value + (r.marked ? " *" : ""));
    // Equal scores share a rank; the player's own row comes below the top with its rank.
    EXPECT_EQ(rows, (std::vector<std::string>{"1 Walrus-1 900", "2 Seal-2 700", "2 Orca-3 700",
                                              "4 Tern-4 20", "12 Penguin-4821 300 *"}));

    std::vector<std::string> asked;
    for (const auto& r : server.Requests()) asked.push_back(r.method + " " + r.target);
    EXPECT_EQ(asked, (std::vector<std::string>{"POST /v1/players", "POST /v1/tickets",
                                               "GET /v1/top?n=10", "GET /v1/players/17"}));
    ASSERT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(server.Requests()[3].Header("Authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(server.Requests()[2].Header("Authorization"), "") << "the top needs no token";
    // A numeric ticket is kept as the server gave it.
    ASSERT_TRUE(board->HeldTicket());
    EXPECT_EQ(board->HeldTicket()->id, 5);
    EXPECT_EQ(board->HeldTicket()->seed, 99);
    EXPECT_EQ(board->Count(Config::LEADERBOARD_STRING, fc::Leaderboard::Span::AllTime), 40);
}

TEST_F(BoardLeaderboardTest, TheStandingIsFormedAgainstTheServersBest) {
    board = Open(server.Url("/"));
    SocialManager* social = SocialManager::Instance();
    social->InitTopPercent(Config::LEADERBOARD_STRING);
    FramesUntil([&] { return social->GetTopPercentPrecess(450) == "50.0"; });
    EXPECT_EQ(social->GetTopPercentPrecess(450), "50.0");
    EXPECT_EQ(social->GetTopPercentPrecess(0), "100.0");
    EXPECT_EQ(social->GetTopPercentPrecess(900), "0.01");
    EXPECT_EQ(server.Requests().back().target, "/v1/top?n=1");
}

TEST_F(BoardLeaderboardTest, AnAnswerOfAnotherShapeCountsAsNoneAndTheLastOneStands) {
    // The local board holds the player's 120.
    GameServices::ReportScore(120, Config::LEADERBOARD_STRING, nullptr);
    Frames(1);
    const struct {
        int status;
        const char* body;
    } bad[] = {
        {200, "not json"},
        {200, R"({"top": []})"},
        {200, R"({"players": 1, "top": [{"name": "x", "score": "12"}]})"},
        {200, R"({"players": -1, "top": []})"},
        {503, R"({"players": 1, "top": [{"name": "x", "score": 12}]})"},
    };
    auto top = [&] {
        auto rows = board->Top(Config::LEADERBOARD_STRING, fc::Leaderboard::Span::AllTime, 1);
        return rows && !rows->empty() ? rows->front().value : -1;
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.body);
        server.SetRoute("/v1/top", c.status, c.body);
        board = Open(server.Url("/"));
        bool done = false;
        board->Refresh(1, false, [&] { done = true; });
        FramesUntil([&] { return done; });
        ASSERT_TRUE(done);
        EXPECT_EQ(top(), 120) << "never answered: the local board";
    }
    server.SetRoute("/v1/top", 200,
                    R"({"players": 2, "top": [{"name": "Walrus-1", "score": 900}]})");
    bool done = false;
    board->Refresh(1, false, [&] { done = true; });
    FramesUntil([&] { return done; });
    EXPECT_EQ(top(), 900);
    // Gone: a new start answers from the stored answer, with the server's row count.
    server.Stop();
    board = Open(server.Url("/"));
    done = false;
    board->Refresh(1, false, [&] { done = true; });
    FramesUntil([&] { return done; });
    ASSERT_TRUE(done);
    EXPECT_EQ(top(), 900);
    EXPECT_EQ(board->Count(Config::LEADERBOARD_STRING, fc::Leaderboard::Span::AllTime), 2);
}

}  // namespace
