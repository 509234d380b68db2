/*
 * Checks sign-in, score reports, achievements and the player's standing through the manager,
 * against game services that keep achievements in a SQLite file. The effect of a call lands on the
 * frame loop, so Frames usually stands between a request and the reading of its result.
 * InitTopPercent asks for a board's best score, and GetTopPercentPrecess later turns a score into
 * a text from that stored best. Account operations need a signed-in player, which SetUp arranges
 * by starting the GameManager.
 */
#include "services/SocialManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "tests/services/ServicesFixture.h"

namespace {

using fc::GameServices;

class SocialManagerTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        StartGameManager();  // its start-up runs Init and the sign-in
        Frames(1);
        social = SocialManager::Instance();
    }

    // A board whose best submitted score is `best` (none for a negative value).
    std::string Board(int best) {
        const std::string board = "board-" + std::to_string(++m_boards);
        if (best >= 0) social->ReportScore(best, board);
        // A lower score follows the best, such as 250 after 500, so a board that kept the latest
        // score instead of the highest would give wrong standings.
        if (best > 0) social->ReportScore(best / 2, board);
        Frames(1);
        return board;
    }

    // Steps an achievement holds in the SDK's store, or nullopt when it has no row.
    std::optional<long long> AchievementSteps(const std::string& id) {
        // A missing file or table ends in nullopt too, not in a test failure. Finalize accepts the
        // null statement of a failed prepare, and close is needed even when the open failed.
        sqlite3* db = nullptr;
        std::optional<long long> out;
        if (sqlite3_open_v2((DataFolder() + "/prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT steps FROM achievements WHERE id = ?", -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }

    SocialManager* social = nullptr;

private:
    int m_boards = 0;
};

TEST_F(SocialManagerTest, StartUpSignsInWithDefaultsAndQuietSdk) {
    EXPECT_TRUE(GameServices::IsActivated());
    EXPECT_FALSE(GameServices::DebugLogEnabled());
    EXPECT_TRUE(GameServices::IsSignedIn());
}

TEST_F(SocialManagerTest, StandingIsTheDistanceBelowTheBestInSinglePrecision) {
    struct Case {
        int best;  // negative: an empty board
        int score;
        const char* text;
    };
    // The text is (best - score) / best in per cent: 250 against 500 gives 50.0, and 1 against 3
    // gives 66.7. Scores at or above the best give 0.01 rather than zero; a score of 0 gives 100.0
    // even on an empty board, where there is no best to divide by.
    const std::vector<Case> cases = {
        {500, 250, "50.0"}, {500, 0, "100.0"}, {500, 500, "0.01"}, {500, 600, "0.01"},
        {3, 1, "66.7"},     {1000, 999, "0.10"},  // p just under 0.1f: two decimals
        {-1, 5, "0.01"},    {-1, 0, "100.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.best) + " / " + std::to_string(c.score));
        social->InitTopPercent(Board(c.best));
        Frames(1);
        EXPECT_EQ(social->GetTopPercentPrecess(c.score), std::optional<std::string>(c.text));
    }
}

TEST_F(SocialManagerTest, StandingAgainstZeroUntilTheBestArrives) {
    const std::string board = Board(500);
    social->InitTopPercent(board);
    Frames(1);
    ASSERT_EQ(social->GetTopPercentPrecess(250), "50.0");
    // A new query forgets the old best at once; the game over may come before its answer.
    social->InitTopPercent(board);
    // With the best forgotten, 250 is compared with zero and counts as above it, hence 0.01 and
    // not 50.0.
    EXPECT_EQ(social->GetTopPercentPrecess(250), "0.01");
    Frames(1);
    EXPECT_EQ(social->GetTopPercentPrecess(250), "50.0");
}

TEST_F(SocialManagerTest, SignedOutSkipsEveryAccountOperation) {
    const std::string board = Board(500);
    social->InitTopPercent(board);
    Frames(1);
    social->Logout();
    EXPECT_EQ(social->GetTopPercentPrecess(250), std::nullopt);

    social->ReportScore(900, board);
    social->IncrementAchievement("steps", 3);
    social->UnlockAchievement("unlock", true);
    social->InitTopPercent(board);
    // Two frames give a report sent by mistake time to land before the checks.
    Frames(2);
    const auto reports = Traced("leaderboard");
    for (const auto& e : reports) EXPECT_NE(e["score"], 900) << e.dump();
    EXPECT_EQ(AchievementSteps("steps"), std::nullopt);
    EXPECT_EQ(AchievementSteps("unlock"), std::nullopt);

    // Signed in again, the best is still 500: the 900 never went out.
    ASSERT_FALSE(social->Login(nullptr));
    Frames(1);
    social->InitTopPercent(board);
    Frames(1);
    // Had the 900 gone out, the result would be 650 / 900, or 72.2.
    EXPECT_EQ(social->GetTopPercentPrecess(250), "50.0");
}

TEST_F(SocialManagerTest, AchievementReportsNeedAPositiveRequest) {
    social->IncrementAchievement("steps", 2);
    social->IncrementAchievement("steps", -5);
    social->IncrementAchievement("steps", 0);
    social->UnlockAchievement("unlock", false);
    Frames(1);
    // Still 2: neither -5 nor 0 changed the stored steps.
    EXPECT_EQ(AchievementSteps("steps"), 2);
    EXPECT_EQ(AchievementSteps("unlock"), std::nullopt);
    social->UnlockAchievement("unlock", true);
    Frames(1);
    EXPECT_TRUE(AchievementSteps("unlock").has_value());
}

TEST_F(SocialManagerTest, LoginWhileSignedInAnswersAtOnceAndNeverCallsBack) {
    int calls = 0;
    EXPECT_TRUE(social->Login([&](bool) { ++calls; }));
    // Three frames leave room for a late callback, which must not come since the return value was
    // the answer.
    Frames(3);
    EXPECT_EQ(calls, 0);

    social->Logout();
    std::vector<bool> results;
    EXPECT_FALSE(social->Login([&](bool ok) { results.push_back(ok); }));
    EXPECT_TRUE(results.empty());  // the outcome comes on the frame loop
    Frames(1);
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(SocialManagerTest, ScreensOpenOnlyForASignedInPlayer) {
    struct Case {
        const char* name;
        bool signedIn;
        bool signInAllowed;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"signed in", true, true, true},
        {"signs in first", false, true, true},
        {"sign-in refused", false, false, false},
    };
    for (const Case& c : cases) {
        for (bool leaderboard : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (leaderboard ? " leaderboard" : " achievements"));
            fc::HostOverlays::Clear();
            if (!c.signedIn) social->Logout();
            GameServices::SetSignInAllowed(c.signInAllowed);
            if (leaderboard) {
                social->ShowLeaderboardUI();
            } else {
                social->ShowAchievementUI();
            }
            // One frame has to cover both steps of the middle case, the sign-in and then the
            // opening of the screen.
            Frames(1);
            const auto shown = fc::HostOverlays::Snapshot();
            if (c.opens) {
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].kind, leaderboard ? "leaderboard" : "achievements");
            } else {
                EXPECT_TRUE(shown.empty());
            }
            // The refused case leaves the player signed out; signing in again gives the next pass
            // the state its case assumes.
            GameServices::SetSignInAllowed(true);
            if (!GameServices::IsSignedIn()) {
                social->Login(nullptr);
                Frames(1);
            }
        }
    }
}

}  // namespace
