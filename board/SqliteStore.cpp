#include "board/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>

#include "platform/storage/SqliteJournal.h"
#include "platform/storage/SqliteStatement.h"

namespace board {

namespace {

using fc::SqliteStatement;
using fc::SqliteTransaction;

const char* const SCHEMA = R"(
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
-- The record of each best, gone with its score.
CREATE TABLE IF NOT EXISTS best_records (
  version INTEGER NOT NULL, player TEXT NOT NULL, record TEXT NOT NULL,
  PRIMARY KEY (version, player),
  FOREIGN KEY (version, player) REFERENCES scores(version, player) ON DELETE CASCADE);
)";

// Added to files made before the limits: players' name keys (unique; NULL, and so not
// compared, for an older file's players whose names clashed), the takes of rate limits with
// the time each leaves its window, and indexes to find a player's unused and everyone's expired
// tickets.
const char* const LIMITS_SCHEMA = R"(
CREATE UNIQUE INDEX IF NOT EXISTS players_name_key ON players(name_key);
CREATE INDEX IF NOT EXISTS tickets_unused ON tickets(player, used, issued);
CREATE INDEX IF NOT EXISTS tickets_issued ON tickets(issued);
CREATE TABLE IF NOT EXISTS rate_takes (key TEXT NOT NULL, until INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS rate_takes_key ON rate_takes(key, until);
CREATE INDEX IF NOT EXISTS rate_takes_until ON rate_takes(until);
)";

// Rows of expired tickets or finished takes removed by each call that adds one: more than it
// adds, so that a backlog shrinks, and few, so that no call pays for all of it.
constexpr int SWEEP_BATCH = 64;

long long NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void Throw(const std::string& message) { throw StoreError("sqlite: " + message); }

void Exec(sqlite3* db, const char* sql) {
    std::string message;
    if (fc::SqliteExec(db, sql, &message) != SQLITE_OK) Throw(message);
}

SqliteStatement Prepare(sqlite3* db, const char* sql) {
    SqliteStatement s(db, sql);
    if (!s.Ok()) Throw(s.ErrorMessage());
    return s;
}

/// True while there is a row; throws on an error.
bool Row(SqliteStatement& s) {
    switch (s.Step()) {
        case SqliteStatement::ROW:
            return true;
        case SqliteStatement::DONE:
            return false;
        case SqliteStatement::ERROR:
            break;
    }
    Throw(s.ErrorMessage());
}

/// Runs a statement that may break a unique key: false when it did.
bool RunUnique(SqliteStatement& s) {
    if (s.Step() != SqliteStatement::ERROR) return true;
    if (s.ErrorCode() == SQLITE_CONSTRAINT_PRIMARYKEY || s.ErrorCode() == SQLITE_CONSTRAINT_UNIQUE)
        return false;
    Throw(s.ErrorMessage());
}

// Gives the players of an older file their name keys, oldest first: a later player whose name
// clashes keeps it, without a key, and only new players are held to unique names.
void AddNameKeys(sqlite3* db) {
    bool has = false;
    {
        SqliteStatement columns = Prepare(db,
                                          "SELECT 1 FROM pragma_table_info('players') "
                                          "WHERE name = 'name_key'");
        has = Row(columns);
    }
    if (!has) Exec(db, "ALTER TABLE players ADD COLUMN name_key TEXT");
    Exec(db, LIMITS_SCHEMA);
    SqliteTransaction tx(db, SqliteTransaction::Kind::IMMEDIATE);
    if (!tx.Ok()) Throw(tx.ErrorMessage());
    // Read first: the updates change the index the query walks.
    std::vector<std::pair<std::string, std::string>> unkeyed;
    {
        SqliteStatement find =
            Prepare(db, "SELECT id, name FROM players WHERE name_key IS NULL ORDER BY rowid");
        while (Row(find)) unkeyed.emplace_back(find.Text(0), find.Text(1));
    }
    SqliteStatement key = Prepare(db, "UPDATE OR IGNORE players SET name_key = ? WHERE id = ?");
    for (const auto& [id, name] : unkeyed) {
        Row(key.BindText(1, NameKey(name)).BindText(2, id));
        key.Reset();
    }
    if (!tx.Commit()) Throw(tx.ErrorMessage());
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    if (fc::SqliteSetJournal(db, fc::SqliteJournal::SET) != SQLITE_OK) {
        error = path + ": sqlite: " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    try {
        Exec(db, SCHEMA);
        AddNameKeys(db);
    } catch (const StoreError& e) {
        error = path + ": " + e.what();
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<SqliteStore>(new SqliteStore(db));
}

SqliteStore::~SqliteStore() { sqlite3_close(m_db); }

AddOutcome SqliteStore::AddPlayer(const Player& p) {
    std::lock_guard lock(m_mutex);
    const std::string key = NameKey(p.name);
    SqliteStatement s =
        Prepare(m_db, "INSERT INTO players (id, name, token_hash, name_key) VALUES (?, ?, ?, ?)");
    if (RunUnique(
            s.BindText(1, p.id).BindText(2, p.name).BindText(3, p.tokenHash).BindText(4, key)))
        return AddOutcome::Added;
    // Which key clashed, asked under the same lock. A token's hash never clashes in practice
    // (32 random bytes): it counts as a taken id, which a caller retries with new ones.
    SqliteStatement named =
        Prepare(m_db,
                "SELECT 1 FROM players WHERE name_key = ? AND NOT EXISTS (SELECT 1 FROM players "
                "WHERE id = ?)");
    return Row(named.BindText(1, key).BindText(2, p.id)) ? AddOutcome::NameTaken
                                                         : AddOutcome::IdTaken;
}

std::optional<Player> SqliteStore::FindPlayer(const std::string& id) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s = Prepare(m_db, "SELECT name, token_hash FROM players WHERE id = ?");
    if (!Row(s.BindText(1, id))) return std::nullopt;
    return Player{id, s.Text(0), s.Text(1)};
}

std::optional<Player> SqliteStore::FindPlayerByToken(const std::string& tokenHash) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s = Prepare(m_db, "SELECT id, name FROM players WHERE token_hash = ?");
    if (!Row(s.BindText(1, tokenHash))) return std::nullopt;
    return Player{s.Text(0), s.Text(1), tokenHash};
}

bool SqliteStore::DeletePlayer(const std::string& id) {
    std::lock_guard lock(m_mutex);
    // The rest goes by ON DELETE CASCADE.
    SqliteStatement s = Prepare(m_db, "DELETE FROM players WHERE id = ?");
    Row(s.BindText(1, id));
    return sqlite3_changes(m_db) > 0;
}

void SqliteStore::AddTicket(const Ticket& t, long long lifetimeSeconds, int keepUnused) {
    std::lock_guard lock(m_mutex);
    SqliteTransaction tx(m_db, SqliteTransaction::Kind::IMMEDIATE);
    if (!tx.Ok()) Throw(tx.ErrorMessage());
    SqliteStatement s = Prepare(
        m_db, "INSERT INTO tickets (id, player, seed, issued, used) VALUES (?, ?, ?, ?, 0)");
    if (!RunUnique(
            s.BindText(1, t.id).BindText(2, t.player).BindInt64(3, t.seed).BindInt64(4, t.issued)))
        throw StoreError("ticket id taken");
    // The newest unused are kept: a player asking for ticket after ticket holds no more.
    SqliteStatement trim =
        Prepare(m_db,
                "DELETE FROM tickets WHERE rowid IN (SELECT rowid FROM tickets WHERE player = ? "
                "AND used = 0 ORDER BY issued DESC, rowid DESC LIMIT -1 OFFSET ?)");
    Row(trim.BindText(1, t.player).BindInt64(2, std::max(keepUnused, 1)));
    SqliteStatement sweep = Prepare(m_db,
                                    "DELETE FROM tickets WHERE rowid IN (SELECT rowid FROM "
                                    "tickets WHERE issued < ? LIMIT ?)");
    Row(sweep.BindInt64(1, t.issued - lifetimeSeconds - TICKET_GRACE_SECONDS)
            .BindInt64(2, SWEEP_BATCH));
    if (!tx.Commit()) Throw(tx.ErrorMessage());
}

std::optional<Ticket> SqliteStore::FindTicket(const std::string& id) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s =
        Prepare(m_db, "SELECT player, seed, issued, used FROM tickets WHERE id = ?");
    if (!Row(s.BindText(1, id))) return std::nullopt;
    return Ticket{id, s.Text(0), s.Int64(1), s.Int64(2), s.Int64(3) != 0};
}

