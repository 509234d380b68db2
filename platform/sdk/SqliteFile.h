// Internal to platform/sdk: a connection of the stand-ins' own to a SQLite file, open for one
// operation, its tables made on open.
#pragma once

#include <string>

#include <sqlite3.h>

#include "platform/storage/SqliteJournal.h"
#include "platform/storage/SqliteOpen.h"
#include "platform/storage/SqliteStatement.h"

namespace fc {

/// Opens (creating) `path` and makes the tables of `schema` in one transaction; on any failure
/// it is closed and says so, once per kind of failure in the process, on stderr naming `label`
/// ("leaderboard", "game services store"). A file that cannot be written is opened read-only
/// (its tables are then as they are). On the frame loop it never waits for a lock (the
/// key-value store or another process may be committing); on a thread of its own a caller
/// waits up to five seconds, unless `busyTimeoutMs` says otherwise. The file's journal mode is
/// its owner's, the key-value store's.
class SqliteFile final {
public:
    static constexpr int WORKER_BUSY_TIMEOUT_MS = 5000;

    SqliteFile(std::string path, std::string label, const char* schema, int busyTimeoutMs = -1)
        : m_path(std::move(path)), m_label(std::move(label)) {
        if (busyTimeoutMs < 0) busyTimeoutMs = OnMainThread() ? 0 : WORKER_BUSY_TIMEOUT_MS;
        m_rc = sqlite3_open_v2(SqlitePlainPath(m_path).c_str(), &m_db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (m_rc == SQLITE_OK) {
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_timeout(m_db, busyTimeoutMs);
            SqliteSetJournal(m_db, SqliteJournal::FOLLOW);
            // Opened read-only behind our back: the file or its folder cannot be written.
            if (sqlite3_db_readonly(m_db, "main") == 1) {
                m_rc = SQLITE_READONLY;
            } else {
                MakeTables(schema);
            }
        }
        if (m_rc != SQLITE_OK && SqliteCannotWrite(m_rc)) {
            // A read-only folder or mount: what is saved can still be shown.
            Close();
            m_rc = SqliteOpenReadOnly(m_path, false, &m_db);
            m_readOnly = m_rc == SQLITE_OK;
            if (m_readOnly) {
                sqlite3_busy_timeout(m_db, busyTimeoutMs);
                SqliteSetJournal(m_db, SqliteJournal::FOLLOW);
            }
            m_message.clear();
        }
        if (m_rc != SQLITE_OK) {
            Fail("open");
            Close();
        }
    }
    ~SqliteFile() { Close(); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool Ok() const { return m_db != nullptr; }
    bool ReadOnly() const { return m_readOnly; }
    sqlite3* Db() const { return m_db; }
    /// The result code of the last failure (SQLITE_OK when none).
    int ErrorCode() const { return m_rc; }

    bool Exec(const char* sql) {
        if (!m_db) return false;
        m_rc = SqliteExec(m_db, sql);
        if (m_rc == SQLITE_OK) return true;
        Fail("exec");
        return false;
    }

    /// Prepares `sql`; not Ok (and reported, when the file is open) on failure.
    SqliteStatement Prepare(const char* sql) {
        SqliteStatement stmt(m_db, sql);
        if (m_db && !stmt.Ok()) Fail("prepare", stmt.ErrorCode(), stmt.ErrorMessage());
        return stmt;
    }

    /// Notes a failure of `what`: the code for ErrorCode, the message once. A lock is not said
    /// (it passes; callers that must keep something retry), and a file that cannot be written
    /// is said once for every user of the file, the key-value store included.
    void Fail(const char* what) {
        if (m_db && m_rc == SQLITE_OK) m_rc = sqlite3_extended_errcode(m_db);
        Say(what);
    }
    /// Notes the failure of a statement or transaction of this file, as above.
    void Fail(const char* what, const SqliteStatement& failed) {
        Fail(what, failed.ErrorCode(), failed.ErrorMessage());
    }
    void Fail(const char* what, const SqliteTransaction& failed) {
        Fail(what, failed.ErrorCode(), failed.ErrorMessage());
    }

private:
    void Fail(const char* what, int rc, const std::string& message) {
        m_rc = rc;
        m_message = message;
        Say(what);
    }

    void Say(const char* what) {
        std::string message = m_message;
        if (message.empty()) message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc);
        m_message.clear();
        const int primary = m_rc & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return;
        // Read-only, a missing table is only nothing saved yet.
        if (m_readOnly) message = "cannot be written";
        if (m_readOnly || SqliteCannotWrite(m_rc) || primary == SQLITE_FULL ||
            primary == SQLITE_IOERR) {
            SayOnce("save " + m_path, "frostclimb: cannot save to " + m_path + " (" + message + ")",
                    "saveFailed");
            return;
        }
        SayOnce(m_label + " " + m_path + " " + what + " " + message,
                "frostclimb: " + m_label + " " + m_path + " (" + what + "): " + message,
                "storeFailed");
    }

    // Only a file without the tables is written to: the usual open reads the schema alone.
    // What failed is kept in m_message: the rollback would overwrite the connection's message.
    void MakeTables(const char* schema) {
        SqliteTransaction transaction(m_db);
        m_rc = transaction.ErrorCode();
        m_message = transaction.ErrorMessage();
        if (transaction.Ok()) m_rc = SqliteExec(m_db, schema, &m_message);
        if (m_rc == SQLITE_OK && !transaction.Commit()) {
            m_rc = transaction.ErrorCode();
            m_message = transaction.ErrorMessage();
        }
    }

    void Close() {
        if (m_db) sqlite3_close(m_db);
        m_db = nullptr;
    }

    std::string m_path;
    std::string m_label;
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_OK;
    std::string m_message;  // of a failure the connection has moved past (a rolled back schema)
    bool m_readOnly = false;
};

}  // namespace fc
