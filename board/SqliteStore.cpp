/*
 * Keeps players, tickets, scores and accepted records in one SQLite database over a single
 * connection. Open creates the tables; after that each public method takes the mutex, prepares its
 * own Statement, binds, steps and reads the rows, so no statement outlives its call. Commit and
 * BulkLoad group their statements in a Transaction, which rolls back on every early exit. Deleting
 * a player relies on foreign keys to clear the dependent rows, while triggers keep the player
 * count of each board in step. Failures to prepare or step throw StoreError, except that
 * StepUnique reports a taken key as false.
 */
#include "board/SqliteStore.h"

#include <sqlite3.h>

#include <chrono>

namespace board {

namespace {

// Runs at every open, hence IF NOT EXISTS throughout. SQLite keeps foreign_keys per connection,
// and without it the cascades would do nothing. An upsert that only updates a score does not fire
// scores_added, so a player counts once per board however often they improve.
const char* const SCHEMA = R"(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=NORMAL;
PRAGMA foreign_keys=ON;
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS tickets (
  id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  seed INTEGER NOT NULL, issued INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS tickets_player ON tickets(player);
CREATE TABLE IF NOT EXISTS scores (
  version INTEGER NOT NULL, player TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  best INTEGER NOT NULL, reached INTEGER NOT NULL, PRIMARY KEY (version, player));
CREATE INDEX IF NOT EXISTS scores_best ON scores(version, best DESC, reached);
-- Players on each board, kept by triggers: counting the index on every query would cost a scan.
CREATE TABLE IF NOT EXISTS boards (version INTEGER PRIMARY KEY, players INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS scores_added AFTER INSERT ON scores BEGIN
  INSERT INTO boards (version, players) VALUES (new.version, 1)
    ON CONFLICT (version) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER IF NOT EXISTS scores_removed AFTER DELETE ON scores BEGIN
  UPDATE boards SET players = players - 1 WHERE version = old.version;
END;
CREATE TABLE IF NOT EXISTS submissions (
  hash TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  score INTEGER NOT NULL, best INTEGER NOT NULL, rank INTEGER NOT NULL, players INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS submissions_player ON submissions(player);
)";

long long NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One prepared statement, finalized when it goes out of scope.
class Statement final {
public:
    // A failed prepare leaves the handle null, so throwing here leaks nothing although the
    // destructor will not run.
    Statement(sqlite3* db, const char* sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, but the columns read by Int and Text from 0. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so the string may be a temporary.
    Statement& Bind(int i, const std::string& v) {
        sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int i, long long v) {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    /// True while there is a row; throws on an error.
    bool Step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(m_db));
    }
    /// Runs a statement that may break a unique key: false when it did.
    bool StepUnique() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
        // The extended code tells a taken key from other broken constraints: a foreign key naming
        // no player still throws.
        if (sqlite3_extended_errcode(m_db) == SQLITE_CONSTRAINT_PRIMARYKEY ||
            sqlite3_extended_errcode(m_db) == SQLITE_CONSTRAINT_UNIQUE)
            return false;
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(m_db));
    }
    // Needed before the statement is bound and run again; cleared parameters become NULL, so no
    // value carries over from the last run.
    void Reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    long long Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string Text(int col) const {
        // The text is fetched before its length, since fetching may convert the value and change
        // the byte count. NULL reads as an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : "";
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "error";
        sqlite3_free(message);
        throw StoreError("sqlite: " + text);
    }
}

// A transaction that rolls back unless committed.
class Transaction final {
public:
    // IMMEDIATE takes the write lock at once, so waiting for another connection happens here and
    // not halfway through.
    explicit Transaction(sqlite3* db) : m_db(db) { Exec(db, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Calls sqlite3_exec directly because Exec can throw, which a destructor must not.
        if (!m_done) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        // If COMMIT throws, m_done stays false and the destructor still rolls back.
        Exec(m_db, "COMMIT");
        m_done = true;
    }

private:
    sqlite3* m_db;
    bool m_done = false;
};

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so every use of it after Open must
    // hold m_mutex.
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite can return a handle even when opening fails; its message has to be read before
        // the handle is closed.
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 5 seconds for another connection's lock. Set before the schema runs, as that may
    // have to write.
    sqlite3_busy_timeout(db, 5000);
    try {
        Exec(db, SCHEMA);
    } catch (const StoreError& e) {
        error = path + ": " + e.what();
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<SqliteStore>(new SqliteStore(db));
}

SqliteStore::~SqliteStore() { sqlite3_close(m_db); }

// Also false when the token hash is taken. The lock is declared before the statement and so
// released after it is finalized; the other methods keep this order.
bool SqliteStore::AddPlayer(const Player& p) {
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "INSERT INTO players (id, name, token_hash) VALUES (?, ?, ?)");
    return s.Bind(1, p.id).Bind(2, p.name).Bind(3, p.tokenHash).StepUnique();
}

std::optional<Player> SqliteStore::FindPlayer(const std::string& id) {
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT name, token_hash FROM players WHERE id = ?");
    if (!s.Bind(1, id).Step()) return std::nullopt;
    return Player{id, s.Text(0), s.Text(1)};
}

std::optional<Player> SqliteStore::FindPlayerByToken(const std::string& tokenHash) {
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT id, name FROM players WHERE token_hash = ?");
    if (!s.Bind(1, tokenHash).Step()) return std::nullopt;
    return Player{s.Text(0), s.Text(1), tokenHash};
}

bool SqliteStore::DeletePlayer(const std::string& id) {
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "DELETE FROM players WHERE id = ?");  // the rest goes by ON DELETE CASCADE
    s.Bind(1, id).Step();
    // Counts only rows the DELETE removed itself, not cascaded ones: 1 for a known player, 0 for
    // an unknown one.
    return sqlite3_changes(m_db) > 0;
}

void SqliteStore::AddTicket(const Ticket& t, long long) {
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "INSERT INTO tickets (id, player, seed, issued, used) VALUES (?, ?, ?, ?, 0)");
    if (!s.Bind(1, t.id).Bind(2, t.player).Bind(3, t.seed).Bind(4, t.issued).StepUnique())
        throw StoreError("ticket id taken");
}

