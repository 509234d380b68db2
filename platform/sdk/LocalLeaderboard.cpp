#include "platform/sdk/LocalLeaderboard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "platform/sdk/SqliteFile.h"
#include "platform/storage/PendingJournal.h"
#include "platform/storage/RetryThread.h"
#include "platform/text/TextUtil.h"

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
// It never waits for a lock, on the retry thread either: that must stop at once at exit.
SqliteFile Connect(const std::string& path) {
    return SqliteFile(path, "leaderboard", LEADERBOARD_SCHEMA, 0);
}

bool HasTable(SqliteFile& c, const char* name) {
    SqliteStatement q = c.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    return q.BindText(1, name).Step() == SqliteStatement::ROW;
}

// Before one row per player there was one row per report, all the local player's.
void MigrateScores(SqliteFile& c, const std::string& player, const std::string& name) {
    // Read first: the usual open finds it done and takes no write lock.
    if (!c.Ok() || !HasTable(c, "scores") || HasTable(c, "leaderboard_migrated")) return;
    SqliteTransaction migration(c.Db(), SqliteTransaction::Kind::IMMEDIATE);
    if (!migration.Ok()) {
        c.Fail("exec", migration);
        return;
    }
    // Another process did it meanwhile.
    if (HasTable(c, "leaderboard_migrated")) return;
    // The best of each board, the earliest when tied (SQLite takes the bare columns from the
    // row that gave MAX).
    SqliteStatement copy = c.Prepare(
        "INSERT OR IGNORE INTO leaderboard(board, player, name, score, at) "
        "SELECT board, ?1, ?2, MAX(score), at FROM (SELECT board, score, COALESCE(at, '') AS at "
        "FROM scores WHERE board IS NOT NULL AND score IS NOT NULL ORDER BY at ASC, rowid ASC) "
        "GROUP BY board");
    const bool ok = copy.BindText(1, player).BindText(2, name).Step() == SqliteStatement::DONE &&
                    c.Exec("CREATE TABLE leaderboard_migrated(at TEXT)");
    // Else rolled back on the way out.
    if (ok && !migration.Commit()) c.Fail("exec", migration);
}

struct PendingScore {
    std::string path;
    std::string board;
    std::string player;
    std::string name;
    int64_t score = 0;
    std::string at;
};

