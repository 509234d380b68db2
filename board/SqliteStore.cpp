#include "board/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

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

// Ranks without counting scores. rank_counts holds, for each board, how many players have a best
// whose value shifted right by RANK_BITS * level is `key`: level 0 counts each best, each level
// above counts a range 256 times wider. The players above a best b are, level by level, those
// whose key is above b's but whose key one level up is b's: at most 255 keys of one primary-key
// range a level, and RANK_LEVELS levels cover every best >= 0. Triggers keep it, so a delete
// by cascade keeps it too.
constexpr int RANK_LEVELS = 8;
constexpr int RANK_BITS = 8;

// "(row.best >> bits)": the best's key at `level`.
std::string Shifted(const char* row, int level) {
    std::string out = "(";
    out.append(row).append(".best >> ").append(std::to_string(level * RANK_BITS)).append(")");
    return out;
}

std::string RankSchema() {
    std::string s =
        "CREATE TABLE IF NOT EXISTS rank_counts (version INTEGER NOT NULL, level INTEGER NOT "
        "NULL, key INTEGER NOT NULL, players INTEGER NOT NULL, PRIMARY KEY (version, level, "
        "key)) WITHOUT ROWID;\n";
    const std::string upsert =
        " ON CONFLICT (version, level, key) DO UPDATE SET players = players + 1;\n";
    // Takes the old row out of each level; on a raise only where its key changes.
    auto remove = [](bool raise) {
        std::string out;
        for (int level = 0; level < RANK_LEVELS; ++level) {
            const std::string where =
                " WHERE version = old.version AND level = " + std::to_string(level) +
                " AND key = " + Shifted("old", level);
            out += "UPDATE rank_counts SET players = players - 1" + where;
            if (raise)
                out += " AND (" + Shifted("old", level) + " <> " + Shifted("new", level) +
                       " OR old.version <> new.version)";
            out += ";\nDELETE FROM rank_counts" + where + " AND players = 0;\n";
        }
        return out;
    };
    s += "CREATE TRIGGER IF NOT EXISTS rank_added AFTER INSERT ON scores BEGIN\n"
         "INSERT INTO rank_counts (version, level, key, players) VALUES ";
    for (int level = 0; level < RANK_LEVELS; ++level)
        s += (level ? ", (new.version, " : "(new.version, ") + std::to_string(level) + ", " +
             Shifted("new", level) + ", 1)";
    s += upsert + "END;\n";
    s += "CREATE TRIGGER IF NOT EXISTS rank_removed AFTER DELETE ON scores BEGIN\n" +
         remove(false) + "END;\n";
    s += "CREATE TRIGGER IF NOT EXISTS rank_raised AFTER UPDATE OF version, best ON scores WHEN "
         "new.best <> old.best OR new.version <> old.version BEGIN\n" +
         remove(true);
    for (int level = 0; level < RANK_LEVELS; ++level)
        s += "INSERT INTO rank_counts (version, level, key, players) SELECT new.version, " +
             std::to_string(level) + ", " + Shifted("new", level) + ", 1 WHERE " +
             Shifted("old", level) + " <> " + Shifted("new", level) +
             " OR old.version <> new.version" + upsert;
    return s + "END;\n";
}

// The players of board ?1 with a best strictly above ?2. The top level has no key one up: all
// its keys above are counted.
std::string HigherQuery() {
    std::string s = "SELECT 0";
    for (int level = 0; level < RANK_LEVELS; ++level) {
        const std::string key = "(?2 >> " + std::to_string(level * RANK_BITS) + ")";
        s += " + (SELECT COALESCE(SUM(players), 0) FROM rank_counts WHERE version = ?1 AND "
             "level = " +
             std::to_string(level) + " AND key > " + key;
        if (level + 1 < RANK_LEVELS)
            s += " AND key <= (" + key + " | " + std::to_string((1 << RANK_BITS) - 1) + ")";
        s += ")";
    }
    return s;
}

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