void SqliteStore::UseTicket(const std::string& id) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s = Prepare(m_db, "UPDATE tickets SET used = 1 WHERE id = ?");
    Row(s.BindText(1, id));
}

std::optional<RateWait> SqliteStore::TakeSlots(const std::vector<RateLimit>& limits,
                                               long long now) {
    std::lock_guard lock(m_mutex);
    // Immediate: two servers on one file count one after the other.
    SqliteTransaction tx(m_db, SqliteTransaction::Kind::IMMEDIATE);
    if (!tx.Ok()) Throw(tx.ErrorMessage());
    SqliteStatement sweep = Prepare(m_db,
                                    "DELETE FROM rate_takes WHERE rowid IN (SELECT rowid FROM "
                                    "rate_takes WHERE until <= ? LIMIT ?)");
    Row(sweep.BindInt64(1, now).BindInt64(2, SWEEP_BATCH));
    SqliteStatement count =
        Prepare(m_db, "SELECT COUNT(*), MIN(until) FROM rate_takes WHERE key = ? AND until > ?");
    for (size_t i = 0; i < limits.size(); ++i) {
        Row(count.BindText(1, limits[i].key).BindInt64(2, now));
        if (count.Int64(0) >= limits[i].limit)
            return RateWait{i, std::max<long long>(count.Int64(1) - now, 1)};  // rolled back
        count.Reset();
    }
    SqliteStatement take = Prepare(m_db, "INSERT INTO rate_takes (key, until) VALUES (?, ?)");
    for (const RateLimit& l : limits) {
        Row(take.BindText(1, l.key).BindInt64(2, now + l.windowSeconds));
        take.Reset();
    }
    if (!tx.Commit()) Throw(tx.ErrorMessage());
    return std::nullopt;
}

