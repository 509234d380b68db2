#include "platform/storage/KeyValueStore.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include <sqlite3.h>

#include "platform/storage/PendingJournal.h"
#include "platform/storage/RetryThread.h"
#include "platform/storage/SqliteJournal.h"
#include "platform/storage/SqliteOpen.h"
#include "platform/storage/SqliteStatement.h"

namespace fc {

namespace {

namespace fs = std::filesystem;

// Opening may wait this long for another process creating or recovering the same file; after
// that nothing waits: a commit that finds the file locked is retried later.
constexpr int OPEN_BUSY_TIMEOUT_MS = 250;
// The log is folded into the file by the store's own thread once it is this long (pages).
constexpr int CHECKPOINT_PAGES = 500;
// What the destructor waits for unwritten commits.
constexpr std::chrono::milliseconds EXIT_FLUSH{1500};
// A lock held longer than this is worth a word; a shorter one is another writer's commit.
constexpr std::chrono::milliseconds LOCK_WORTH_SAYING{1000};

constexpr const char* PREFS_SCHEMA =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)";

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// Runs `sql`; the result code, with the message in `*reason` on failure.
int Exec(sqlite3* db, const std::string& sql, std::string* reason = nullptr) {
    std::string message;
    const int rc = SqliteExec(db, sql.c_str(), &message);
    if (rc != SQLITE_OK && reason) *reason = OneLine(message);
    return rc;
}

// The first column of the first row of `sql`, or nullopt with the result code in `*rc`. Read
// as a blob, like every value here: the bytes as they are.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, int* rc) {
    SqliteStatement stmt(db, sql);
    *rc = SQLITE_OK;
    switch (stmt.Step()) {
        case SqliteStatement::ROW:
            return stmt.Blob(0);
        case SqliteStatement::DONE:
            return std::nullopt;
        case SqliteStatement::ERROR:
            break;
    }
    *rc = stmt.ErrorCode();
    return std::nullopt;
}

enum class OpenOutcome { OK, CORRUPT, FAILED, READ_ONLY };

struct OpenAttempt {
    sqlite3* db = nullptr;
    OpenOutcome outcome = OpenOutcome::FAILED;
    bool readOnly = false;
    std::string reason;
    // Said once the store is open (a repaired table).
    std::string notice;
};

OpenAttempt Fail(sqlite3* db, int rc, const std::string& reason) {
    OpenAttempt attempt;
    attempt.outcome = SqliteIsCorrupt(rc)       ? OpenOutcome::CORRUPT
                      : SqliteCannotWrite(rc)  ? OpenOutcome::READ_ONLY
                                               : OpenOutcome::FAILED;
    attempt.reason = OneLine(reason);
    sqlite3_close_v2(db);
    return attempt;
}