long long PlayersOf(sqlite3* db, int version) {
    SqliteStatement count = Prepare(db, "SELECT players FROM boards WHERE version = ?");
    return Row(count.BindInt64(1, version)) ? count.Int64(0) : 0;
}

Standing StandingOn(sqlite3* db, int version, const std::string& player) {
    Standing out;
    out.players = PlayersOf(db, version);
    SqliteStatement best = Prepare(db, "SELECT best FROM scores WHERE version = ? AND player = ?");
    if (!Row(best.BindInt64(1, version).BindText(2, player))) return out;
    out.ranked = true;
    out.best = best.Int64(0);
    static const std::string HIGHER = HigherQuery();
    SqliteStatement higher = Prepare(db, HIGHER.c_str());
    Row(higher.BindInt64(1, version).BindInt64(2, out.best));
    out.rank = higher.Int64(0) + 1;
    return out;
}

/// Counts the bests of every board (or of one) afresh: level 0 from the scores, each level
/// above from the one below.
void FillRanks(sqlite3* db, std::optional<int> version) {
    const std::string only = version ? " AND version = " + std::to_string(*version) : "";
    Exec(db, ("DELETE FROM rank_counts WHERE 1" + only).c_str());
    Exec(db, ("INSERT INTO rank_counts (version, level, key, players) SELECT version, 0, best, "
              "COUNT(*) FROM scores WHERE 1" +
              only + " GROUP BY version, best")
                 .c_str());
    for (int level = 1; level < RANK_LEVELS; ++level)
        Exec(db, ("INSERT INTO rank_counts (version, level, key, players) SELECT version, " +
                  std::to_string(level) + ", key >> " + std::to_string(RANK_BITS) +
                  ", SUM(players) FROM rank_counts WHERE level = " + std::to_string(level - 1) +
                  only + " GROUP BY version, key >> " + std::to_string(RANK_BITS))
                     .c_str());
}

// A file made before ranks were counted gets its counts here, with the triggers that keep
// them, in one transaction: a crash leaves it as it was, and a second open finds them there.
void MigrateRanks(sqlite3* db) {
    SqliteTransaction tx(db, SqliteTransaction::Kind::IMMEDIATE);
    if (!tx.Ok()) Throw(tx.ErrorMessage());
    SqliteStatement had =
        Prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'rank_counts'");
    const bool counted = Row(had);
    static const std::string SCHEMA_OF_RANKS = RankSchema();
    Exec(db, SCHEMA_OF_RANKS.c_str());
    if (!counted) FillRanks(db, std::nullopt);
    if (!tx.Commit()) Throw(tx.ErrorMessage());
}

sqlite3* OpenReader(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        Throw("cannot open " + path + " to read: " + message);
    }
    // A reader waits only while the log is being recovered or restarted: briefly.
    sqlite3_busy_timeout(db, 5000);
    std::string message;
    if (fc::SqliteSetJournal(db, fc::SqliteJournal::FOLLOW) != SQLITE_OK ||
        fc::SqliteExec(db, "PRAGMA query_only=1", &message) != SQLITE_OK) {
        if (message.empty()) message = sqlite3_errmsg(db);
        sqlite3_close(db);
        Throw(path + ": " + message);
    }
    return db;
}

}  // namespace

// A reader connection taken from the idle ones for one call (or opened), and given back. In WAL
// mode it reads the last commit and never waits for the writer.
class SqliteStore::Reader final {
public:
    explicit Reader(SqliteStore& store) : m_store(store) {
        {
            std::lock_guard lock(store.m_readersMutex);
            if (!store.m_idleReaders.empty()) {
                db = store.m_idleReaders.back();
                store.m_idleReaders.pop_back();
            }
        }
        if (!db) db = OpenReader(store.m_path);
    }
    ~Reader() {
        std::lock_guard lock(m_store.m_readersMutex);
        m_store.m_idleReaders.push_back(db);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    sqlite3* db = nullptr;

private:
    SqliteStore& m_store;
};

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& error) {
    // Counting the library's memory takes one lock for the whole process at every allocation
    // (this build has no lookaside): readers on several threads then take turns, and do fewer
    // reads together than one alone. Only possible before SQLite's first use in the process;
    // afterwards the call is refused and changes nothing.
    static std::once_flag uncounted;
    std::call_once(uncounted, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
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
        MigrateRanks(db);
        // One reader now, so that a file the readers cannot open fails here, not at a request.
        std::unique_ptr<SqliteStore> store(new SqliteStore(db, path));
        db = nullptr;
        Reader first(*store);
        return store;
    } catch (const StoreError& e) {
        error = path + ": " + e.what();
        sqlite3_close(db);
        return nullptr;
    }
}

