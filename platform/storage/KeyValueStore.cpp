#include "platform/storage/KeyValueStore.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>

namespace fc {

namespace {

namespace fs = std::filesystem;

// Waiting this long for another writer covers a second process committing at the same moment.
constexpr int BUSY_TIMEOUT_MS = 5000;

/// Finalizes its statement on every path out of a function.
class Statement final {
public:
    Statement(sqlite3* db, const char* sql) {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_rc == SQLITE_OK && m_stmt != nullptr; }
    sqlite3_stmt* Get() const { return m_stmt; }

    // Lengths are explicit so that U+0000 inside a text survives.
    bool Bind(int index, const std::string& text) {
        return sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    std::string Column(int index) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
        const int size = sqlite3_column_bytes(m_stmt, index);
        return data ? std::string(data, static_cast<size_t>(size)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

enum class OpenOutcome { OK, CORRUPT, FAILED };

struct OpenAttempt {
    sqlite3* db = nullptr;
    OpenOutcome outcome = OpenOutcome::FAILED;
    std::string reason;
};

// Only these codes mean the file itself is bad; anything else (busy, locked, no permission,
// I/O) may be a healthy file that must not be set aside.
bool IsCorruptCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

OpenAttempt Fail(sqlite3* db, int rc, const std::string& reason) {
    OpenAttempt attempt;
    attempt.outcome = IsCorruptCode(rc) ? OpenOutcome::CORRUPT : OpenOutcome::FAILED;
    attempt.reason = reason;
    // The report on stderr is one line.
    for (char& c : attempt.reason) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    sqlite3_close_v2(db);
    return attempt;
}

OpenAttempt TryOpen(const std::string& path) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        return Fail(db, rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    // Until the file has proved readable, closing must not checkpoint: that would write the log
    // into a damaged file and delete the log, destroying what is set aside for rescue.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The first statements read the header: a file that is not a database fails here.
    const char* setup[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"};
    for (const char* sql : setup) {
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            return Fail(db, rc, sqlite3_errmsg(db));
        }
    }

    {
        Statement check(db, "PRAGMA quick_check(1)");
        if (!check.Ok()) {
            return Fail(db, sqlite3_errcode(db), sqlite3_errmsg(db));
        }
        rc = sqlite3_step(check.Get());
        if (rc != SQLITE_ROW) {
            return Fail(db, rc, sqlite3_errmsg(db));
        }
        const std::string verdict = check.Column(0);
        if (verdict != "ok") {
            return Fail(db, SQLITE_CORRUPT, "integrity check: " + verdict);
        }
    }

    rc = sqlite3_exec(db,
                      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return Fail(db, rc, sqlite3_errmsg(db));
    }
    // A "prefs" table of some other shape is as unreadable to us as garbage.
    {
        Statement probe(db, "SELECT key, value FROM prefs LIMIT 0");
        if (!probe.Ok()) {
            return Fail(db, SQLITE_CORRUPT, sqlite3_errmsg(db));
        }
    }

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    OpenAttempt attempt;
    attempt.db = db;
    attempt.outcome = OpenOutcome::OK;
    return attempt;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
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

}  // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string path = (fs::path(dir) / FILE_NAME).string();

    OpenAttempt attempt = TryOpen(path);
    if (attempt.outcome == OpenOutcome::CORRUPT) {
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
        attempt = TryOpen(path);
    }
    if (attempt.outcome != OpenOutcome::OK) {
        std::fprintf(stderr, "frostclimb: cannot open saved data %s (%s)\n", path.c_str(),
                     attempt.reason.c_str());
        return nullptr;
    }
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(attempt.db, path));
}

KeyValueStore::KeyValueStore(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}

KeyValueStore::~KeyValueStore() { sqlite3_close_v2(m_db); }

bool KeyValueStore::HasKey(const std::string& key) const { return GetString(key).has_value(); }

std::optional<std::string> KeyValueStore::GetString(const std::string& key) const {
    if (const auto staged = m_staged.find(key); staged != m_staged.end()) {
        return staged->second;
    }
    Statement select(m_db, "SELECT value FROM prefs WHERE key = ?1");
    if (!select.Ok() || !select.Bind(1, key) || sqlite3_step(select.Get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return select.Column(0);
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    m_staged[key] = value;
}

void KeyValueStore::DeleteKey(const std::string& key) { m_staged[key] = std::nullopt; }

bool KeyValueStore::Commit() {
    if (m_staged.empty()) {
        return true;
    }
    // IMMEDIATE takes the write lock up front, so a busy database fails here and not halfway.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    bool ok = true;
    {
        Statement upsert(m_db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)");
        Statement remove(m_db, "DELETE FROM prefs WHERE key = ?1");
        ok = upsert.Ok() && remove.Ok();
        for (auto it = m_staged.begin(); ok && it != m_staged.end(); ++it) {
            Statement& stmt = it->second ? upsert : remove;
            sqlite3_reset(stmt.Get());
            ok = stmt.Bind(1, it->first) && (!it->second || stmt.Bind(2, *it->second)) &&
                 sqlite3_step(stmt.Get()) == SQLITE_DONE;
        }
    }
    if (ok) {
        ok = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!ok) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    m_staged.clear();
    return true;
}

std::vector<std::pair<std::string, std::string>> KeyValueStore::All() const {
    std::map<std::string, std::string> merged;
    Statement select(m_db, "SELECT key, value FROM prefs");
    if (select.Ok()) {
        while (sqlite3_step(select.Get()) == SQLITE_ROW) {
            merged.emplace(select.Column(0), select.Column(1));
        }
    }
    for (const auto& [key, value] : m_staged) {
        if (value) {
            merged[key] = *value;
        } else {
            merged.erase(key);
        }
    }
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