// The write of one score; SQLITE_OK when done (or rightly not kept), else the failure.
int WriteScore(const PendingScore& s) {
    SqliteFile c = Connect(s.path);
    if (!c.Ok()) return c.ErrorCode() == SQLITE_OK ? SQLITE_CANTOPEN : c.ErrorCode();
    SqliteStatement upsert = c.Prepare(
        "INSERT INTO leaderboard(board, player, name, score, at) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(board, player) DO UPDATE SET name = excluded.name, "
        "score = excluded.score, at = excluded.at WHERE excluded.score > leaderboard.score");
    if (!upsert) return c.ErrorCode() == SQLITE_OK ? SQLITE_ERROR : c.ErrorCode();
    upsert.BindText(1, s.board)
        .BindText(2, s.player)
        .BindText(3, s.name)
        .BindInt64(4, s.score)
        .BindText(5, s.at);
    if (upsert.Step() == SqliteStatement::DONE) return SQLITE_OK;
    const int rc = upsert.ErrorCode();
    c.Fail("submit", upsert);
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

// A lock, a full disk or an I/O error may pass; a read-only file or a bad table will not.
bool MayPass(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL ||
           primary == SQLITE_IOERR;
}

std::string JournalOf(const std::string& path) { return LocalLeaderboard::JournalPath(path); }

PendingJournal::Entry ToEntry(const PendingScore& s) {
    return {"score", s.board, s.player, s.name, FormatInt(s.score), s.at};
}

std::optional<PendingScore> FromEntry(const std::string& path, const PendingJournal::Entry& e) {
    if (e.size() != 6 || e[0] != "score") return std::nullopt;
    const std::optional<int64_t> score = ParseWholeNumber(e[4]);
    if (!score) return std::nullopt;
    return PendingScore{path, e[1], e[2], e[3], *score, e[5]};
}

// Scores that could not be written at once, of every board file of the process: a thread
// retries them so that the frame loop never waits for the file. Boards keep the best, so the
// order of the writes does not matter.
class PendingScores final {
public:
    static PendingScores& Instance() {
        static PendingScores s_pending;
        return s_pending;
    }

    void Add(PendingScore score) {
        {
            std::lock_guard lock(m_mutex);
            m_scores.push_back(std::move(score));
        }
        m_retry.Wake();
    }

    // Scores of `journal` (for their file): it goes once they are written.
    void AddFromJournal(std::vector<PendingScore> scores, const std::string& journal) {
        {
            std::lock_guard lock(m_mutex);
            m_journals.emplace(journal, scores.front().path);
            for (PendingScore& s : scores) m_scores.push_back(std::move(s));
        }
        m_retry.Wake();
    }

    // At exit: one more go, bounded, then what is left goes to each file's journal, for the
    // next start to write.
    ~PendingScores() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (!WriteAll() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::lock_guard writing(m_writing);
        std::lock_guard lock(m_mutex);
        std::map<std::string, std::vector<PendingJournal::Entry>> byFile;
        for (const PendingScore& s : m_scores) byFile[s.path].push_back(ToEntry(s));
        for (const auto& [path, entries] : byFile) {
            const PendingJournal journal(JournalOf(path));
            std::string reason;
            if (journal.Append(entries, &reason)) {
                std::fprintf(stderr,
                             "frostclimb: %zu leaderboard scores could not be written now; kept "
                             "in %s, applied at next start\n",
                             entries.size(), journal.Path().c_str());
            } else {
                std::fprintf(stderr,
                             "frostclimb: %zu leaderboard scores could not be written, and not "
                             "kept in %s either (%s): lost\n",
                             entries.size(), journal.Path().c_str(), reason.c_str());
            }
        }
    }

private:
    PendingScores() = default;

    bool WriteAll() {
        std::lock_guard writing(m_writing);
        std::vector<PendingScore> batch;
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_scores);
        }
        std::vector<PendingScore> left;
        for (PendingScore& s : batch) {
            const int rc = WriteScore(s);
            if (rc != SQLITE_OK && MayPass(rc)) left.push_back(std::move(s));
        }
        std::lock_guard lock(m_mutex);
        m_scores.insert(m_scores.begin(), left.begin(), left.end());
        // A journal whose file has no score left to write is done with.
        for (auto it = m_journals.begin(); it != m_journals.end();) {
            const bool waiting =
                std::any_of(m_scores.begin(), m_scores.end(),
                            [&](const PendingScore& s) { return s.path == it->second; });
            if (waiting) {
                ++it;
            } else {
                PendingJournal(it->first).Remove();
                it = m_journals.erase(it);
            }
        }
        return m_scores.empty();
    }

    std::mutex m_mutex;    // guards m_scores and m_journals
    std::mutex m_writing;  // one WriteAll at a time
    std::vector<PendingScore> m_scores;
    std::map<std::string, std::string> m_journals;  // journal, the file of its scores
    // Last: stopped first.
    RetryThread m_retry{[this] { return WriteAll(); }};
};

}  // namespace

LocalLeaderboard::LocalLeaderboard(std::string databasePath, std::string localPlayer,
                                   std::string localPlayerName)
    : m_path(std::move(databasePath)),
      m_localPlayer(std::move(localPlayer)),
      m_localPlayerName(std::move(localPlayerName)) {
    SqliteFile c = Connect(m_path);
    MigrateScores(c, m_localPlayer, m_localPlayerName);
    ApplyJournal();
}

// Beside the board's file: the scores a run could not write before it ended.
std::string LocalLeaderboard::JournalPath(const std::string& databasePath) {
    return databasePath + ".pending-scores";
}