// The library's message, with the system's reason when there is one ("No space left on
// device", "Read-only file system").
OpenAttempt FailWith(sqlite3* db, int rc) {
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int error = db ? sqlite3_system_errno(db) : 0;
    if (error != 0) reason += std::string(": ") + std::strerror(error);
    return Fail(db, rc, reason);
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

enum class TableShape { MISSING, GOOD, BROKEN };

struct PrefsTable {
    TableShape shape = TableShape::MISSING;
    std::string type;  // "table", "view", "index", "trigger"
    bool hasKeyAndValue = false;
};

// Ours is exactly (key TEXT PRIMARY KEY, value TEXT NOT NULL); anything else cannot be trusted
// to keep one value per key.
PrefsTable InspectPrefs(sqlite3* db, int* rc) {
    PrefsTable table;
    const auto type = QueryText(db, "SELECT type FROM sqlite_master WHERE name = 'prefs'", rc);
    if (*rc != SQLITE_OK || !type) return table;
    table.type = *type;
    table.shape = TableShape::BROKEN;
    if (table.type != "table") return table;
    SqliteStatement info(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')");
    if (!info.Ok()) {
        *rc = info.ErrorCode();
        return table;
    }
    bool key = false;
    bool value = false;
    bool exact = true;
    int columns = 0;
    while (info.Step() == SqliteStatement::ROW) {
        ++columns;
        const std::string name = info.Blob(0);
        const std::string declared = info.Blob(1);
        const int64_t notNull = info.Int64(2);
        const int64_t pk = info.Int64(3);
        if (sqlite3_stricmp(name.c_str(), "key") == 0) {
            key = true;
            exact = exact && sqlite3_stricmp(declared.c_str(), "TEXT") == 0 && pk == 1;
        } else if (sqlite3_stricmp(name.c_str(), "value") == 0) {
            value = true;
            exact = exact && sqlite3_stricmp(declared.c_str(), "TEXT") == 0 && notNull == 1 &&
                    pk == 0;
        }
    }
    table.hasKeyAndValue = key && value;
    if (key && value && exact && columns == 2) table.shape = TableShape::GOOD;
    return table;
}

// Sets a wrongly shaped prefs aside under a name of its own and makes ours, copying the rows
// that still read as key and value. One transaction: all of it or nothing.
bool RepairPrefs(sqlite3* db, const PrefsTable& table, std::string* notice) {
    SqliteTransaction transaction(db, SqliteTransaction::Kind::IMMEDIATE);
    if (!transaction.Ok()) {
        *notice = "its prefs table has the wrong shape and cannot be mended now (" +
                  OneLine(transaction.ErrorMessage()) + ")";
        return false;
    }
    std::string reason;
    int rc = SQLITE_OK;
    std::string aside;
    bool ok = true;
    if (table.type == "table") {
        aside = "prefs_unreadable_" + Timestamp();
        for (int n = 2;; ++n) {
            const std::string sql = "SELECT 1 FROM sqlite_master WHERE name = '" + aside + "'";
            if (!QueryText(db, sql.c_str(), &rc) || rc != SQLITE_OK) break;
            aside = "prefs_unreadable_" + Timestamp() + "_" + std::to_string(n);
        }
        // Views or triggers naming the old table must not stop the rename.
        ok = Exec(db, "PRAGMA legacy_alter_table=ON", &reason) == SQLITE_OK &&
             Exec(db, "ALTER TABLE prefs RENAME TO \"" + aside + "\"", &reason) == SQLITE_OK;
        Exec(db, "PRAGMA legacy_alter_table=OFF");
    } else {
        // A view, index or trigger of that name holds no rows of its own.
        ok = Exec(db, "DROP " + table.type + " \"prefs\"", &reason) == SQLITE_OK;
    }
    ok = ok && Exec(db, PREFS_SCHEMA, &reason) == SQLITE_OK;
    if (ok && table.hasKeyAndValue && !aside.empty()) {
        ok = Exec(db,
                  "INSERT OR REPLACE INTO prefs(key, value) SELECT key, value FROM \"" + aside +
                      "\" WHERE key IS NOT NULL AND value IS NOT NULL",
                  &reason) == SQLITE_OK;
    }
    if (ok && !transaction.Commit()) {
        reason = OneLine(transaction.ErrorMessage());
        ok = false;
    }
    if (!ok) {
        *notice = "its prefs table has the wrong shape and cannot be mended (" + reason + ")";
        return false;
    }
    *notice = aside.empty() ? "its prefs table had the wrong shape; made afresh"
                            : "its prefs table had the wrong shape; kept as " + aside +
                                  (table.hasKeyAndValue ? ", its readable entries copied"
                                                        : ", a fresh one made");
    return true;
}

enum class Mode { GAME, READING };

// Checks a connection just opened: a database, whole, with a prefs table we can use.
OpenAttempt Prepare(sqlite3* db, bool readOnly, Mode mode) {
    // The first read: a file that is no database fails here.
    int rc = SqliteSetJournal(db, readOnly ? SqliteJournal::CHECK : SqliteJournal::SET);
    if (rc != SQLITE_OK) return FailWith(db, rc);

    {
        SqliteStatement check(db, "PRAGMA quick_check(1)");
        if (check.Step() != SqliteStatement::ROW) return FailWith(db, check.ErrorCode());
        const std::string verdict = check.Blob(0);
        if (verdict != "ok") return Fail(db, SQLITE_CORRUPT, "integrity check: " + verdict);
    }

    OpenAttempt attempt;
    const PrefsTable table = InspectPrefs(db, &rc);
    if (rc != SQLITE_OK) return FailWith(db, rc);
    if (table.shape == TableShape::BROKEN) {
        if (readOnly || mode == Mode::READING) {
            attempt.notice = "its prefs table has the wrong shape; only what reads is shown";
        } else {
            RepairPrefs(db, table, &attempt.notice);
        }
    }
    // The table itself is made by the first commit: opening writes nothing.
    attempt.db = db;
    attempt.outcome = OpenOutcome::OK;
    attempt.readOnly = readOnly;
    return attempt;
}

OpenAttempt TryOpen(const std::string& path, Mode mode) {
    sqlite3* db = nullptr;
    bool readOnly = mode == Mode::READING;
    if (readOnly) {
        // Without a log beside the file nobody has it open: read it without making an index.
        std::error_code ec;
        const bool logBeside = fs::exists(path + "-wal", ec);
        const int rc = SqliteOpenReadOnly(path, !logBeside, &db);
        if (rc != SQLITE_OK) return FailWith(db, rc);
    } else {
        const int rc = sqlite3_open_v2(SqlitePlainPath(path).c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return FailWith(db, rc);
        readOnly = sqlite3_db_readonly(db, "main") == 1;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, OPEN_BUSY_TIMEOUT_MS);
    // Until the file has proved readable, closing must not checkpoint: that would write the log
    // into a damaged file and delete the log, destroying what is set aside for rescue.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    OpenAttempt attempt = Prepare(db, readOnly, mode);
    if (attempt.outcome == OpenOutcome::OK) {
        sqlite3_db_config(attempt.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        sqlite3_busy_timeout(attempt.db, 0);
    }
    return attempt;
}

// A file we may read but not write (read-only folder, mount or file).
OpenAttempt TryOpenReadOnly(const std::string& path) {
    sqlite3* db = nullptr;
    const int rc = SqliteOpenReadOnly(path, false, &db);
    if (rc != SQLITE_OK) return FailWith(db, rc);
    sqlite3_busy_timeout(db, OPEN_BUSY_TIMEOUT_MS);
    OpenAttempt attempt = Prepare(db, true, Mode::GAME);
    if (attempt.outcome == OpenOutcome::OK) sqlite3_busy_timeout(attempt.db, 0);
    return attempt;
}

// Moves the database and its side files to a free `.corrupt-<time>[-n]` name; returns that name,
// or empty when the main file could not be moved.
std::string SetAside(const std::string& path) {
    const std::string stem = path + ".corrupt-" + Timestamp();
    std::string target = stem;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) {
        target = stem + "-" + std::to_string(n);
    }
    fs::rename(path, target, ec);
    if (ec) {
        return {};
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (fs::exists(path + suffix, ec)) {
            fs::rename(path + suffix, target + suffix, ec);
            if (ec) {
                // A stale side file beside a fresh database would be replayed into it.
                fs::remove(path + suffix, ec);
            }
        }
    }
    return target;
}

int CheckpointHook(void* flag, sqlite3*, const char*, int pages);

}  // namespace

/// What the frame loop and the retry thread share: the commits not yet written, one writer at a
/// time, the thread's own connection.
struct KeyValueStore::Writer {
    std::string path;
    // What the last run could not write; removed once all of it is in the file.
    std::unique_ptr<PendingJournal> journal;
    bool journalUnwritten = false;  // under `writing`
    std::mutex mutex;  // guards the two below
    Changes unwritten;
    std::optional<std::chrono::steady_clock::time_point> lockedSince;
    std::mutex writing;  // one transaction at a time
    sqlite3* threadDb = nullptr;
    std::atomic<bool> checkpointWanted{false};  // set by the WAL hook of a committing connection
    // Last: stopped before the rest goes.
    std::unique_ptr<RetryThread> retry;

    ~Writer() {
        retry.reset();
        sqlite3_close_v2(threadDb);
    }

    // Writes what is unwritten with `db` in one transaction, without waiting for a lock.
    // SQLITE_OK when it is all in the file (or there was nothing); else the failure.
    int Write(sqlite3* db, std::string* reason) {
        Changes batch;
        {
            std::lock_guard lock(mutex);
            batch = unwritten;
        }
        if (batch.empty()) return SQLITE_OK;
        SqliteTransaction transaction(db, SqliteTransaction::Kind::IMMEDIATE);
        if (!transaction.Ok()) {
            *reason = OneLine(transaction.ErrorMessage());
            return transaction.ErrorCode();
        }
        int rc = Exec(db, PREFS_SCHEMA, reason);
        if (rc == SQLITE_OK) {
            SqliteStatement upsert(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)");
            SqliteStatement remove(db, "DELETE FROM prefs WHERE key = ?1");
            bool ok = upsert.Ok() && remove.Ok();
            for (auto it = batch.begin(); ok && it != batch.end(); ++it) {
                SqliteStatement& stmt = it->second ? upsert : remove;
                stmt.Reset();
                if (it->second) stmt.BindText(2, *it->second);
                ok = stmt.BindText(1, it->first).Step() == SqliteStatement::DONE;
            }
            if (!ok) {
                rc = sqlite3_extended_errcode(db);
                if (rc == SQLITE_OK) rc = SQLITE_ERROR;
                *reason = OneLine(sqlite3_errmsg(db));
            }
        }
        if (rc == SQLITE_OK && !transaction.Commit()) {
            rc = transaction.ErrorCode();
            *reason = OneLine(transaction.ErrorMessage());
        }
        // Rolled back on the way out.
        if (rc != SQLITE_OK) return rc;
        bool allWritten = false;
        {
            std::lock_guard lock(mutex);
            // What was committed again meanwhile stays for the next write.
            for (const auto& [key, value] : batch) {
                const auto it = unwritten.find(key);
                if (it != unwritten.end() && it->second == value) unwritten.erase(it);
            }
            allWritten = unwritten.empty();
        }
        // The journal's entries are written, or written over by later ones.
        if (allWritten && journalUnwritten) {
            journal->Remove();
            journalUnwritten = false;
        }
        return SQLITE_OK;
    }

    bool Empty() {
        std::lock_guard lock(mutex);
        return unwritten.empty();
    }

    // Says once that saving fails: at once for a full disk or an I/O error, for a lock only
    // when it has been held a while.
    void Failed(int rc, const std::string& reason) {
        const bool locked = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(mutex);
            if (locked) {
                if (!lockedSince) lockedSince = now;
                if (now - *lockedSince < LOCK_WORTH_SAYING) return;
            }
        }
        SayOnce("save " + path,
                "frostclimb: cannot save to " + path + " (" + reason +
                    "); the game goes on, keeps the changes and tries again",
                "saveFailed");
    }

    void Written() {
        std::lock_guard lock(mutex);
        lockedSince.reset();
    }

    // The retry thread's turn: its own connection, opened on first use.
    bool Attempt() {
        std::unique_lock lock(writing);
        if (!threadDb) {
            if (sqlite3_open_v2(SqlitePlainPath(path).c_str(), &threadDb, SQLITE_OPEN_READWRITE,
                                nullptr) != SQLITE_OK) {
                sqlite3_close_v2(threadDb);
                threadDb = nullptr;
                return false;
            }
            sqlite3_extended_result_codes(threadDb, 1);
            SqliteSetJournal(threadDb, SqliteJournal::FOLLOW);
            sqlite3_wal_hook(threadDb, CheckpointHook, &checkpointWanted);
        }
        std::string reason;
        const int rc = Write(threadDb, &reason);
        if (rc != SQLITE_OK) {
            Failed(rc, reason);
            return false;
        }
        Written();
        // A checkpoint runs beside writers: the frame loop's commits need not wait for it.
        lock.unlock();
        if (checkpointWanted) {
            // PASSIVE: never waits for readers or writers; what it cannot fold now waits.
            if (sqlite3_wal_checkpoint_v2(threadDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                          nullptr) == SQLITE_OK) {
                checkpointWanted = false;
            }
        }
        return Empty();
    }
};

namespace {

int CheckpointHook(void* flag, sqlite3*, const char*, int pages) {
    if (pages >= CHECKPOINT_PAGES) static_cast<std::atomic<bool>*>(flag)->store(true);
    return SQLITE_OK;
}

}  // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string path = (fs::path(dir) / FILE_NAME).string();

    OpenAttempt attempt = TryOpen(path, Mode::GAME);
    std::string unwritable;
    if (attempt.outcome == OpenOutcome::READ_ONLY) {
        unwritable = attempt.reason;
        attempt = TryOpenReadOnly(path);
    }
    if (attempt.outcome == OpenOutcome::CORRUPT && !attempt.readOnly) {
        const std::string aside = SetAside(path);
        if (aside.empty()) {
            std::fprintf(stderr,
                         "frostclimb: saved data %s is unreadable (%s) and cannot be moved\n",
                         path.c_str(), attempt.reason.c_str());
            return nullptr;
        }
        std::fprintf(
            stderr, "frostclimb: saved data %s was unreadable (%s); moved to %s, starting afresh\n",
            path.c_str(), attempt.reason.c_str(), aside.c_str());
        attempt = TryOpen(path, Mode::GAME);
    }
    if (attempt.outcome != OpenOutcome::OK) {
        std::fprintf(stderr, "frostclimb: cannot open saved data %s (%s)\n", path.c_str(),
                     attempt.reason.c_str());
        return nullptr;
    }
    if (attempt.readOnly) {
        // A full disk at start lands here too: there is no room for the log's index.
        if (unwritable.empty()) unwritable = "the file is read-only";
        SayOnce("save " + path,
                "frostclimb: saved data " + path + " cannot be written (" + unwritable +
                    "); read-only, playing with what it holds, changes will not be saved" +
                    (attempt.notice.empty() ? "" : "; " + attempt.notice),
                "saveFailed");
    } else if (!attempt.notice.empty()) {
        std::fprintf(stderr, "frostclimb: saved data %s: %s\n", path.c_str(),
                     attempt.notice.c_str());
    }
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(attempt.db, path, attempt.readOnly));
    // A read-only store leaves the journal for a start that can write.
    if (!store->m_readOnly) store->ApplyJournal();
    return store;
}