std::optional<Ticket> SqliteStore::FindTicket(const std::string& id) {
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT player, seed, issued, used FROM tickets WHERE id = ?");
    if (!s.Bind(1, id).Step()) return std::nullopt;
    return Ticket{id, s.Text(0), s.Int(1), s.Int(2), s.Int(3) != 0};
}

std::optional<Submission> SqliteStore::FindSubmission(const std::string& hash) {
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT player, score, best, rank, players FROM submissions WHERE hash = ?");
    if (!s.Bind(1, hash).Step()) return std::nullopt;
    // A submission is stored only once its player has a score, so ranked is simply true. The
    // figures are those at acceptance, not today's.
    return Submission{s.Text(0), s.Int(1), Standing{true, s.Int(2), s.Int(3), s.Int(4)}};
}

// The caller must hold m_mutex, which is not recursive. A board that never had a score has no row
// and counts 0.
long long SqliteStore::PlayersLocked(int version) {
    Statement count(m_db, "SELECT players FROM boards WHERE version = ?");
    return count.Bind(1, version).Step() ? count.Int(0) : 0;
}

// The caller holds m_mutex here too. With bests 90, 70, 70 and 50, both players at 70 rank 2 and
// the one at 50 ranks 4. Without a score only the player count is filled in.
Standing SqliteStore::StandingLocked(int version, const std::string& player) {
    Standing out;
    out.players = PlayersLocked(version);
    Statement best(m_db, "SELECT best FROM scores WHERE version = ? AND player = ?");
    if (!best.Bind(1, version).Bind(2, player).Step()) return out;
    out.ranked = true;
    out.best = best.Int(0);
    Statement higher(m_db, "SELECT COUNT(*) FROM scores WHERE version = ? AND best > ?");
    higher.Bind(1, version).Bind(2, out.best).Step();
    out.rank = higher.Int(0) + 1;
    return out;
}