// Boards keep the best: a score written twice (a crash before the journal went) is harmless.
void LocalLeaderboard::ApplyJournal() {
    const PendingJournal journal(JournalOf(m_path));
    if (!journal.Exists()) return;
    const std::vector<PendingJournal::Entry> entries = journal.ReadSayingSkipped();
    std::vector<PendingScore> left;
    size_t written = 0;
    for (const PendingJournal::Entry& entry : entries) {
        const std::optional<PendingScore> s = FromEntry(m_path, entry);
        if (!s) continue;
        const int rc = WriteScore(*s);
        if (rc == SQLITE_OK) {
            ++written;
        } else if (MayPass(rc)) {
            left.push_back(*s);
        }
    }
    if (left.empty()) {
        journal.Remove();
    } else {
        PendingScores::Instance().AddFromJournal(std::move(left), journal.Path());
    }
    if (written > 0) {
        std::fprintf(stderr, "frostclimb: %zu leaderboard scores kept in %s written\n", written,
                     journal.Path().c_str());
    }
}

bool LocalLeaderboard::Submit(const std::string& board, const std::string& player,
                              const std::string& name, int64_t score) {
    PendingScore s{m_path, board, player, name, score, UtcText(std::chrono::system_clock::now())};
    const int rc = WriteScore(s);
    if (rc == SQLITE_OK) return true;
    if (!MayPass(rc)) return false;
    // Kept and written later: the score is not lost, so this is no failure.
    PendingScores::Instance().Add(std::move(s));
    return true;
}

std::optional<std::vector<Leaderboard::Score>> LocalLeaderboard::Top(const std::string& board,
                                                                     Span span, int rows) {
    SqliteFile c = Connect(m_path);
    SqliteStatement q = c.Prepare(
        "SELECT player, name, score, at, (SELECT COUNT(*) FROM leaderboard b WHERE b.board = "
        "a.board AND b.at >= ?2 AND b.score > a.score) + 1 FROM leaderboard a "
        "WHERE board = ?1 AND at >= ?2 ORDER BY score DESC, at ASC, player ASC LIMIT ?3");
    if (!q) return std::nullopt;
    q.BindText(1, board).BindText(2, SpanStart(span)).BindInt64(3, std::max(0, rows));
    std::vector<Score> out;
    SqliteStatement::Result step;
    while ((step = q.Step()) == SqliteStatement::ROW)
        out.push_back({q.Int64(4), q.Text(0), q.Text(1), q.Int64(2), q.Text(3)});
    if (step != SqliteStatement::DONE) return std::nullopt;
    return out;
}

std::optional<Leaderboard::Score> LocalLeaderboard::Standing(const std::string& board,
                                                             const std::string& player, Span span) {
    SqliteFile c = Connect(m_path);
    SqliteStatement q = c.Prepare(
        "SELECT player, name, score, at, (SELECT COUNT(*) FROM leaderboard b WHERE b.board = "
        "a.board AND b.at >= ?3 AND b.score > a.score) + 1 FROM leaderboard a "
        "WHERE board = ?1 AND player = ?2 AND at >= ?3");
    if (q.BindText(1, board).BindText(2, player).BindText(3, SpanStart(span)).Step() !=
        SqliteStatement::ROW)
        return std::nullopt;
    return Score{q.Int64(4), q.Text(0), q.Text(1), q.Int64(2), q.Text(3)};
}

int64_t LocalLeaderboard::Count(const std::string& board, Span span) {
    SqliteFile c = Connect(m_path);
    SqliteStatement q = c.Prepare("SELECT COUNT(*) FROM leaderboard WHERE board = ?1 AND at >= ?2");
    q.BindText(1, board).BindText(2, SpanStart(span));
    return q.Step() == SqliteStatement::ROW ? q.Int64(0) : 0;
}

std::optional<std::vector<std::string>> LocalLeaderboard::Boards() {
    SqliteFile c = Connect(m_path);
    SqliteStatement q =
        c.Prepare("SELECT board FROM leaderboard GROUP BY board ORDER BY MAX(at) DESC, board");
    std::vector<std::string> out;
    SqliteStatement::Result step;
    while ((step = q.Step()) == SqliteStatement::ROW) out.push_back(q.Text(0));
    if (step != SqliteStatement::DONE) return std::nullopt;
    return out;
}

}  // namespace fc