std::string KeyValueStore::JournalPath(const std::string& path) { return path + ".pending"; }

void KeyValueStore::ApplyJournal() {
    const PendingJournal& journal = *m_writer->journal;
    if (!journal.Exists()) return;
    const std::vector<PendingJournal::Entry> entries = journal.ReadSayingSkipped();
    {
        std::lock_guard lock(m_writer->mutex);
        // In the order written: a later entry of a key stands.
        for (const PendingJournal::Entry& entry : entries) {
            if (entry.size() == 3 && entry[0] == "set") {
                m_writer->unwritten[entry[1]] = entry[2];
            } else if (entry.size() == 2 && entry[0] == "delete") {
                m_writer->unwritten[entry[1]] = std::nullopt;
            }
        }
    }
    std::lock_guard writing(m_writer->writing);
    m_writer->journalUnwritten = true;
    std::string reason;
    const int rc = m_writer->Write(m_db, &reason);
    if (rc != SQLITE_OK) {
        // Kept in memory and retried like any commit; still in the journal until written.
        m_writer->Failed(rc, reason);
        m_writer->retry->Wake();
        return;
    }
    m_writer->Written();
    // Nothing to write (only damaged lines) removes it too.
    if (m_writer->journalUnwritten) {
        journal.Remove();
        m_writer->journalUnwritten = false;
    }
    if (!entries.empty()) {
        std::fprintf(stderr, "frostclimb: %zu changes kept in %s written to saved data %s\n",
                     entries.size(), journal.Path().c_str(), m_path.c_str());
    }
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenForReading(const std::string& dir,
                                                             std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    const std::string path = (fs::path(dir) / FILE_NAME).string();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        *error = "no data folder " + dir;
        return nullptr;
    }
    if (!fs::is_regular_file(path, ec)) {
        *error = "no saved data in " + dir;
        return nullptr;
    }
    const OpenAttempt attempt = TryOpen(path, Mode::READING);
    if (attempt.outcome != OpenOutcome::OK) {
        *error = "saved data " + path + " cannot be read (" + attempt.reason + ")";
        return nullptr;
    }
    if (!attempt.notice.empty()) *error = "saved data " + path + ": " + attempt.notice;
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(attempt.db, path, true));
}