std::optional<Submission> SqliteStore::FindSubmission(const std::string& hash) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s =
        Prepare(m_db, "SELECT player, score, best, rank, players FROM submissions WHERE hash = ?");
    if (!Row(s.BindText(1, hash))) return std::nullopt;
    return Submission{s.Text(0), s.Int64(1), Standing{true, s.Int64(2), s.Int64(3), s.Int64(4)}};
}

long long SqliteStore::PlayersLocked(int version) {
    SqliteStatement count = Prepare(m_db, "SELECT players FROM boards WHERE version = ?");
    return Row(count.BindInt64(1, version)) ? count.Int64(0) : 0;
}

Standing SqliteStore::StandingLocked(int version, const std::string& player) {
    Standing out;
    out.players = PlayersLocked(version);
    SqliteStatement best =
        Prepare(m_db, "SELECT best FROM scores WHERE version = ? AND player = ?");
    if (!Row(best.BindInt64(1, version).BindText(2, player))) return out;
    out.ranked = true;
    out.best = best.Int64(0);
    SqliteStatement higher =
        Prepare(m_db, "SELECT COUNT(*) FROM scores WHERE version = ? AND best > ?");
    Row(higher.BindInt64(1, version).BindInt64(2, out.best));
    out.rank = higher.Int64(0) + 1;
    return out;
}

