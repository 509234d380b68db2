#include "platform/sdk/LocalLeaderboard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include <sqlite3.h>

#include "platform/sdk/SqliteFile.h"

namespace fc {
namespace {

std::string UtcText(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

std::string SpanStart(Leaderboard::Span span) {
    using namespace std::chrono;
    switch (span) {
        case Leaderboard::Span::Daily:
            return UtcText(system_clock::now() - hours(24));
        case Leaderboard::Span::Weekly:
            return UtcText(system_clock::now() - hours(24 * 7));
        case Leaderboard::Span::AllTime:
            break;
    }
    return "";
}

constexpr const char* LEADERBOARD_SCHEMA =
    "CREATE TABLE IF NOT EXISTS leaderboard(board TEXT NOT NULL, player TEXT NOT NULL, name TEXT "
    "NOT NULL, score INTEGER NOT NULL, at TEXT NOT NULL, PRIMARY KEY(board, player));"
    "CREATE INDEX IF NOT EXISTS leaderboard_by_score ON leaderboard(board, score DESC);";

// One connection for one call: the key-value store commits to the same file between them.
class Connection final {
public:
    explicit Connection(const std::string& path)
        : m_file(path, "leaderboard", LEADERBOARD_SCHEMA) {}
    bool Ok() const { return m_file.Ok(); }
    sqlite3* Db() const { return m_file.Db(); }
    bool Exec(const char* sql) { return m_file.Exec(sql); }
    sqlite3_stmt* Prepare(const char* sql) { return m_file.Prepare(sql); }
    void Fail(const char* what) { m_file.Fail(what); }

private:
    SqliteFile m_file;
};

// Finalizes on every way out.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
    void Text(int i, const std::string& s) {
        sqlite3_bind_text(stmt, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    std::string Column(int i) {
        const unsigned char* text = sqlite3_column_text(stmt, i);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
};

bool HasTable(Connection& c, const char* name) {
    Statement q{c.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1")};
    if (!q) return false;
    q.Text(1, name);
    return sqlite3_step(q.stmt) == SQLITE_ROW;
}

// Before one row per player there was one row per report, all the local player's.
void MigrateScores(Connection& c, const std::string& player, const std::string& name) {
    if (!c.Ok() || !HasTable(c, "scores")) return;
    if (!c.Exec("BEGIN IMMEDIATE")) return;
    if (HasTable(c, "leaderboard_migrated")) {
        c.Exec("ROLLBACK");
        return;
    }
    // The best of each board, the earliest when tied (SQLite takes the bare columns from the
    // row that gave MAX).
    Statement copy{c.Prepare(
        "INSERT OR IGNORE INTO leaderboard(board, player, name, score, at) "
        "SELECT board, ?1, ?2, MAX(score), at FROM (SELECT board, score, COALESCE(at, '') AS at "
        "FROM scores WHERE board IS NOT NULL AND score IS NOT NULL ORDER BY at ASC, rowid ASC) "
        "GROUP BY board")};
    bool ok = static_cast<bool>(copy);
    if (ok) {
        copy.Text(1, player);
        copy.Text(2, name);
        ok = sqlite3_step(copy.stmt) == SQLITE_DONE;
    }
    ok = ok && c.Exec("CREATE TABLE leaderboard_migrated(at TEXT)");
    if (!ok || !c.Exec("COMMIT")) c.Exec("ROLLBACK");
}

}  // namespace

LocalLeaderboard::LocalLeaderboard(std::string databasePath, std::string localPlayer,
                                   std::string localPlayerName)
    : m_path(std::move(databasePath)),
      m_localPlayer(std::move(localPlayer)),
      m_localPlayerName(std::move(localPlayerName)) {
    Connection c(m_path);
    MigrateScores(c, m_localPlayer, m_localPlayerName);
}

bool LocalLeaderboard::Submit(const std::string& board, const std::string& player,
                              const std::string& name, int64_t score) {
    Connection c(m_path);
    Statement upsert{c.Prepare(
        "INSERT INTO leaderboard(board, player, name, score, at) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(board, player) DO UPDATE SET name = excluded.name, "
        "score = excluded.score, at = excluded.at WHERE excluded.score > leaderboard.score")};
    if (!upsert) return false;
    upsert.Text(1, board);
    upsert.Text(2, player);
    upsert.Text(3, name);
    sqlite3_bind_int64(upsert.stmt, 4, score);
    upsert.Text(5, UtcText(std::chrono::system_clock::now()));
    if (sqlite3_step(upsert.stmt) == SQLITE_DONE) return true;
    c.Fail("submit");
    return false;
}

std::optional<std::vector<Leaderboard::Score>> LocalLeaderboard::Top(const std::string& board,
                                                                     Span span, int rows) {
    Connection c(m_path);
    Statement q{c.Prepare(
        "SELECT player, name, score, at, (SELECT COUNT(*) FROM leaderboard b WHERE b.board = "
        "a.board AND b.at >= ?2 AND b.score > a.score) + 1 FROM leaderboard a "
        "WHERE board = ?1 AND at >= ?2 ORDER BY score DESC, at ASC, player ASC LIMIT ?3")};
    if (!q) return std::nullopt;
    q.Text(1, board);
    q.Text(2, SpanStart(span));
    sqlite3_bind_int(q.stmt, 3, std::max(0, rows));
    std::vector<Score> out;
    int step;
    while ((step = sqlite3_step(q.stmt)) == SQLITE_ROW)
        out.push_back({sqlite3_column_int64(q.stmt, 4), q.Column(0), q.Column(1),
                       sqlite3_column_int64(q.stmt, 2), q.Column(3)});
    if (step != SQLITE_DONE) return std::nullopt;
    return out;
}

std::optional<Leaderboard::Score> LocalLeaderboard::Standing(const std::string& board,
                                                             const std::string& player, Span span) {
    Connection c(m_path);
    Statement q{c.Prepare(
        "SELECT player, name, score, at, (SELECT COUNT(*) FROM leaderboard b WHERE b.board = "
        "a.board AND b.at >= ?3 AND b.score > a.score) + 1 FROM leaderboard a "
        "WHERE board = ?1 AND player = ?2 AND at >= ?3")};
    if (!q) return std::nullopt;
    q.Text(1, board);
    q.Text(2, player);
    q.Text(3, SpanStart(span));
    if (sqlite3_step(q.stmt) != SQLITE_ROW) return std::nullopt;
    return Score{sqlite3_column_int64(q.stmt, 4), q.Column(0), q.Column(1),
                 sqlite3_column_int64(q.stmt, 2), q.Column(3)};
}

int64_t LocalLeaderboard::Count(const std::string& board, Span span) {
    Connection c(m_path);
    Statement q{c.Prepare("SELECT COUNT(*) FROM leaderboard WHERE board = ?1 AND at >= ?2")};
    if (!q) return 0;
    q.Text(1, board);
    q.Text(2, SpanStart(span));
    return sqlite3_step(q.stmt) == SQLITE_ROW ? sqlite3_column_int64(q.stmt, 0) : 0;
}

std::optional<std::vector<std::string>> LocalLeaderboard::Boards() {
    Connection c(m_path);
    Statement q{
        c.Prepare("SELECT board FROM leaderboard GROUP BY board ORDER BY MAX(at) DESC, board")};
    if (!q) return std::nullopt;
    std::vector<std::string> out;
    int step;
    while ((step = sqlite3_step(q.stmt)) == SQLITE_ROW) out.push_back(q.Column(0));
    if (step != SQLITE_DONE) return std::nullopt;
    return out;
}

}  // namespace fc