KeyValueStore::KeyValueStore(sqlite3* db, std::string path, bool readOnly)
    : m_db(db), m_path(std::move(path)), m_readOnly(readOnly), m_writer(new Writer) {
    m_writer->path = m_path;
    m_writer->journal = std::make_unique<PendingJournal>(JournalPath(m_path));
    if (!m_readOnly) {
        // Checkpoints are the only writes that wait for the disk: they go to the thread.
        sqlite3_wal_hook(m_db, CheckpointHook, &m_writer->checkpointWanted);
        m_writer->retry = std::make_unique<RetryThread>([writer = m_writer.get()] {
            return writer->Attempt();
        });
    }
}

KeyValueStore::~KeyValueStore() {
    if (!m_readOnly && !Flush(EXIT_FLUSH)) {
        // Nothing writes behind this any more: what is left goes to the journal, for the next
        // start to write.
        m_writer->retry.reset();
        std::vector<PendingJournal::Entry> entries;
        {
            std::lock_guard lock(m_writer->mutex);
            for (const auto& [key, value] : m_writer->unwritten)
                entries.push_back(value ? PendingJournal::Entry{"set", key, *value}
                                        : PendingJournal::Entry{"delete", key});
        }
        std::string reason;
        if (m_writer->journal->Append(entries, &reason)) {
            std::fprintf(stderr,
                         "frostclimb: %zu changes to saved data %s could not be written now; "
                         "kept in %s, applied at next start\n",
                         entries.size(), m_path.c_str(), m_writer->journal->Path().c_str());
        } else {
            std::fprintf(stderr,
                         "frostclimb: %zu changes to saved data %s could not be written, and not "
                         "kept in %s either (%s): lost\n",
                         entries.size(), m_path.c_str(), m_writer->journal->Path().c_str(),
                         reason.c_str());
        }
    }
    m_writer.reset();
    sqlite3_close_v2(m_db);
}

