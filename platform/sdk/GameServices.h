// The game-services SDK stand-in: sign-in, a local leaderboard, achievements and their screens.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"

namespace fc {

/// One local player. Scores are kept in table `scores(board TEXT, score INTEGER, at TEXT)` and
/// achievements in `achievements(id TEXT PRIMARY KEY, percent REAL, steps INTEGER)` of
/// `<data dir>/prefs.sqlite3` (the key-value store's file, through a connection of its own).
/// Every submitted score is a row of its board.
///
/// Call from the frame loop. Results never arrive inside the call that asked for them: every
/// callback is queued and run by `SdkPump::Update`. Calls before `Activate` fail (callbacks
/// get false) with a line on stderr. Traces `leaderboard` (action, score).
class GameServices final {
public:
    /// Client options; the game leaves every one at its default.
    struct ClientConfiguration {
        bool enableSavedGames = false;
        bool requestEmail = false;
        bool requestIdToken = false;
        bool requestServerAuthCode = false;
    };
    enum class LeaderboardStart { TopScores, PlayerCentered };
    enum class LeaderboardCollection { Public, Social };
    enum class LeaderboardTimeSpan { Daily, Weekly, AllTime };

    /// One row of a leaderboard.
    struct Score {
        int64_t rank = 0;  ///< 1 for the best; equal scores share a rank
        int64_t value = 0;
        std::string formattedValue;  ///< the plain decimal value ("1234")
        std::string userId;
        std::string date;  ///< when submitted, UTC, "YYYY-MM-DDTHH:MM:SSZ"
    };
    /// What a score query gives.
    struct ScoreData {
        bool valid = false;  ///< false: not signed in, not activated, or the store failed
        std::string status;  ///< "ok" or why not
        std::string leaderboardId;
        std::vector<Score> scores;         ///< best first, at most the rows asked for
        std::optional<Score> playerScore;  ///< the local player's best in the span
        int64_t approximateCount = 0;      ///< rows of the board in the span
    };
    static constexpr const char* LOCAL_PLAYER_ID = "local-player";
    static constexpr const char* LOCAL_PLAYER_NAME = "Player";
    /// Rows a query returns at most.
    static constexpr int MAX_ROWS = 25;

    /// Start-up, in the order the game makes them.
    static void InitializeInstance(const ClientConfiguration& configuration);
    static void SetDebugLogEnabled(bool enabled);
    static bool DebugLogEnabled();
    /// Makes this SDK the one that answers sign-in and the two screens.
    static void Activate();
    static bool IsActivated();

    /// Signs the local player in; `callback` gets the outcome. Succeeds unless sign-in was
    /// switched off (`--signed-out`). Already signed in: succeeds again.
    static void Authenticate(BoolCallback callback);
    /// True once a sign-in has been delivered successfully.
    static bool IsSignedIn();
    static void SignOut();
    /// The signed-in player's id, or the empty text.
    static std::string UserId();

    /// Adds `score` to `board`. Fails when not signed in, for an empty board id, or when the
    /// store cannot be written.
    static void ReportScore(int64_t score, const std::string& board, BoolCallback callback);
    /// Loads up to `rowCount` (1..MAX_ROWS) rows of `board`, best first, from rows submitted in
    /// `timeSpan` (daily: the last 24 hours, weekly: the last 7 days). With one local player
    /// both starts and both collections give the same rows.
    static void LoadScores(const std::string& board, LeaderboardStart start, int rowCount,
                           LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                           std::function<void(const ScoreData&)> callback);
    /// The leaderboard screen: a host overlay (kind "leaderboard") listing every board's best
    /// rows, with a "Close" button. Does nothing unless signed in.
    static void ShowLeaderboardUI();
    /// The achievement screen: a host overlay (kind "achievements"). Does nothing unless
    /// signed in.
    static void ShowAchievementsUI();
    /// Raises achievement `id` to `percent` (0..100; progress never goes down).
    static void ReportProgress(const std::string& id, double percent, BoolCallback callback);
    /// Adds `steps` (0 or more) to incremental achievement `id`.
    static void IncrementAchievement(const std::string& id, int steps, BoolCallback callback);

    /// Whether sign-in succeeds; false for `--signed-out`.
    static void SetSignInAllowed(bool allowed);
    /// Back to the start: not initialized, not activated, signed out, sign-in allowed.
    static void Reset();
};

}  // namespace fc
