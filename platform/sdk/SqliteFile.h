// Internal to platform/sdk: a connection of the stand-ins' own to a SQLite file, open for one
// operation, its tables made on open.
#pragma once

#include <cstdio>
#include <string>

#include <sqlite3.h>

namespace fc {

/// Opens (creating) `path` and runs `schema`; on any failure it is closed and says so once on
/// stderr, naming `label` ("leaderboard", "game services store"). The key-value store may be
/// committing to the same file, so it waits for a lock up to five seconds.
class SqliteFile final {
public:
    SqliteFile(std::string path, std::string label, const char* schema)
        : m_path(std::move(path)), m_label(std::move(label)) {
        if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            Fail("open");
            Close();
            return;
        }
        sqlite3_busy_timeout(m_db, 5000);
        if (!Exec(schema)) Close();
    }
    ~SqliteFile() { Close(); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool Ok() const { return m_db != nullptr; }
    sqlite3* Db() const { return m_db; }

    bool Exec(const char* sql) {
        if (!m_db) return false;
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
        std::fprintf(stderr, "frostclimb: %s %s: %s\n", m_label.c_str(), m_path.c_str(),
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
        std::fprintf(stderr, "frostclimb: %s %s (%s): %s\n", m_label.c_str(), m_path.c_str(), what,
                     m_db ? sqlite3_errmsg(m_db) : "cannot open");
    }

private:
    void Close() {
        if (m_db) sqlite3_close(m_db);
        m_db = nullptr;
    }

    std::string m_path;
    std::string m_label;
    sqlite3* m_db = nullptr;
};

}  // namespace fc
