// The game-services SDK stand-in: sign-in, a local leaderboard, achievements and their screens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"

namespace fc {

class Leaderboard;

/// One local player, whose account is kept in table `account(player, name, signed_in)` of
/// `<data dir>/prefs.sqlite3` (the key-value store's file, through connections of its own): a
/// player signed in on an earlier run is signed in again by `Activate`, unless sign-in is
/// refused (`--signed-out`). Scores go to a `Leaderboard` (by default `LocalLeaderboard` on
/// the same file), which keeps each player's best per board; achievements are kept in
/// `achievements(id TEXT PRIMARY KEY, percent REAL, steps INTEGER)` of the same file.
///
/// Call from the frame loop. Results never arrive inside the call that asked for them: every
/// callback is queued and run by `SdkPump::Update`. Calls before `Activate` fail (callbacks
/// get false) with a line on stderr. Traces `leaderboard` (action, score): "login" when a
/// sign-in is delivered, "report" for every score report (with "ok"), "load", "show".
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
        std::string date;  ///< when the best was set, UTC, "YYYY-MM-DDTHH:MM:SSZ"
        std::string userName;  ///< what the board shows for the player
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
    /// True once a sign-in has been delivered successfully, or from `Activate` on for a player
    /// who stayed signed in.
    static bool IsSignedIn();
    /// Signs out, also for later runs.
    static void SignOut();
    /// The signed-in player's id, or the empty text.
    static std::string UserId();

    /// Offers `score` to `board`, which keeps it when it beats the player's best there. Fails
    /// when not signed in, for an empty board id, or when the board cannot be written.
    static void ReportScore(int64_t score, const std::string& board, BoolCallback callback);
    /// Loads up to `rowCount` (1..MAX_ROWS) rows of `board`, one per player, best first, from
    /// bests set in `timeSpan` (daily: the last 24 hours, weekly: the last 7 days). Both
    /// starts and both collections give the top rows.
    static void LoadScores(const std::string& board, LeaderboardStart start, int rowCount,
                           LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                           std::function<void(const ScoreData&)> callback);
    /// The leaderboard screen: a host overlay (kind "leaderboard", title "Leaderboard") whose
    /// rows are the top 10 of the board raised last (rank, player name, score), the player's
    /// own row marked and added below when outside them; "No scores yet." without rows; one
    /// "Close" button (control "CLOSE", also the back key). Does nothing unless signed in.
    static void ShowLeaderboardUI();
    /// The achievement screen: a host overlay (kind "achievements") with a row per
    /// achievement (its id and its per cent, or its steps), else "No achievements yet.", and
    /// "Close". Does nothing unless signed in.
    static void ShowAchievementsUI();
    /// Raises achievement `id` to `percent` (0..100; progress never goes down).
    static void ReportProgress(const std::string& id, double percent, BoolCallback callback);
    /// Adds `steps` (0 or more) to incremental achievement `id`.
    static void IncrementAchievement(const std::string& id, int steps, BoolCallback callback);

    /// The board that scores go to and come from; null goes back to the local store of the
    /// data folder. The caller may keep using it; it is shared.
    static void SetLeaderboard(std::shared_ptr<Leaderboard> leaderboard);
    /// Whether sign-in succeeds; false for `--signed-out`.
    static void SetSignInAllowed(bool allowed);
    /// Back to the start: not initialized, not activated, signed out, sign-in allowed, the
    /// local board (the stored account is kept).
    static void Reset();
};

}  // namespace fc