bool KeyValueStore::HasKey(const std::string& key) const { return GetString(key).has_value(); }

std::optional<std::string> KeyValueStore::GetString(const std::string& key) const {
    if (const auto staged = m_staged.find(key); staged != m_staged.end()) {
        return staged->second;
    }
    {
        std::lock_guard lock(m_writer->mutex);
        if (const auto it = m_writer->unwritten.find(key); it != m_writer->unwritten.end()) {
            return it->second;
        }
    }
    SqliteStatement select(m_db, "SELECT value FROM prefs WHERE key = ?1");
    if (select.BindText(1, key).Step() != SqliteStatement::ROW) return std::nullopt;
    return select.Blob(0);
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    // Saving what is there already (the game saves every value at start) writes nothing.
    if (!m_staged.count(key) && GetString(key) == value) return;
    m_staged[key] = value;
}

void KeyValueStore::DeleteKey(const std::string& key) {
    if (!m_staged.count(key) && !HasKey(key)) return;
    m_staged[key] = std::nullopt;
}

bool KeyValueStore::Commit() {
    if (m_staged.empty()) {
        return m_writer->Empty();
    }
    {
        std::lock_guard lock(m_writer->mutex);
        for (auto& [key, value] : m_staged) m_writer->unwritten[key] = std::move(value);
    }
    m_staged.clear();
    if (m_readOnly) return false;

    int rc = SQLITE_OK;
    std::string reason;
    {
        // The retry thread's writes never wait for anything either, so waiting for one is
        // short; its checkpoints run outside this lock.
        std::lock_guard lock(m_writer->writing);
        rc = m_writer->Write(m_db, &reason);
    }
    if (rc == SQLITE_OK) {
        m_writer->Written();
        if (m_writer->checkpointWanted) m_writer->retry->Wake();
        return true;
    }
    m_writer->Failed(rc, reason);
    m_writer->retry->Wake();
    return false;
}

