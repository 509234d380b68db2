/*
 * Drives sign-in, leaderboards and achievements as the game would, and checks both the answers and
 * the rows in prefs.sqlite3. A call only queues its answer: the callback runs during Frames(1), so
 * the helpers make the call, run one frame and return what arrived. An empty optional means no
 * answer came, which is different from an answer of false. Scores are accepted only after
 * Activate() and a successful sign-in, so most tests begin with those two in that order.
 */
#include "platform/sdk/GameServices.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/KeyValueStore.h"
#include "tests/platform/SdkTestFixture.h"

namespace fc {
namespace {

using Start = GameServices::LeaderboardStart;
using Collection = GameServices::LeaderboardCollection;
using Span = GameServices::LeaderboardTimeSpan;

// The same id is spelled out in the SQL of TimeSpansLeaveOutOlderRows, so the two have to change
// together.
constexpr const char* BOARD = "CgkIfrostclimb0001";

class GameServicesTest : public test::SdkFixture {
protected:
    // Has to come before SignIn(), which is answered with false until activation. It is called
    // again after Reset(), which drops this state.
    void Activate() {
        GameServices::InitializeInstance({});
        GameServices::SetDebugLogEnabled(false);
        GameServices::Activate();
    }

    // Signs in the way the game does at start and returns the delivered outcome.
    std::optional<bool> SignIn() {
        std::optional<bool> result;
        // The callback writes to a local variable by reference, so it has to run before this
        // helper returns; the frame below sees to that.
        GameServices::Authenticate([&](bool ok) { result = ok; });
        Frames(1);
        return result;
    }

    std::optional<bool> Report(int64_t score, const std::string& board = BOARD) {
        std::optional<bool> result;
        GameServices::ReportScore(score, board, [&](bool ok) { result = ok; });
        // Callers may rely on the callback never running inside the call, so an early answer is a
        // failure even when its value is right.
        EXPECT_FALSE(result.has_value()) << "answered inside the call";
        Frames(1);
        return result;
    }

    std::optional<GameServices::ScoreData> Load(int rows, Span span = Span::AllTime) {
        std::optional<GameServices::ScoreData> result;
        // The callback copies the data out, so the result can be examined after the callback has
        // ended.
        GameServices::LoadScores(BOARD, Start::TopScores, rows, Collection::Public, span,
                                 [&](const GameServices::ScoreData& d) { result = d; });
        EXPECT_FALSE(result.has_value()) << "answered inside the call";
        Frames(1);
        return result;
    }

