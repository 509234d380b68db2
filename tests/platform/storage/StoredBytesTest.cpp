// Every SQLite store of the game and the board gives back what it was given, byte for byte:
// a U+0000 inside a value, controls and bytes that are no UTF-8 included. Each goes through the
// store's own interface onto a real file and is read back from it.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/SqliteStore.h"
#include "platform/host/HostOverlays.h"
#include "platform/sdk/BoardLeaderboard.h"
#include "platform/sdk/GameServices.h"
#include "platform/sdk/LocalLeaderboard.h"
#include "platform/storage/KeyValueStore.h"
#include "tests/platform/sdk/SdkTestFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace fc {
namespace {

struct Awkward {
    std::string bytes;
    bool utf8;  // JSON carries only UTF-8, so the board server's reports take only these
};

// Values a reader that stops at U+0000 (or a writer that measures with strlen) would cut.
const std::vector<Awkward> VALUES = {
    {std::string("nul\0inside", 10), true}, {std::string("\0leading", 8), true},
    {std::string("trailing\0", 9), true},   {"\x01\x1F\x7F\t\n\r", true},
    {"w\xEF\xBF\xBD\xD6\x8CI", true},       {std::string("\xFF\xFE\0\xC0", 4), false},
};

class StoredBytes : public test::SdkFixture {
protected:
    std::string StoreFile() const { return DataFolder() + "/" + KeyValueStore::FILE_NAME; }
};

TEST_F(StoredBytes, TheKeyValueStoreKeepsKeysAndValues) {
    {
        auto store = KeyValueStore::Open(DataFolder());
        ASSERT_TRUE(store);
        for (const Awkward& v : VALUES) store->SetString("key " + v.bytes, "value " + v.bytes);
        ASSERT_TRUE(store->Commit());
    }
    auto store = KeyValueStore::Open(DataFolder());
    ASSERT_TRUE(store);
    for (const Awkward& v : VALUES)
        EXPECT_EQ(store->GetString("key " + v.bytes), "value " + v.bytes)
            << testing::PrintToString(v.bytes);
    EXPECT_EQ(store->Keys().size(), VALUES.size());
}

TEST_F(StoredBytes, TheLocalLeaderboardKeepsBoardsPlayersAndNames) {
    LocalLeaderboard board(StoreFile(), "me", "Me");
    for (size_t i = 0; i < VALUES.size(); ++i)
        ASSERT_TRUE(board.Submit(VALUES[i].bytes, VALUES[i].bytes, "name " + VALUES[i].bytes,
                                 static_cast<int64_t>(100 + i)));
    LocalLeaderboard reread(StoreFile(), "me", "Me");
    const auto boards = reread.Boards();
    ASSERT_TRUE(boards);
    std::vector<std::string> expected;
    for (const Awkward& v : VALUES) expected.push_back(v.bytes);
    std::vector<std::string> got = *boards;
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    for (size_t i = 0; i < VALUES.size(); ++i) {
        const std::string& v = VALUES[i].bytes;
        SCOPED_TRACE(testing::PrintToString(v));
        const auto top = reread.Top(v, Leaderboard::Span::AllTime, 5);
        ASSERT_TRUE(top);
        ASSERT_EQ(top->size(), 1u) << "each board holds its own score only";
        EXPECT_EQ(top->front().player, v);
        EXPECT_EQ(top->front().name, "name " + v);
        EXPECT_EQ(top->front().value, static_cast<int64_t>(100 + i));
        const auto own = reread.Standing(v, v, Leaderboard::Span::AllTime);
        ASSERT_TRUE(own);
        EXPECT_EQ(own->name, "name " + v);
        EXPECT_EQ(reread.Count(v, Leaderboard::Span::Daily), 1);
    }
}

// The account's player and name are the service's own constants: only achievements take ours.
TEST_F(StoredBytes, GameServicesKeepAchievementIds) {
    GameServices::InitializeInstance({});
    GameServices::Activate();
    std::optional<bool> signedIn;
    GameServices::Authenticate([&](bool ok) { signedIn = ok; });
    Frames(1);
    ASSERT_EQ(signedIn, true);
    std::vector<bool> answers;
    for (const Awkward& v : VALUES)
        GameServices::ReportProgress(v.bytes, 50.0, [&](bool ok) { answers.push_back(ok); });
    Frames(1);
    EXPECT_EQ(answers, std::vector<bool>(VALUES.size(), true));

    GameServices::ShowAchievementsUI();
    const std::vector<HostOverlay> overlays = HostOverlays::Snapshot();
    ASSERT_EQ(overlays.size(), 1u);
    std::vector<std::string> shown;
    for (const HostOverlayRow& row : overlays[0].rows) shown.push_back(row.name);
    std::vector<std::string> expected;
    for (const Awkward& v : VALUES) expected.push_back(v.bytes);
    std::sort(expected.begin(), expected.end());  // the screen lists them in byte order
    EXPECT_EQ(shown, expected);
}

// Of what the board client keeps, only a report's record is the game's own text: the rest is
// the server's JSON, kept as JSON.
TEST_F(StoredBytes, TheBoardClientKeepsTheRecordsOfItsReports) {
    test::TestHttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetRoute("/v1/players", 200, R"({"player": 17, "token": "70c1"})");
    server.SetRoute("/v1/tickets", 200, R"({"ticket": 5, "seed": 99})");
    server.SetRoute("/v1/scores", 200, R"({"accepted": true})");
    // The local board on a file of its own: a score it had to put off would outlive the folder.
    auto local = std::make_shared<LocalLeaderboard>(DataFolder() + "/local.sqlite3", "me", "Me");
    BoardLeaderboard board(server.Url("/"), StoreFile(), "board-1", "me", local);
    std::vector<std::string> records;
    for (const Awkward& v : VALUES) {
        if (!v.utf8) continue;
        records.push_back("record " + v.bytes);
        board.SetRankedPlay({5, 99}, [record = records.back()] { return record; });
        board.Submit("board-1", "me", "Me", 10);
    }
    // Each report is kept in the outbox, then read back from it to be sent.
    ASSERT_TRUE(board.Finish(std::chrono::seconds(20)));
    std::vector<std::string> sent;
    for (const auto& request : server.Requests()) {
        if (request.path != "/v1/scores") continue;
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << request.body;
        sent.push_back(body.value("record", ""));
    }
    EXPECT_EQ(sent, records);
}

TEST_F(StoredBytes, TheBoardServersStoreKeepsPlayersTicketsAndRecords) {
    test::TempDir dir("board-bytes");
    std::string error;
    auto store = board::SqliteStore::Open(dir.File("board.sqlite"), error);
    ASSERT_TRUE(store) << error;
    for (size_t i = 0; i < VALUES.size(); ++i) {
        const std::string& v = VALUES[i].bytes;
        SCOPED_TRACE(testing::PrintToString(v));
        ASSERT_EQ(store->AddPlayer({"id " + v, "name " + v, "hash " + v}),
                  board::AddOutcome::Added);
        store->AddTicket({"ticket " + v, "id " + v, 7, 0, false}, 60, 16);
        board::Standing standing;
        ASSERT_EQ(store->Commit(1, *store->FindTicket("ticket " + v), "record " + v, "run " + v,
                                static_cast<long long>(100 + i), standing),
                  board::CommitOutcome::Accepted);
        EXPECT_EQ(store->BestRecord(1, "id " + v), "run " + v);
        const auto player = store->FindPlayer("id " + v);
        ASSERT_TRUE(player);
        EXPECT_EQ(player->name, "name " + v);
        EXPECT_EQ(player->tokenHash, "hash " + v);
        const auto byToken = store->FindPlayerByToken("hash " + v);
        ASSERT_TRUE(byToken);
        EXPECT_EQ(byToken->id, "id " + v);
        const auto ticket = store->FindTicket("ticket " + v);
        ASSERT_TRUE(ticket);
        EXPECT_EQ(ticket->player, "id " + v);
        const auto submission = store->FindSubmission("record " + v);
        ASSERT_TRUE(submission);
        EXPECT_EQ(submission->player, "id " + v);
    }
    long long players = 0;
    const auto top = store->Top(1, 100, players);
    ASSERT_EQ(top.size(), VALUES.size());
    // Best first: the last one added scored highest.
    for (size_t i = 0; i < VALUES.size(); ++i)
        EXPECT_EQ(top[i].name, "name " + VALUES[VALUES.size() - 1 - i].bytes);
}

}  // namespace
}  // namespace fc
