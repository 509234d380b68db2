#include "platform/sdk/GameServices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <sqlite3.h>

#include "platform/core/Trace.h"
#include "platform/host/HostOverlays.h"
#include "platform/sdk/SdkPump.h"
#include "platform/storage/Files.h"

namespace fc {
namespace {

std::mutex s_mutex;
bool s_initialized = false;
bool s_activated = false;
bool s_debugLog = false;
bool s_signedIn = false;
bool s_signInAllowed = true;

constexpr int SCREEN_ROWS = 10;

std::string UtcText(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// A connection of our own to the store's file, open for one operation.
class Database final {
public:
    Database() {
        const std::string dir = DataDir();
        m_path = dir + "/prefs.sqlite3";
        if (!CreateDirectory(dir) ||
            sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            Fail("open");
            return;
        }
        // The key-value store may be committing to the same file.
        sqlite3_busy_timeout(m_db, 5000);
        if (!Exec("CREATE TABLE IF NOT EXISTS scores(board TEXT, score INTEGER, at TEXT);"
                  "CREATE INDEX IF NOT EXISTS scores_by_board ON scores(board, score DESC);"
                  "CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY, percent REAL NOT "
                  "NULL DEFAULT 0,"
                  " steps INTEGER NOT NULL DEFAULT 0);"))
            Close();
    }
    ~Database() { Close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool Ok() const { return m_db != nullptr; }

    bool Exec(const char* sql) {
        if (!m_db) return false;
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
        std::fprintf(stderr, "frostclimb: game services store %s: %s\n", m_path.c_str(),
                     error ? error : "error");
        sqlite3_free(error);
        return false;
    }

    /// Prepares `sql`; null (reported) on failure.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (m_db && sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            Fail("prepare");
            stmt = nullptr;
        }
        return stmt;
    }

    void Fail(const char* what) {
        std::fprintf(stderr, "frostclimb: game services store %s (%s): %s\n", m_path.c_str(), what,
                     m_db ? sqlite3_errmsg(m_db) : "cannot open");
    }

private:
    void Close() {
        if (m_db) sqlite3_close(m_db);
        m_db = nullptr;
    }

    std::string m_path;
    sqlite3* m_db = nullptr;
};

std::string Column(sqlite3_stmt* stmt, int i) {
    const unsigned char* text = sqlite3_column_text(stmt, i);
    return text ? reinterpret_cast<const char*>(text) : "";
}

void Bind(sqlite3_stmt* stmt, int i, const std::string& text) {
    sqlite3_bind_text(stmt, i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool Ready(const char* what) {
    std::lock_guard lock(s_mutex);
    if (s_activated) return true;
    std::fprintf(stderr, "frostclimb: game services %s before Activate\n", what);
    return false;
}

bool SignedIn() {
    std::lock_guard lock(s_mutex);
    return s_activated && s_signedIn;
}

void Answer(const BoolCallback& callback, bool ok) {
    if (callback) SdkPump::Post([callback, ok] { callback(ok); });
}

std::string SpanStart(GameServices::LeaderboardTimeSpan span) {
    using namespace std::chrono;
    switch (span) {
        case GameServices::LeaderboardTimeSpan::Daily:
            return UtcText(system_clock::now() - hours(24));
        case GameServices::LeaderboardTimeSpan::Weekly:
            return UtcText(system_clock::now() - hours(24 * 7));
        case GameServices::LeaderboardTimeSpan::AllTime:
            break;
    }
    return "";
}

GameServices::ScoreData Query(const std::string& board, int rowCount,
                              GameServices::LeaderboardTimeSpan span) {
    GameServices::ScoreData data;
    data.leaderboardId = board;
    Database db;
    const std::string since = SpanStart(span);
    sqlite3_stmt* count = db.Prepare("SELECT COUNT(*) FROM scores WHERE board = ?1 AND at >= ?2");
    sqlite3_stmt* rows = db.Prepare(
        "SELECT score, at FROM scores WHERE board = ?1 AND at >= ?2 ORDER BY score DESC, at ASC, "
        "rowid ASC LIMIT ?3");
    if (!count || !rows) {
        sqlite3_finalize(count);
        sqlite3_finalize(rows);
        data.status = "store unavailable";
        return data;
    }
    Bind(count, 1, board);
    Bind(count, 2, since);
    if (sqlite3_step(count) == SQLITE_ROW) data.approximateCount = sqlite3_column_int64(count, 0);
    Bind(rows, 1, board);
    Bind(rows, 2, since);
    sqlite3_bind_int(rows, 3, std::clamp(rowCount, 1, GameServices::MAX_ROWS));
    int64_t position = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        ++position;
        GameServices::Score s;
        s.value = sqlite3_column_int64(rows, 0);
        s.rank = data.scores.empty() || data.scores.back().value != s.value
                     ? position
                     : data.scores.back().rank;
        s.formattedValue = std::to_string(s.value);
        s.userId = GameServices::LOCAL_PLAYER_ID;
        s.date = Column(rows, 1);
        data.scores.push_back(std::move(s));
    }
    sqlite3_finalize(count);
    sqlite3_finalize(rows);
    if (!data.scores.empty()) data.playerScore = data.scores.front();
    data.valid = true;
    data.status = "ok";
    return data;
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
    std::lock_guard lock(s_mutex);
    if (!s_initialized)
        std::fprintf(stderr, "frostclimb: game services activated without InitializeInstance\n");
    s_activated = true;
}

bool GameServices::IsActivated() {
    std::lock_guard lock(s_mutex);
    return s_activated;
}

void GameServices::Authenticate(BoolCallback callback) {
    if (!Ready("sign-in")) return Answer(callback, false);
    bool allowed;
    {
        std::lock_guard lock(s_mutex);
        allowed = s_signInAllowed;
    }
    // Signed in only when the answer is delivered, as with a real account service.
    SdkPump::Post([callback = std::move(callback), allowed] {
        {
            std::lock_guard lock(s_mutex);
            s_signedIn = allowed;
        }
        if (callback) callback(allowed);
    });
}

bool GameServices::IsSignedIn() { return SignedIn(); }

void GameServices::SignOut() {
    std::lock_guard lock(s_mutex);
    s_signedIn = false;
}

std::string GameServices::UserId() { return SignedIn() ? LOCAL_PLAYER_ID : ""; }

void GameServices::ReportScore(int64_t score, const std::string& board, BoolCallback callback) {
    if (!Ready("score report")) return Answer(callback, false);
    if (!SignedIn() || board.empty()) return Answer(callback, false);
    Database db;
    sqlite3_stmt* insert = db.Prepare("INSERT INTO scores(board, score, at) VALUES(?1, ?2, ?3)");
    bool ok = false;
    if (insert) {
        Bind(insert, 1, board);
        sqlite3_bind_int64(insert, 2, score);
        Bind(insert, 3, UtcText(std::chrono::system_clock::now()));
        ok = sqlite3_step(insert) == SQLITE_DONE;
        if (!ok) db.Fail("insert");
        sqlite3_finalize(insert);
    }
    Trace::Emit("leaderboard", {{"action", "report"}, {"score", score}, {"ok", ok}});
    Answer(callback, ok);
}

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
    nlohmann::json top =
        data.scores.empty() ? nlohmann::json(nullptr) : nlohmann::json(data.scores.front().value);
    Trace::Emit("leaderboard", {{"action", "load"}, {"score", top}});
    if (callback)
        SdkPump::Post([callback = std::move(callback), data = std::move(data)] { callback(data); });
}

void GameServices::ShowLeaderboardUI() {
    if (!Ready("leaderboard screen") || !SignedIn()) return;
    std::string message;
    Database db;
    sqlite3_stmt* boards = db.Prepare("SELECT DISTINCT board FROM scores ORDER BY board");
    std::vector<std::string> names;
    while (boards && sqlite3_step(boards) == SQLITE_ROW) names.push_back(Column(boards, 0));
    sqlite3_finalize(boards);
    for (const std::string& board : names) {
        const ScoreData data = Query(board, SCREEN_ROWS, LeaderboardTimeSpan::AllTime);
        if (!message.empty()) message += "\n";
        message += board;
        for (const Score& s : data.scores)
            message += "\n" + std::to_string(s.rank) + ". " + s.formattedValue;
    }
    if (!db.Ok())
        message = "The leaderboard cannot be read.";
    else if (message.empty())
        message = "No scores yet.";
    HostOverlays::Show({0, "leaderboard", "Leaderboards", message, {"Close"}}, nullptr);
    Trace::Emit("leaderboard", {{"action", "show"}, {"score", nullptr}});
}

void GameServices::ShowAchievementsUI() {
    if (!Ready("achievement screen") || !SignedIn()) return;
    std::string message;
    Database db;
    sqlite3_stmt* rows = db.Prepare("SELECT id, percent, steps FROM achievements ORDER BY id");
    while (rows && sqlite3_step(rows) == SQLITE_ROW) {
        if (!message.empty()) message += "\n";
        char line[64];
        std::snprintf(line, sizeof line, ": %.0f%%, %lld steps", sqlite3_column_double(rows, 1),
                      static_cast<long long>(sqlite3_column_int64(rows, 2)));
        message += Column(rows, 0) + line;
    }
    sqlite3_finalize(rows);
    if (!db.Ok())
        message = "The achievements cannot be read.";
    else if (message.empty())
        message = "No achievements yet.";
    HostOverlays::Show({0, "achievements", "Achievements", message, {"Close"}}, nullptr);
}

void GameServices::ReportProgress(const std::string& id, double percent, BoolCallback callback) {
    if (!Ready("achievement report")) return Answer(callback, false);
    if (!SignedIn() || id.empty() || !(percent >= 0.0)) return Answer(callback, false);
    Database db;
    sqlite3_stmt* upsert = db.Prepare(
        "INSERT INTO achievements(id, percent) VALUES(?1, ?2) "
        "ON CONFLICT(id) DO UPDATE SET percent = MAX(percent, excluded.percent)");
    bool ok = false;
    if (upsert) {
        Bind(upsert, 1, id);
        sqlite3_bind_double(upsert, 2, std::min(percent, 100.0));
        ok = sqlite3_step(upsert) == SQLITE_DONE;
        sqlite3_finalize(upsert);
    }
    Answer(callback, ok);
}

void GameServices::IncrementAchievement(const std::string& id, int steps, BoolCallback callback) {
    if (!Ready("achievement increment")) return Answer(callback, false);
    if (!SignedIn() || id.empty() || steps < 0) return Answer(callback, false);
    Database db;
    sqlite3_stmt* upsert = db.Prepare(
        "INSERT INTO achievements(id, steps) VALUES(?1, ?2) "
        "ON CONFLICT(id) DO UPDATE SET steps = steps + excluded.steps");
    bool ok = false;
    if (upsert) {
        Bind(upsert, 1, id);
        sqlite3_bind_int(upsert, 2, steps);
        ok = sqlite3_step(upsert) == SQLITE_DONE;
        sqlite3_finalize(upsert);
    }
    Answer(callback, ok);
}

void GameServices::SetSignInAllowed(bool allowed) {
    std::lock_guard lock(s_mutex);
    s_signInAllowed = allowed;
}

void GameServices::Reset() {
    std::lock_guard lock(s_mutex);
    s_initialized = false;
    s_activated = false;
    s_debugLog = false;
    s_signedIn = false;
    s_signInAllowed = true;
}

}  // namespace fc