SqliteStore::~SqliteStore() {
    for (sqlite3* reader : m_idleReaders) sqlite3_close(reader);
    sqlite3_close(m_db);
}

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
    Reader reader(*this);
    SqliteStatement s = Prepare(reader.db, "SELECT name, token_hash FROM players WHERE id = ?");
    if (!Row(s.BindText(1, id))) return std::nullopt;
    return Player{id, s.Text(0), s.Text(1)};
}

std::optional<Player> SqliteStore::FindPlayerByToken(const std::string& tokenHash) {
    Reader reader(*this);
    SqliteStatement s = Prepare(reader.db, "SELECT id, name FROM players WHERE token_hash = ?");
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
    Reader reader(*this);
    SqliteStatement s =
        Prepare(reader.db, "SELECT player, seed, issued, used FROM tickets WHERE id = ?");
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
    Reader reader(*this);
    SqliteStatement s = Prepare(
        reader.db, "SELECT player, score, best, rank, players FROM submissions WHERE hash = ?");
    if (!Row(s.BindText(1, hash))) return std::nullopt;
    return Submission{s.Text(0), s.Int64(1), Standing{true, s.Int64(2), s.Int64(3), s.Int64(4)}};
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
    standing = StandingOn(m_db, version, ticket.player);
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
    Reader reader(*this);
    SqliteStatement s =
        Prepare(reader.db, "SELECT record FROM best_records WHERE version = ? AND player = ?");
    if (!Row(s.BindInt64(1, version).BindText(2, player))) return std::nullopt;
    return s.Text(0);
}

Standing SqliteStore::StandingOf(int version, const std::string& player) {
    Reader reader(*this);
    // One snapshot: the count of players and the rank agree.
    SqliteTransaction tx(reader.db);
    if (!tx.Ok()) Throw(tx.ErrorMessage());
    return StandingOn(reader.db, version, player);
}

std::vector<TopEntry> SqliteStore::Top(int version, int n, long long& players) {
    Reader reader(*this);
    SqliteTransaction tx(reader.db);
    if (!tx.Ok()) Throw(tx.ErrorMessage());
    players = PlayersOf(reader.db, version);
    SqliteStatement s = Prepare(reader.db,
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
    // Each player's best of the batch first, so that the rank triggers run once a player, not
    // once a score; it is reached when the score that set it came, as one by one.
    struct Raise {
        size_t index;
        long long best;
        size_t at;  // the score's place in `scores`
    };
    std::vector<Raise> raises;
    std::vector<size_t> raiseOf(players.size(), SIZE_MAX);
    for (size_t i = 0; i < scores.size(); ++i) {
        const auto& [index, score] = scores[i];
        size_t& r = raiseOf.at(index);
        if (r == SIZE_MAX) {
            r = raises.size();
            raises.push_back({index, score, i});
        } else if (score > raises[r].best) {
            raises[r].best = score;
            raises[r].at = i;
        }
    }
    std::sort(raises.begin(), raises.end(),
              [](const Raise& a, const Raise& b) { return a.at < b.at; });
    const long long now = NowMicros();
    for (const Raise& r : raises) {
        Row(raise.BindInt64(1, version)
                .BindText(2, players[r.index].id)
                .BindInt64(3, r.best)
                .BindInt64(4, now + static_cast<long long>(r.at) + 1));
        raise.Reset();
    }
    if (!tx.Commit()) Throw(tx.ErrorMessage());
}

}  // namespace board
