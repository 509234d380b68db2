/*
 * Drives the game services through their public calls, with answers delivered on a later frame and
 * scores kept in an SQLite file. The fixture's helpers make a call, run one frame and return the
 * answer as an optional that stays empty if none came. The services are shared static state: a
 * test activates them and signs in before reporting, and Reset followed by Activate plays a new
 * run over the same prefs.sqlite3. Tests also open that file themselves, to plant rows or see what
 * was stored, and read the trace and the host overlays.
 */
#include "platform/sdk/GameServices.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/Leaderboard.h"
#include "platform/sdk/LocalLeaderboard.h"
#include "platform/storage/KeyValueStore.h"
#include "tests/platform/sdk/SdkTestFixture.h"

namespace fc {
namespace {

using Start = GameServices::LeaderboardStart;
using Collection = GameServices::LeaderboardCollection;
using Span = GameServices::LeaderboardTimeSpan;

// The same id is written out inside the SQL of the tests that insert rows, so the two must be
// changed together.
constexpr const char* BOARD = "CgkIfrostclimb0001";

class GameServicesTest : public test::SdkFixture {
protected:
    // Called again after Reset to play a later run. An account that was signed in before is then
    // back without another SignIn.
    void Activate() {
        GameServices::InitializeInstance({});
        GameServices::SetDebugLogEnabled(false);
        GameServices::Activate();
    }

    // Signs in the way the game does at start and returns the delivered outcome.
    std::optional<bool> SignIn() {
        // An empty result means no answer came, which equals neither true nor false, so tests
        // compare with the exact outcome they expect.
        std::optional<bool> result;
        GameServices::Authenticate([&](bool ok) { result = ok; });
        Frames(1);
        return result;
    }

    // Checks on every use that the callback does not run inside the call, then gives it one frame
    // to arrive. The answer tells whether the report was accepted, not whether it was a new best.
    std::optional<bool> Report(int64_t score, const std::string& board = BOARD) {
        std::optional<bool> result;
        GameServices::ReportScore(score, board, [&](bool ok) { result = ok; });
        EXPECT_FALSE(result.has_value()) << "answered inside the call";
        Frames(1);
        return result;
    }

    // The callback gets a reference, so the data is copied into the result that outlives it.
    std::optional<GameServices::ScoreData> Load(int rows, Span span = Span::AllTime) {
        std::optional<GameServices::ScoreData> result;
        GameServices::LoadScores(BOARD, Start::TopScores, rows, Collection::Public, span,
                                 [&](const GameServices::ScoreData& d) { result = d; });
        EXPECT_FALSE(result.has_value()) << "answered inside the call";
        Frames(1);
        return result;
    }