    // Reads the scores table straight from the file, as another program would.
    std::vector<int64_t> StoredScores() {
        std::vector<int64_t> out;
        sqlite3* db = nullptr;
        // Read-only, so the check can neither create the file nor change it. If it cannot be
        // opened, the result is an empty list.
        if (sqlite3_open_v2((DataFolder() + "/prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            // Ordering by rowid gives the rows as they were inserted, not by score. If the
            // statement cannot be prepared, stmt stays null, the loop reads no row and finalize
            // accepts the null.
            sqlite3_prepare_v2(db, "SELECT score FROM scores WHERE board = ?1 ORDER BY rowid", -1,
                               &stmt, nullptr);
            // SQLITE_STATIC tells SQLite not to copy the text, which is fine because BOARD lives
            // as long as the program.
            sqlite3_bind_text(stmt, 1, BOARD, -1, SQLITE_STATIC);
            while (sqlite3_step(stmt) == SQLITE_ROW) out.push_back(sqlite3_column_int64(stmt, 0));
            sqlite3_finalize(stmt);
        }
        // Also needed after a failed open, since SQLite usually hands out a handle even then.
        sqlite3_close(db);
        return out;
    }
};

TEST_F(GameServicesTest, SignInIsDeliveredOnTheFrameLoopAndRefusedWhenSignedOut) {
    // Before activation nothing signs in.
    EXPECT_EQ(SignIn(), false);
    Activate();
    // Stands for a player who is signed out: the request is still answered, but with false.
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

    GameServices::SignOut();
    EXPECT_FALSE(GameServices::IsSignedIn());
}

TEST_F(GameServicesTest, ScoresPersistInTheSqliteFileAndLoadBestFirst) {
    Activate();
    ASSERT_EQ(SignIn(), true);
    // 4000000000 does not fit a signed 32-bit integer, so it shows up any narrowing on the way to
    // the file and back. The repeated 500 shows that equal scores are kept as separate rows.
    for (const int64_t score :
         {int64_t{300}, int64_t{500}, int64_t{100}, int64_t{500}, int64_t{4000000000}})
        EXPECT_EQ(Report(score), true);
    EXPECT_EQ(StoredScores(), (std::vector<int64_t>{300, 500, 100, 500, 4000000000}));

    // A new run: state starts afresh, the file stays.
    GameServices::Reset();
    Activate();
    ASSERT_EQ(SignIn(), true);
    const auto data = Load(4);
    ASSERT_TRUE(data && data->valid) << (data ? data->status : "no answer");
    EXPECT_EQ(data->leaderboardId, BOARD);
    ASSERT_EQ(data->scores.size(), 4u);
    // Equal scores share a rank and the next rank skips ahead: the two 500s are both 2, so 300 is
    // 4. The fifth score, 100, is cut off by the limit of four rows.
    const std::vector<std::pair<int64_t, std::string>> expected = {
        {1, "4000000000"}, {2, "500"}, {2, "500"}, {4, "300"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(data->scores[i].rank, expected[i].first);
        EXPECT_EQ(data->scores[i].formattedValue, expected[i].second);
        EXPECT_EQ(std::to_string(data->scores[i].value), expected[i].second);
    }
    ASSERT_TRUE(data->playerScore);
    EXPECT_EQ(data->playerScore->value, 4000000000LL);
    // Counts all five stored scores, not the four rows returned.
    EXPECT_EQ(data->approximateCount, 5);
    EXPECT_EQ(Load(1)->scores.size(), 1u);

    const auto traced = Traced("leaderboard");
    ASSERT_FALSE(traced.empty());
    // The trace covers both runs: its first entry is the report of 300 made before Reset(), its
    // last the Load(1) just above.
    EXPECT_EQ(traced.front()["action"], "report");
    EXPECT_EQ(traced.front()["score"], 300);
    EXPECT_EQ(traced.back()["action"], "load");
    EXPECT_EQ(traced.back()["score"], 4000000000LL);
}

TEST_F(GameServicesTest, TimeSpansLeaveOutOlderRows) {
    Activate();
    ASSERT_EQ(SignIn(), true);
    ASSERT_EQ(Report(20), true);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((DataFolder() + "/prefs.sqlite3").c_str(), &db), SQLITE_OK);
    // Inserted directly because ReportScore takes no date. The bare VALUES depends on the table's
    // column order: board, score, time.
    ASSERT_EQ(sqlite3_exec(
                  db, "INSERT INTO scores VALUES('CgkIfrostclimb0001', 90, '2001-01-01T00:00:00Z')",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The old 90 beats the 20 just reported, so it leads the all-time list; the shorter spans
    // below must drop it from the rows and from the count.
    EXPECT_EQ(Load(5, Span::AllTime)->scores.at(0).value, 90);
    for (const Span span : {Span::Daily, Span::Weekly}) {
        const auto data = Load(5, span);
        ASSERT_EQ(data->scores.size(), 1u);
        EXPECT_EQ(data->scores[0].value, 20);
        EXPECT_EQ(data->approximateCount, 1);
    }
}

TEST_F(GameServicesTest, SignedOutReportsAndQueriesFailAndStoreNothing) {
    Activate();
    EXPECT_EQ(Report(700), false);
    // A refused query is still answered, with valid false and no rows, so a caller waiting for the
    // data is not left hanging.
    const auto data = Load(1);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->valid);
    EXPECT_TRUE(data->scores.empty());
    std::optional<bool> progress;
    GameServices::ReportProgress("first_climb", 100.0, [&](bool ok) { progress = ok; });
    Frames(1);
    EXPECT_EQ(progress, false);
    GameServices::ShowLeaderboardUI();
    GameServices::ShowAchievementsUI();
    // Signed out, neither screen opens, not even one with an error message.
    EXPECT_FALSE(HostOverlays::Any());
    ASSERT_EQ(SignIn(), true);
    EXPECT_EQ(Report(1, ""), false);  // no board
    // The signed-out 700 left no row behind, even after the later sign-in.
    EXPECT_TRUE(StoredScores().empty());
}

TEST_F(GameServicesTest, SharesTheFileWithTheKeyValueStore) {
    auto store = KeyValueStore::Open(DataFolder());
    ASSERT_TRUE(store);
    store->SetString("BEST", "12");
    ASSERT_TRUE(store->Commit());
    Activate();
    ASSERT_EQ(SignIn(), true);
    // The store is still open here and writes again below. SQLite allows one writer at a time, so
    // neither side may keep a transaction open after its call returns.
    EXPECT_EQ(Report(12), true);
    store->SetString("BEST", "13");
    EXPECT_TRUE(store->Commit());
    store.reset();
    EXPECT_EQ(KeyValueStore::Open(DataFolder())->GetString("BEST"), "13");
    EXPECT_EQ(StoredScores(), std::vector<int64_t>{12});
}

TEST_F(GameServicesTest, CorruptDatabaseFailsTheCallsWithoutCrashing) {
    // These bytes lack the header of an SQLite file, so SQLite refuses to use it. The file is in
    // place before activation, so the service meets it broken from the start.
    std::ofstream(DataFolder() + "/prefs.sqlite3", std::ios::binary) << std::string(4096, '\x5a');
    Activate();
    ASSERT_EQ(SignIn(), true);
    EXPECT_EQ(Report(5), false);
    const auto data = Load(1);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->valid);
    // The screen still opens and tells the player about the failure.
    GameServices::ShowLeaderboardUI();
    ASSERT_TRUE(HostOverlays::Any());
    EXPECT_EQ(HostOverlays::Snapshot()[0].message, "The leaderboard cannot be read.");
}

TEST_F(GameServicesTest, ScreensAreHostOverlaysWithACloseButton) {
    Activate();
    ASSERT_EQ(SignIn(), true);
    GameServices::ShowLeaderboardUI();
    ASSERT_EQ(HostOverlays::Snapshot().size(), 1u);
    EXPECT_EQ(HostOverlays::Snapshot()[0].message, "No scores yet.");
    // Button 0 is Close. Closing this screen first makes the board opened next the one at index 0.
    ASSERT_TRUE(HostOverlays::Press(0));

    ASSERT_EQ(Report(250), true);
    ASSERT_EQ(Report(900), true);
    GameServices::ShowLeaderboardUI();
    HostOverlay board = HostOverlays::Snapshot().at(0);
    EXPECT_EQ(board.kind, "leaderboard");
    // The first line is the board's id, followed by one line per score with its rank, best first.
    EXPECT_EQ(board.message, std::string(BOARD) + "\n1. 900\n2. 250");
    EXPECT_EQ(board.buttons, std::vector<std::string>{"Close"});
    ASSERT_TRUE(HostOverlays::Press(0));
    EXPECT_FALSE(HostOverlays::Any());

    std::vector<bool> answers;
    auto record = [&](bool ok) { answers.push_back(ok); };
    GameServices::ReportProgress("climber", 60.0, record);
    // Answered with true although it changes nothing: the stored value stays at 60.
    GameServices::ReportProgress("climber", 40.0, record);  // progress never goes down
    GameServices::IncrementAchievement("jumps", 3, record);
    GameServices::IncrementAchievement("jumps", 2, record);
    // A negative step count is refused, so the total stays at 3 + 2 = 5.
    GameServices::IncrementAchievement("jumps", -1, record);
    Frames(1);
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, false}));
    GameServices::ShowAchievementsUI();
    const HostOverlay achievements = HostOverlays::Snapshot().at(0);
    EXPECT_EQ(achievements.kind, "achievements");
    // Percent and steps are separate values: reporting progress leaves the steps at 0, and adding
    // steps leaves the percent at 0.
    EXPECT_EQ(achievements.message, "climber: 60%, 0 steps\njumps: 0%, 5 steps");
}

}  // namespace
}  // namespace fc
