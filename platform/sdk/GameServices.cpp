/*
 * Runs sign-in, score reports, score queries, achievements and their two screens for one local
 * player. Flags in memory decide whether a call may proceed: it must come after Activate, and
 * nearly all the rest also needs a delivered sign-in. Scores then go through the board that Board
 * picks, while the account and the achievements are read and written directly in the prefs file
 * through a connection opened for each operation. Store work happens inside the call, but its
 * outcome is posted to SdkPump, so callbacks run later. The screens are filled completely before
 * they are handed to HostOverlays.
 */
#include "platform/sdk/GameServices.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/sdk/SqliteFile.h"

#include "platform/core/Trace.h"
#include "platform/host/HostOverlays.h"
#include "platform/host/HostTexts.h"
#include "platform/sdk/LocalLeaderboard.h"
#include "platform/sdk/SdkPump.h"
#include "platform/storage/Files.h"

namespace fc {
namespace {

// Guards all the state below. It is not recursive, and Ready, SignedIn and Board each lock it
// themselves, so none of them may be called while it is held.
std::mutex s_mutex;
bool s_initialized = false;
bool s_activated = false;
bool s_debugLog = false;
bool s_signedIn = false;
// Consulted when a sign-in is requested and in Activate; changing it does not sign out a player
// who is already in.
bool s_signInAllowed = true;
std::shared_ptr<Leaderboard> s_leaderboard;  // null: the local store of the data folder

constexpr int SCREEN_ROWS = 10;

// The defaults matter: ReportProgress inserts a row without steps and IncrementAchievement one
// without percent, so the omitted column has to start at 0.
constexpr const char* SERVICES_SCHEMA =
    "CREATE TABLE IF NOT EXISTS account(player TEXT PRIMARY KEY, name TEXT NOT NULL, signed_in "
    "INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY, percent REAL NOT NULL DEFAULT 0,"
    " steps INTEGER NOT NULL DEFAULT 0);";

// The folder is created first because SQLite can create a missing file but not a missing folder.
std::string StorePath() {
    CreateDirectory(DataDir());
    return DataDir() + "/prefs.sqlite3";
}

// A connection of our own to the store's file, open for one operation.
SqliteFile Connect() { return SqliteFile(StorePath(), "game services store", SERVICES_SCHEMA); }

bool Ready(const char* what) {
    std::lock_guard lock(s_mutex);
    if (s_activated) return true;
    std::fprintf(stderr, "frostclimb: game services %s before Activate\n", what);
    return false;
}

// Both flags are needed: a sign-in answer delivered after Reset would set s_signedIn again, but it
// does not count until Activate, which recomputes it.
bool SignedIn() {
    std::lock_guard lock(s_mutex);
    return s_activated && s_signedIn;
}

// The callback is copied into the posted job, so the caller's reference need not outlive this
// call. An empty callback posts nothing.
void Answer(const BoolCallback& callback, bool ok) {
    if (callback) SdkPump::Post([callback, ok] { callback(ok); });
}

// The board in use, made afresh for the local store so that it follows the data folder.
std::shared_ptr<Leaderboard> Board() {
    {
        // The lock covers only the pointer copy, and the board is used outside it. The returned
        // shared_ptr keeps the board alive even if SetLeaderboard replaces it meanwhile.
        std::lock_guard lock(s_mutex);
        if (s_leaderboard) return s_leaderboard;
    }
    CreateDirectory(DataDir());
    return std::make_shared<LocalLeaderboard>(DataDir() + "/prefs.sqlite3",
                                              GameServices::LOCAL_PLAYER_ID,
                                              GameServices::LOCAL_PLAYER_NAME);
}

// AllTime leaves the switch for the final return, which also catches a value outside the enum.
Leaderboard::Span SpanOf(GameServices::LeaderboardTimeSpan span) {
    switch (span) {
        case GameServices::LeaderboardTimeSpan::Daily:
            return Leaderboard::Span::Daily;
        case GameServices::LeaderboardTimeSpan::Weekly:
            return Leaderboard::Span::Weekly;
        case GameServices::LeaderboardTimeSpan::AllTime:
            break;
    }
    return Leaderboard::Span::AllTime;
}

GameServices::Score ScoreOf(const Leaderboard::Score& s) {
    // Filled by position, so the order must follow the fields of GameServices::Score: the date
    // comes before the name.
    return {s.rank, s.value, std::to_string(s.value), s.player, s.date, s.name};
}

GameServices::ScoreData Query(const std::string& board, int rowCount,
                              GameServices::LeaderboardTimeSpan timeSpan) {
    GameServices::ScoreData data;
    data.leaderboardId = board;
    const std::shared_ptr<Leaderboard> leaderboard = Board();
    const Leaderboard::Span span = SpanOf(timeSpan);
    // A row count out of range is clamped rather than refused: 0 asks for 1 row, 100 for 25.
    const auto top = leaderboard->Top(board, span, std::clamp(rowCount, 1, GameServices::MAX_ROWS));
    // No value means the board could not be read, and valid stays false; an empty list is a good
    // answer and goes on to "ok".
    if (!top) {
        data.status = "store unavailable";
        return data;
    }
    for (const Leaderboard::Score& s : *top) data.scores.push_back(ScoreOf(s));
    if (auto own = leaderboard->Standing(board, GameServices::LOCAL_PLAYER_ID, span))
        data.playerScore = ScoreOf(*own);
    data.approximateCount = leaderboard->Count(board, span);
    data.valid = true;
    data.status = "ok";
    return data;
}

// The account's "stay signed in", kept in the data folder across runs.
bool StoredSignIn() {
    SqliteFile db = Connect();
    SqliteStatement q = db.Prepare("SELECT signed_in FROM account WHERE player = ?1");
    // The column is read only once a row is there; a player without a row counts as not signed in.
    return q.BindText(1, GameServices::LOCAL_PLAYER_ID).Step() == SqliteStatement::ROW &&
           q.Int64(0) != 0;
}

void StoreSignIn(bool signedIn) {
    SqliteFile db = Connect();
    // On a conflict only signed_in changes, so a name already stored for the player is kept.
    SqliteStatement q = db.Prepare(
        "INSERT INTO account(player, name, signed_in) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(player) DO UPDATE SET signed_in = excluded.signed_in");
    if (!q) return;
    q.BindText(1, GameServices::LOCAL_PLAYER_ID)
        .BindText(2, GameServices::LOCAL_PLAYER_NAME)
        .BindInt64(3, signedIn ? 1 : 0);
    if (q.Step() != SqliteStatement::DONE) db.Fail("account", q);
}

}  // namespace

void GameServices::InitializeInstance(const ClientConfiguration&) {
    std::lock_guard lock(s_mutex);
    s_initialized = true;
}

void GameServices::SetDebugLogEnabled(bool enabled) {
    std::lock_guard lock(s_mutex);
    s_debugLog = enabled;
}

bool GameServices::DebugLogEnabled() {
    std::lock_guard lock(s_mutex);
    return s_debugLog;
}

void GameServices::Activate() {
    // Read before the lock is taken, so that no file access happens under it.
    const bool remembered = StoredSignIn();
    // The local board writes in what the last run could not, before anything is shown.
    if (FileExists(LocalLeaderboard::JournalPath(DataDir() + "/prefs.sqlite3"))) Board();
    // Locked only now because Board above takes the same mutex and would deadlock.
    std::lock_guard lock(s_mutex);
    // Only a warning; activation goes ahead all the same.
    if (!s_initialized)
        std::fprintf(stderr, "frostclimb: game services activated without InitializeInstance\n");
    s_activated = true;
    // A player who signed in on an earlier run is signed in from the start, as an account
    // service's silent sign-in does; a refused sign-in (--signed-out) keeps them out.
    s_signedIn = remembered && s_signInAllowed;
}

bool GameServices::IsActivated() {
    std::lock_guard lock(s_mutex);
    return s_activated;
}

void GameServices::Authenticate(BoolCallback callback) {
    if (!Ready("sign-in")) return Answer(callback, false);
    // The outcome is fixed at the request: a SetSignInAllowed call made before delivery does not
    // change this answer.
    bool allowed;
    {
        std::lock_guard lock(s_mutex);
        allowed = s_signInAllowed;
    }
    // Signed in only when the answer is delivered, as with a real account service.
    SdkPump::Post([callback = std::move(callback), allowed] {
        {
            std::lock_guard lock(s_mutex);
            // A refusal also ends a sign-in that held until now, but leaves the stored flag alone,
            // since only a success is written.
            s_signedIn = allowed;
        }
        if (allowed) {
            StoreSignIn(true);
            Trace::Emit("leaderboard", {{"action", "login"}, {"score", nullptr}});
        }
        // Runs last and without the lock, so the callback already sees the new state and may call
        // back into these services.
        if (callback) callback(allowed);
    });
}

bool GameServices::IsSignedIn() { return SignedIn(); }

void GameServices::SignOut() {
    {
        std::lock_guard lock(s_mutex);
        s_signedIn = false;
    }
    // Without this write the next Activate would read the old flag and sign the player in again.
    StoreSignIn(false);
}

std::string GameServices::UserId() { return SignedIn() ? LOCAL_PLAYER_ID : ""; }

// The score is submitted during the call; only the answer waits for the pump. A report refused by
// the checks never reaches the board.
void GameServices::ReportScore(int64_t score, const std::string& board, BoolCallback callback) {
    if (!Ready("score report")) return Answer(callback, false);
    if (!SignedIn() || board.empty()) return Answer(callback, false);
    // The board keeps the best; every report is traced, raised or not.
    const bool ok = Board()->Submit(board, LOCAL_PLAYER_ID, LOCAL_PLAYER_NAME, score);
    Trace::Emit("leaderboard", {{"action", "report"}, {"score", score}, {"ok", ok}});
    Answer(callback, ok);
}

// Failures take the same path as results: the callback gets a ScoreData with valid false and the
// reason in status. The rows are those at the time of the call, not of the delivery.
void GameServices::LoadScores(const std::string& board, LeaderboardStart, int rowCount,
                              LeaderboardCollection, LeaderboardTimeSpan timeSpan,
                              std::function<void(const ScoreData&)> callback) {
    ScoreData data;
    data.leaderboardId = board;
    if (!Ready("score query"))
        data.status = "not activated";
    else if (!SignedIn())
        data.status = "not signed in";
    else
        data = Query(board, rowCount, timeSpan);
    // Taken before data is moved into the posted job below; null when there are no rows.
    nlohmann::json top =
        data.scores.empty() ? nlohmann::json(nullptr) : nlohmann::json(data.scores.front().value);
    Trace::Emit("leaderboard", {{"action", "load"}, {"score", top}});
    if (callback)
        SdkPump::Post([callback = std::move(callback), data = std::move(data)] { callback(data); });
}

void GameServices::ShowLeaderboardUI() {
    if (!Ready("leaderboard screen") || !SignedIn()) return;
    HostOverlay screen{
        0, "leaderboard", HostLabel(HostText::Leaderboard), "", {HostLabel(HostText::Close)}};
    screen.controls = {"CLOSE"};
    const std::shared_ptr<Leaderboard> leaderboard = Board();
    const auto boards = leaderboard->Boards();
    // The game has one board; with several, the one raised last.
    const std::string board = boards && !boards->empty() ? boards->front() : "";
    // Stays unset when the boards or the rows cannot be read, which shows the "unreadable"
    // message. When the list of boards is merely empty it becomes an empty list, which leads to
    // the "no scores" message instead.
    std::optional<std::vector<Leaderboard::Score>> top;
    if (!board.empty())
        top = leaderboard->Top(board, Leaderboard::Span::AllTime, SCREEN_ROWS);
    else if (boards)
        top.emplace();
    bool ownShown = false;
    if (top) {
        for (const Leaderboard::Score& s : *top) {
            const bool own = s.player == LOCAL_PLAYER_ID;
            ownShown = ownShown || own;
            screen.rows.push_back({std::to_string(s.rank), s.name, std::to_string(s.value), own});
        }
        // Below the top rows, the player still sees where they stand.
        if (!ownShown && !board.empty())
            if (auto s = leaderboard->Standing(board, LOCAL_PLAYER_ID, Leaderboard::Span::AllTime))
                screen.rows.push_back(
                    {std::to_string(s->rank), s->name, std::to_string(s->value), true});
    }
    if (!top)
        screen.message = HostLabel(HostText::LeaderboardUnreadable);
    else if (screen.rows.empty())
        screen.message = HostLabel(HostText::NoScores);
    HostOverlays::Show(std::move(screen), nullptr);
    Trace::Emit("leaderboard", {{"action", "show"}, {"score", nullptr}});
}

void GameServices::ShowAchievementsUI() {
    if (!Ready("achievement screen") || !SignedIn()) return;
    HostOverlay screen{
        0, "achievements", HostLabel(HostText::Achievements), "", {HostLabel(HostText::Close)}};
    screen.controls = {"CLOSE"};
    SqliteFile db = Connect();
    SqliteStatement rows = db.Prepare("SELECT id, percent, steps FROM achievements ORDER BY id");
    while (rows.Step() == SqliteStatement::ROW) {
        char percent[64];
        // The choice depends on steps alone: with 0 steps and 37.6 per cent the row reads "38%",
        // while any positive step count hides the per cent.
        const long long steps = static_cast<long long>(rows.Int64(2));
        // An incremental achievement shows its steps, the others their per cent.
        std::snprintf(percent, sizeof percent, "%.0f%%", rows.Double(1));
        screen.rows.push_back(
            {"", rows.Text(0), steps > 0 ? HostStepsLabel(steps) : std::string(percent), false});
    }
    // The loop ends on anything but a row, so a failure has to be told apart from the normal end
    // here. Rows read before it stay in the list.
    if (!db.Ok())
        screen.message = HostLabel(HostText::AchievementsUnreadable);
    else if (screen.rows.empty())
        screen.message = HostLabel(HostText::NoAchievements);
    HostOverlays::Show(std::move(screen), nullptr);
}

void GameServices::ReportProgress(const std::string& id, double percent, BoolCallback callback) {
    if (!Ready("achievement report")) return Answer(callback, false);
    // Written as a negated comparison so that NaN is refused too; percent < 0.0 would let it
    // through.
    if (!SignedIn() || id.empty() || !(percent >= 0.0)) return Answer(callback, false);
    SqliteFile db = Connect();
    // MAX keeps progress from falling: 60 stored and 40 reported leaves 60. A report of 130 is
    // capped to 100 before it is bound.
    SqliteStatement upsert = db.Prepare(
        "INSERT INTO achievements(id, percent) VALUES(?1, ?2) "
        "ON CONFLICT(id) DO UPDATE SET percent = MAX(percent, excluded.percent)");
    upsert.BindText(1, id).BindDouble(2, std::min(percent, 100.0));
    Answer(callback, upsert.Step() == SqliteStatement::DONE);
}

void GameServices::IncrementAchievement(const std::string& id, int steps, BoolCallback callback) {
    if (!Ready("achievement increment")) return Answer(callback, false);
    if (!SignedIn() || id.empty() || steps < 0) return Answer(callback, false);
    SqliteFile db = Connect();
    // The first call stores its steps, later ones add to them: 3 and then 4 gives 7. An increment
    // of 0 still creates the row, which the screen then shows by its per cent.
    SqliteStatement upsert = db.Prepare(
        "INSERT INTO achievements(id, steps) VALUES(?1, ?2) "
        "ON CONFLICT(id) DO UPDATE SET steps = steps + excluded.steps");
    upsert.BindText(1, id).BindInt64(2, steps);
    Answer(callback, upsert.Step() == SqliteStatement::DONE);
}

void GameServices::SetLeaderboard(std::shared_ptr<Leaderboard> leaderboard) {
    std::lock_guard lock(s_mutex);
    s_leaderboard = std::move(leaderboard);
}

void GameServices::SetSignInAllowed(bool allowed) {
    std::lock_guard lock(s_mutex);
    s_signInAllowed = allowed;
}

// Only memory is cleared. As the prefs file keeps signed_in, a later Activate can sign the player
// in again.
void GameServices::Reset() {
    std::lock_guard lock(s_mutex);
    s_initialized = false;
    s_activated = false;
    s_debugLog = false;
    s_signedIn = false;
    s_signInAllowed = true;
    s_leaderboard.reset();
}

}  // namespace fc