    // Reads a table's scores of the board straight from the file, as another program would.
    std::vector<int64_t> StoredScores(const std::string& table = "leaderboard") {
        std::vector<int64_t> out;
        sqlite3* db = nullptr;
        // Opening read-only does not create a missing file, so a test that stored nothing gets an
        // empty list and leaves no file behind.
        if (sqlite3_open_v2((DataFolder() + "/prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            // A table name cannot be bound as a parameter, so it is joined into the text, while
            // the board is bound. Ordering by rowid gives the rows in the order they were
            // inserted.
            sqlite3_prepare_v2(db, ("SELECT score FROM " + table + " WHERE board = ?1 ORDER BY rowid").c_str(), -1,
                               &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, BOARD, -1, SQLITE_STATIC);
            while (sqlite3_step(stmt) == SQLITE_ROW) out.push_back(sqlite3_column_int64(stmt, 0));
            sqlite3_finalize(stmt);
        }
        // Also reached when the open failed, because SQLite hands out a handle even then and it
        // has to be closed.
        sqlite3_close(db);
        return out;
    }
};

TEST_F(GameServicesTest, SignInIsDeliveredOnTheFrameLoopAndRefusedWhenSignedOut) {
    // Before activation nothing signs in.
    EXPECT_EQ(SignIn(), false);
    Activate();
    // A refusal is still delivered as an answer of false; the callback is not dropped.
    GameServices::SetSignInAllowed(false);
    EXPECT_EQ(SignIn(), false);
    EXPECT_FALSE(GameServices::IsSignedIn());

    GameServices::SetSignInAllowed(true);
    std::optional<bool> result;
    GameServices::Authenticate([&](bool ok) { result = ok; });
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(GameServices::IsSignedIn());  // not until the answer arrives
    Frames(1);
    EXPECT_EQ(result, true);
    EXPECT_TRUE(GameServices::IsSignedIn());
    EXPECT_EQ(GameServices::UserId(), GameServices::LOCAL_PLAYER_ID);
    // The two refused attempts above left no login in the trace, so the count is 1 and not 3.
    EXPECT_EQ(Traced("leaderboard").size(), 1u) << "one login, when the sign-in was delivered";
    EXPECT_EQ(Traced("leaderboard").at(0)["action"], "login");

    // The account stays signed in across runs, unless sign-in is refused.
    GameServices::Reset();
    Activate();
    EXPECT_TRUE(GameServices::IsSignedIn());
    GameServices::Reset();
    GameServices::SetSignInAllowed(false);
    Activate();
    EXPECT_FALSE(GameServices::IsSignedIn());
    // Reset also lifts the refusal, as nothing allows sign-in again here. The account is back, so
    // the refused run did not erase it.
    GameServices::Reset();
    Activate();
    ASSERT_TRUE(GameServices::IsSignedIn());

    // Unlike a refusal, this is remembered: the next run starts signed out although sign-in is
    // allowed.
    GameServices::SignOut();
    EXPECT_FALSE(GameServices::IsSignedIn());
    GameServices::Reset();
    Activate();
    EXPECT_FALSE(GameServices::IsSignedIn()) << "signing out holds for later runs too";
}

TEST_F(GameServicesTest, BoardKeepsEachPlayersBestAndLoadsRankedRows) {
    Activate();
    ASSERT_EQ(SignIn(), true);
    // 300 makes the row, 500 raises it, and 100 and the second 500 change nothing. All four are
    // answered with true all the same.
    for (const int64_t score : {int64_t{300}, int64_t{500}, int64_t{100}, int64_t{500}})
        EXPECT_EQ(Report(score), true);
    EXPECT_EQ(StoredScores(), std::vector<int64_t>{500}) << "one row, raised only when beaten";
    std::vector<int64_t> reported;
    for (const auto& e : Traced("leaderboard"))
        if (e["action"] == "report") reported.push_back(e["score"].get<int64_t>());
    EXPECT_EQ(reported, (std::vector<int64_t>{300, 500, 100, 500})) << "every report traced";

    // Other players on the same board, as a shared board would hold them.
    LocalLeaderboard others(DataFolder() + "/prefs.sqlite3", GameServices::LOCAL_PLAYER_ID, "Player");
    // These go to the store directly, since a report through the services counts for the local
    // player. 4000000000 does not fit a signed 32-bit integer, the later 10 must not lower Aki's
    // 20, and the 999999 on another board would come second if boards were mixed.
    ASSERT_TRUE(others.Submit(BOARD, "p2", "Mina", 4000000000));
    ASSERT_TRUE(others.Submit(BOARD, "p3", "Jun", 500));
    ASSERT_TRUE(others.Submit(BOARD, "p4", "Aki", 20));
    ASSERT_TRUE(others.Submit(BOARD, "p4", "Aki", 10));
    ASSERT_TRUE(others.Submit("another board", "p5", "Lee", 999999));

    // A new run: state starts afresh, the file stays.
    GameServices::Reset();
    Activate();
    ASSERT_TRUE(GameServices::IsSignedIn());
    // Three rows are asked for out of four players, so Aki's 20 is left out of the list but still
    // counted in the total of 4.
    const auto data = Load(3);
    ASSERT_TRUE(data && data->valid) << (data ? data->status : "no answer");
    EXPECT_EQ(data->leaderboardId, BOARD);
    struct Row {
        int64_t rank;
        std::string value, user, name;
    };
    // Both 500s have one score ahead of them and share rank 2. The local player reached it first
    // and is listed before Jun.
    const std::vector<Row> expected = {{1, "4000000000", "p2", "Mina"},
                                       {2, "500", GameServices::LOCAL_PLAYER_ID, "Player"},
                                       {2, "500", "p3", "Jun"}};
    ASSERT_EQ(data->scores.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(data->scores[i].rank, expected[i].rank) << i;
        EXPECT_EQ(data->scores[i].formattedValue, expected[i].value) << i;
        EXPECT_EQ(std::to_string(data->scores[i].value), expected[i].value) << i;
        EXPECT_EQ(data->scores[i].userId, expected[i].user) << i << ": the earlier of a tie first";
        EXPECT_EQ(data->scores[i].userName, expected[i].name) << i;
    }
    ASSERT_TRUE(data->playerScore);
    EXPECT_EQ(data->playerScore->value, 500);
    EXPECT_EQ(data->playerScore->rank, 2);
    EXPECT_EQ(data->approximateCount, 4);
    // With a limit of one row the best is kept, and its value comes through without being cut to
    // 32 bits.
    EXPECT_EQ(Load(1)->scores.at(0).value, 4000000000LL);
    EXPECT_EQ(Traced("leaderboard").back()["action"], "load");
    EXPECT_EQ(Traced("leaderboard").back()["score"], 4000000000LL);
}

TEST_F(GameServicesTest, OldOneRowPerReportScoresAreMigratedToEachBoardsBest) {
    // A data file of an earlier version: saved data, and every report a row of its own.
    auto store = KeyValueStore::Open(DataFolder());
    ASSERT_TRUE(store);
    store->SetString("BEST", "700");
    ASSERT_TRUE(store->Commit());
    // The store is let go before the same file is opened by hand.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((DataFolder() + "/prefs.sqlite3").c_str(), &db), SQLITE_OK);
    // The old table has no player column. The board's four rows must become one row of 700 for the
    // local player, with the date of the first 700, and the 9 on the other board must not appear
    // in it.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE scores(board TEXT, score INTEGER, at TEXT);"
                           "INSERT INTO scores VALUES('CgkIfrostclimb0001', 300, '2024-01-01T00:00:00Z'),"
                           "('CgkIfrostclimb0001', 700, '2024-01-02T00:00:00Z'),"
                           "('CgkIfrostclimb0001', 700, '2024-01-03T00:00:00Z'),"
                           "('CgkIfrostclimb0001', 50, '2024-01-04T00:00:00Z'),"
                           "('other', 9, '2024-01-05T00:00:00Z');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    Activate();
    ASSERT_EQ(SignIn(), true);
    const auto data = Load(5);
    ASSERT_TRUE(data && data->valid);
    ASSERT_EQ(data->scores.size(), 1u);
    EXPECT_EQ(data->scores[0].value, 700);
    EXPECT_EQ(data->scores[0].date, "2024-01-02T00:00:00Z") << "the first time it was reached";
    EXPECT_EQ(data->scores[0].userId, GameServices::LOCAL_PLAYER_ID);
    // Migration copies and does not move: the old rows are all still there, in their old order.
    EXPECT_EQ(StoredScores("scores"), (std::vector<int64_t>{300, 700, 700, 50})) << "left readable";
    EXPECT_EQ(KeyValueStore::Open(DataFolder())->GetString("BEST"), "700");

    // Migrated once: a later best is not undone by the old rows on the next start.
    ASSERT_EQ(Report(800), true);
    GameServices::Reset();
    Activate();
    EXPECT_EQ(Load(5)->scores.at(0).value, 800);
    EXPECT_EQ(StoredScores(), std::vector<int64_t>{800});
}

// A board of another kind (a server later) takes the local store's place behind the same calls.
TEST_F(GameServicesTest, ScoresGoThroughTheBoardThatWasSet) {
    // Keeps every report as a row of its own and ignores the board, the span and the limit. Its
    // fixed count of 42 matches nothing in the rows, so finding it in the loaded data proves that
    // the data came from here.
    struct ListBoard final : Leaderboard {
        std::vector<Score> rows;
        bool Submit(const std::string&, const std::string& player, const std::string& name,
                    int64_t score) override {
            rows.push_back({1, player, name, score, "now"});
            return true;
        }
        std::optional<std::vector<Score>> Top(const std::string&, Span, int) override { return rows; }
        std::optional<Score> Standing(const std::string&, const std::string&, Span) override {
            return std::nullopt;
        }
        int64_t Count(const std::string&, Span) override { return 42; }
        std::optional<std::vector<std::string>> Boards() override { return std::vector<std::string>{BOARD}; }
    };
    auto board = std::make_shared<ListBoard>();
    // Set before Activate, so the sign-in and the report below already run with this board in
    // place.
    GameServices::SetLeaderboard(board);
    Activate();
    ASSERT_EQ(SignIn(), true);
    EXPECT_EQ(Report(12), true);
    ASSERT_EQ(board->rows.size(), 1u);
    EXPECT_EQ(board->rows[0].name, GameServices::LOCAL_PLAYER_NAME);
    const auto data = Load(5);
    EXPECT_EQ(data->approximateCount, 42);
    // A board that knows no standing leaves the player's score empty.
    EXPECT_FALSE(data->playerScore);
    EXPECT_TRUE(StoredScores().empty()) << "nothing reached the local store";
}

TEST_F(GameServicesTest, TimeSpansLeaveOutOlderRows) {
    Activate();
    ASSERT_EQ(SignIn(), true);
    ASSERT_EQ(Report(20), true);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((DataFolder() + "/prefs.sqlite3").c_str(), &db), SQLITE_OK);
    // The old row has the higher score, 90 against 20, so it leads the list for all time and can
    // be missing from the shorter spans only because of its date. The table exists by now because
    // a score was reported first.
    ASSERT_EQ(sqlite3_exec(
                  db, "INSERT INTO leaderboard VALUES('CgkIfrostclimb0001', 'p2', 'Mina', 90, '2001-01-01T00:00:00Z')",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(Load(5, Span::AllTime)->scores.at(0).value, 90);
    for (const Span span : {Span::Daily, Span::Weekly}) {
        const auto data = Load(5, span);
        ASSERT_EQ(data->scores.size(), 1u);
        EXPECT_EQ(data->scores[0].value, 20);
        // The count follows the span as well: one player, not the two on the board.
        EXPECT_EQ(data->approximateCount, 1);
    }
}

TEST_F(GameServicesTest, SignedOutReportsAndQueriesFailAndStoreNothing) {
    Activate();
    // There was no sign-in after Activate. The callbacks still come, with false or with data
    // marked invalid, so a caller is not left waiting.
    EXPECT_EQ(Report(700), false);
    const auto data = Load(1);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->valid);
    EXPECT_TRUE(data->scores.empty());
    std::optional<bool> progress;
    GameServices::ReportProgress("first_climb", 100.0, [&](bool ok) { progress = ok; });
    Frames(1);
    EXPECT_EQ(progress, false);
    // Signed out, neither call puts up a screen, not even one with a message.
    GameServices::ShowLeaderboardUI();
    GameServices::ShowAchievementsUI();
    EXPECT_FALSE(HostOverlays::Any());
    ASSERT_EQ(SignIn(), true);
    // Now signed in, so the empty board id is the only reason left for the refusal. The check that
    // follows covers this report and the earlier 700.
    EXPECT_EQ(Report(1, ""), false);  // no board
    EXPECT_TRUE(StoredScores().empty());
}

// The store stays open while the services write a score to the same file, and a commit made after
// that must still succeed. Neither side may lock out the other or overwrite its data.
TEST_F(GameServicesTest, SharesTheFileWithTheKeyValueStore) {
    auto store = KeyValueStore::Open(DataFolder());
    ASSERT_TRUE(store);
    store->SetString("BEST", "12");
    ASSERT_TRUE(store->Commit());
    Activate();
    ASSERT_EQ(SignIn(), true);
    EXPECT_EQ(Report(12), true);
    store->SetString("BEST", "13");
    EXPECT_TRUE(store->Commit());
    // Closed first, so that the 13 is read back from the file and not from this object.
    store.reset();
    EXPECT_EQ(KeyValueStore::Open(DataFolder())->GetString("BEST"), "13");
    EXPECT_EQ(StoredScores(), std::vector<int64_t>{12});
}

TEST_F(GameServicesTest, CorruptDatabaseFailsTheCallsWithoutCrashing) {
    // 4096 equal bytes lack the header of an SQLite file. The temporary stream closes at the end
    // of the statement, so the bytes are on disk before Activate.
    std::ofstream(DataFolder() + "/prefs.sqlite3", std::ios::binary) << std::string(4096, '\x5a');
    Activate();
    // Sign-in still works over the broken file; only what needs the stored scores fails.
    ASSERT_EQ(SignIn(), true);
    EXPECT_EQ(Report(5), false);
    const auto data = Load(1);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->valid);
    GameServices::ShowLeaderboardUI();
    // A signed-in player gets a screen that says what is wrong, where a signed-out one gets none.
    ASSERT_TRUE(HostOverlays::Any());
    EXPECT_EQ(HostOverlays::Snapshot()[0].message, "The leaderboard cannot be read.");
}

TEST_F(GameServicesTest, ScreensAreHostOverlaysWithACloseButton) {
    Activate();
    ASSERT_EQ(SignIn(), true);
    GameServices::ShowLeaderboardUI();
    ASSERT_EQ(HostOverlays::Snapshot().size(), 1u);
    EXPECT_EQ(HostOverlays::Snapshot()[0].message, "No scores yet.");
    // Pressing the only button closes the screen, so the next one opened is again at index 0.
    ASSERT_TRUE(HostOverlays::Press(0));

    ASSERT_EQ(Report(250), true);
    ASSERT_EQ(Report(900), true);
    LocalLeaderboard(DataFolder() + "/prefs.sqlite3", "", "").Submit(BOARD, "p2", "Mina", 400);
    GameServices::ShowLeaderboardUI();
    HostOverlay board = HostOverlays::Snapshot().at(0);
    EXPECT_EQ(board.kind, "leaderboard");
    EXPECT_EQ(board.title, "Leaderboard");
    EXPECT_EQ(board.message, "");
    ASSERT_EQ(board.rows.size(), 2u);
    // Only the local player's row is marked. It shows 900, the better of the two reports, and so
    // stands above Mina's 400.
    const std::vector<HostOverlayRow> rows = {
        {"1", "Player", "900", true}, {"2", "Mina", "400", false}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(board.rows[i].rank, rows[i].rank);
        EXPECT_EQ(board.rows[i].name, rows[i].name);
        EXPECT_EQ(board.rows[i].value, rows[i].value);
        EXPECT_EQ(board.rows[i].marked, rows[i].marked);
    }
    EXPECT_EQ(board.buttons, std::vector<std::string>{"Close"});
    EXPECT_EQ(board.ControlName(0), "CLOSE");
    ASSERT_TRUE(HostOverlays::Press(0));
    EXPECT_FALSE(HostOverlays::Any());

    // One frame delivers all five answers, in the order of the calls. The report of 40 is accepted
    // but leaves 60 standing, the steps add up to 3 + 2 = 5, and the step of -1 is refused and
    // changes nothing.
    std::vector<bool> answers;
    auto record = [&](bool ok) { answers.push_back(ok); };
    GameServices::ReportProgress("climber", 60.0, record);
    GameServices::ReportProgress("climber", 40.0, record);  // progress never goes down
    GameServices::IncrementAchievement("jumps", 3, record);
    GameServices::IncrementAchievement("jumps", 2, record);
    GameServices::IncrementAchievement("jumps", -1, record);
    Frames(1);
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, false}));
    GameServices::ShowAchievementsUI();
    const HostOverlay achievements = HostOverlays::Snapshot().at(0);
    EXPECT_EQ(achievements.kind, "achievements");
    // One row for each achievement, not for each call. Progress is shown as a percentage and
    // increments as a number of steps.
    ASSERT_EQ(achievements.rows.size(), 2u);
    EXPECT_EQ(achievements.rows[0].name, "climber");
    EXPECT_EQ(achievements.rows[0].value, "60%");
    EXPECT_EQ(achievements.rows[1].name, "jumps");
    EXPECT_EQ(achievements.rows[1].value, "5 steps");
    ASSERT_TRUE(HostOverlays::Press(0));

    // None at all, as in the game.
    GameServices::Reset();
    std::filesystem::remove(DataFolder() + "/prefs.sqlite3");
    Activate();
    ASSERT_EQ(SignIn(), true);
    GameServices::ShowAchievementsUI();
    EXPECT_EQ(HostOverlays::Snapshot().at(0).message, "No achievements yet.");
    EXPECT_TRUE(HostOverlays::Snapshot().at(0).rows.empty());
}

}  // namespace
}  // namespace fc