bool KeyValueStore::Flush(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!m_writer->Empty()) {
        if (m_readOnly) return false;
        {
            std::lock_guard lock(m_writer->writing);
            std::string reason;
            const int rc = m_writer->Write(m_db, &reason);
            if (rc == SQLITE_OK) continue;
            m_writer->Failed(rc, reason);
        }
        if (std::chrono::steady_clock::now() + std::chrono::milliseconds(20) > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void KeyValueStore::DropUnwritten() {
    std::lock_guard writing(m_writer->writing);
    std::lock_guard lock(m_writer->mutex);
    m_writer->unwritten.clear();
}

bool KeyValueStore::HasPendingChanges() const { return !m_staged.empty() || !m_writer->Empty(); }

std::vector<std::pair<std::string, std::string>> KeyValueStore::All() const {
    std::map<std::string, std::string> merged;
    SqliteStatement select(m_db, "SELECT key, value FROM prefs");
    while (select.Step() == SqliteStatement::ROW) merged.emplace(select.Blob(0), select.Blob(1));
    auto apply = [&merged](const Changes& changes) {
        for (const auto& [key, value] : changes) {
            if (value) {
                merged[key] = *value;
            } else {
                merged.erase(key);
            }
        }
    };
    {
        std::lock_guard lock(m_writer->mutex);
        apply(m_writer->unwritten);
    }
    apply(m_staged);
    return {merged.begin(), merged.end()};
}

std::vector<std::string> KeyValueStore::Keys() const {
    std::vector<std::string> keys;
    for (auto& entry : All()) {
        keys.push_back(std::move(entry.first));
    }
    return keys;
}

}  // namespace fc