CommitOutcome SqliteStore::Commit(int version, const Ticket& ticket, const std::string& hash,
                                  long long score, Standing& standing) {
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    {
        // Tests and marks the ticket in one statement. No changed row means it was used before or
        // went with its deleted player; the query below tells which.
        Statement use(m_db, "UPDATE tickets SET used = 1 WHERE id = ? AND used = 0");
        use.Bind(1, ticket.id).Step();
        if (sqlite3_changes(m_db) == 0) {
            Statement alive(m_db, "SELECT 1 FROM players WHERE id = ?");
            return alive.Bind(1, ticket.player).Step() ? CommitOutcome::TicketUsed
                                                       : CommitOutcome::PlayerGone;
        }
    }
    // Only a strictly higher score changes the row. With a best of 500, a 400 leaves it alone, and
    // another 500 keeps the earlier time and so the place among ties.
    Statement raise(m_db,
                    "INSERT INTO scores (version, player, best, reached) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT (version, player) DO UPDATE SET best = excluded.best, "
                    "reached = excluded.reached WHERE excluded.best > scores.best");
    raise.Bind(1, version).Bind(2, ticket.player).Bind(3, score).Bind(4, NowMicros()).Step();
    // Read inside the transaction, so it already includes this score and is what the submission
    // stores.
    standing = StandingLocked(version, ticket.player);
    Statement keep(m_db,
                   "INSERT INTO submissions (hash, player, score, best, rank, players) "
                   "VALUES (?, ?, ?, ?, ?, ?)");
    // A taken hash also undoes the ticket mark and the raised best. `standing` has been
    // overwritten by then, so it holds only with Accepted.
    if (!keep.Bind(1, hash)
             .Bind(2, ticket.player)
             .Bind(3, score)
             .Bind(4, standing.best)
             .Bind(5, standing.rank)
             .Bind(6, standing.players)
             .StepUnique())
        return CommitOutcome::RecordTaken;  // rolled back
    tx.Commit();
    return CommitOutcome::Accepted;
}

Standing SqliteStore::StandingOf(int version, const std::string& player) {
    std::lock_guard lock(m_mutex);
    return StandingLocked(version, player);
}

// Equal bests are listed by who reached them first, though StandingLocked gives them the same
// rank.
std::vector<TopEntry> SqliteStore::Top(int version, int n, long long& players) {
    std::lock_guard lock(m_mutex);
    players = PlayersLocked(version);
    Statement s(m_db,
                "SELECT p.name, s.best FROM scores s JOIN players p ON p.id = s.player "
                "WHERE s.version = ? ORDER BY s.best DESC, s.reached LIMIT ?");
    s.Bind(1, version).Bind(2, n);
    std::vector<TopEntry> out;
    while (s.Step()) out.push_back({s.Text(0), s.Int(1)});
    return out;
}

// All or nothing: a taken id or token hash throws, and an index outside `players` does too through
// at(), rolling back the whole load.
void SqliteStore::BulkLoad(int version, const std::vector<Player>& players,
                           const std::vector<std::pair<size_t, long long>>& scores) {
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    Statement add(m_db, "INSERT INTO players (id, name, token_hash) VALUES (?, ?, ?)");
    for (const Player& p : players) {
        add.Bind(1, p.id).Bind(2, p.name).Bind(3, p.tokenHash).Step();
        add.Reset();
    }
    Statement raise(m_db,
                    "INSERT INTO scores (version, player, best, reached) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT (version, player) DO UPDATE SET best = excluded.best, "
                    "reached = excluded.reached WHERE excluded.best > scores.best");
    long long at = NowMicros();
    for (const auto& [index, score] : scores) {
        // Each score gets a later time than the one before, so equal bests keep the order of
        // `scores`.
        raise.Bind(1, version).Bind(2, players.at(index).id).Bind(3, score).Bind(4, ++at).Step();
        raise.Reset();
    }
    tx.Commit();
}

}  // namespace board