CommitOutcome SqliteStore::Commit(int version, const Ticket& ticket, const std::string& hash,
                                  const std::string& record, long long score, Standing& standing) {
    std::lock_guard lock(m_mutex);
    // Rolled back on every way out but the commit.
    SqliteTransaction tx(m_db, SqliteTransaction::Kind::IMMEDIATE);
    if (!tx.Ok()) Throw(tx.ErrorMessage());
    {
        // A record kept already is told before its spent ticket: a retry that shared its
        // replay hears the first answer.
        SqliteStatement kept = Prepare(m_db, "SELECT 1 FROM submissions WHERE hash = ?");
        if (Row(kept.BindText(1, hash))) return CommitOutcome::RecordTaken;
    }
    {
        SqliteStatement use =
            Prepare(m_db, "UPDATE tickets SET used = 1 WHERE id = ? AND used = 0");
        Row(use.BindText(1, ticket.id));
        if (sqlite3_changes(m_db) == 0) {
            SqliteStatement alive = Prepare(m_db, "SELECT 1 FROM players WHERE id = ?");
            return Row(alive.BindText(1, ticket.player)) ? CommitOutcome::TicketUsed
                                                         : CommitOutcome::PlayerGone;
        }
    }
    SqliteStatement raise =
        Prepare(m_db,
                "INSERT INTO scores (version, player, best, reached) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (version, player) DO UPDATE SET best = excluded.best, "
                "reached = excluded.reached WHERE excluded.best > scores.best");
    Row(raise.BindInt64(1, version)
            .BindText(2, ticket.player)
            .BindInt64(3, score)
            .BindInt64(4, NowMicros()));
    // Changed only when the best rose (or is new): an equal score keeps the earlier record.
    if (sqlite3_changes(m_db) > 0) {
        SqliteStatement proof =
            Prepare(m_db,
                    "INSERT INTO best_records (version, player, record) VALUES (?, ?, ?) "
                    "ON CONFLICT (version, player) DO UPDATE SET record = excluded.record");
        Row(proof.BindInt64(1, version).BindText(2, ticket.player).BindText(3, record));
    }
    standing = StandingLocked(version, ticket.player);
    SqliteStatement keep = Prepare(m_db,
                                   "INSERT INTO submissions (hash, player, score, best, rank, "
                                   "players) VALUES (?, ?, ?, ?, ?, ?)");
    if (!RunUnique(keep.BindText(1, hash)
                       .BindText(2, ticket.player)
                       .BindInt64(3, score)
                       .BindInt64(4, standing.best)
                       .BindInt64(5, standing.rank)
                       .BindInt64(6, standing.players)))
        return CommitOutcome::RecordTaken;  // rolled back
    if (!tx.Commit()) Throw(tx.ErrorMessage());
    return CommitOutcome::Accepted;
}

std::optional<std::string> SqliteStore::BestRecord(int version, const std::string& player) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s =
        Prepare(m_db, "SELECT record FROM best_records WHERE version = ? AND player = ?");
    if (!Row(s.BindInt64(1, version).BindText(2, player))) return std::nullopt;
    return s.Text(0);
}

Standing SqliteStore::StandingOf(int version, const std::string& player) {
    std::lock_guard lock(m_mutex);
    return StandingLocked(version, player);
}

std::vector<TopEntry> SqliteStore::Top(int version, int n, long long& players) {
    std::lock_guard lock(m_mutex);
    players = PlayersLocked(version);
    SqliteStatement s = Prepare(m_db,
                                "SELECT p.name, s.best, s.player, EXISTS (SELECT 1 FROM "
                                "best_records r WHERE r.version = s.version AND r.player = "
                                "s.player) FROM scores s JOIN players p ON p.id = s.player WHERE "
                                "s.version = ? ORDER BY s.best DESC, s.reached LIMIT ?");
    s.BindInt64(1, version).BindInt64(2, n);
    std::vector<TopEntry> out;
    while (Row(s)) out.push_back({s.Text(0), s.Int64(1), s.Text(2), s.Int64(3) != 0});
    return out;
}

void SqliteStore::BulkLoad(int version, const std::vector<Player>& players,
                           const std::vector<std::pair<size_t, long long>>& scores) {
    std::lock_guard lock(m_mutex);
    SqliteTransaction tx(m_db, SqliteTransaction::Kind::IMMEDIATE);
    if (!tx.Ok()) Throw(tx.ErrorMessage());
    SqliteStatement add =
        Prepare(m_db, "INSERT INTO players (id, name, token_hash) VALUES (?, ?, ?)");
    for (const Player& p : players) {
        Row(add.BindText(1, p.id).BindText(2, p.name).BindText(3, p.tokenHash));
        add.Reset();
    }
    SqliteStatement raise =
        Prepare(m_db,
                "INSERT INTO scores (version, player, best, reached) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (version, player) DO UPDATE SET best = excluded.best, "
                "reached = excluded.reached WHERE excluded.best > scores.best");
    long long at = NowMicros();
    for (const auto& [index, score] : scores) {
        Row(raise.BindInt64(1, version)
                .BindText(2, players.at(index).id)
                .BindInt64(3, score)
                .BindInt64(4, ++at));
        raise.Reset();
    }
    if (!tx.Commit()) Throw(tx.ErrorMessage());
}

}  // namespace board
