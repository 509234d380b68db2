/*
 * Wraps SQLite's C calls so that a failure is kept as a code and a message instead of being
 * thrown, and destructors finalize or roll back. A statement is prepared on construction, then
 * bound, stepped and read; after a failed prepare or bind the later calls do nothing, and Step
 * reports it. A transaction sends its BEGIN and COMMIT through SqliteExec. The connection is
 * borrowed, never closed here, and must outlive both kinds of object.
 */
#include "platform/storage/SqliteStatement.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <utility>

#include <sqlite3.h>

namespace fc {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : m_db(db) {
    if (!db) {
        // There is no connection to ask for a message, so the text comes from the code alone.
        m_rc = SQLITE_MISUSE;
        m_message = sqlite3_errstr(m_rc);
        return;
    }
    // The length goes along, so the view need not end in a zero byte.
    const int rc =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        Failed(rc);
    } else if (!m_stmt) {
        // Nothing but blanks or comments: there is nothing to run.
        m_rc = SQLITE_MISUSE;
        m_message = "no statement in the text";
    }
}

// Finalizing a null handle does nothing, so moved-from and unprepared statements need no check.
SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

// The source is left with a null handle, so the statement is finalized only once.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db),
      m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_rc(other.m_rc),
      m_bindFailed(other.m_bindFailed),
      m_message(std::move(other.m_message)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    // Without this test a self-move would finalize the handle and then keep it.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_rc = other.m_rc;
        m_bindFailed = other.m_bindFailed;
        m_message = std::move(other.m_message);
    }
    return *this;
}

void SqliteStatement::Failed(int rc) {
    // The connection's code is the extended one even where the call gave the primary.
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : rc;
    // If the connection has no error recorded, the call's own code stands, so a failure does not
    // read as SQLITE_OK.
    m_rc = extended != SQLITE_OK ? extended : rc;
    m_message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
}

void SqliteStatement::Bound(int rc) {
    if (rc == SQLITE_OK) return;
    Failed(rc);
    // Stays set until Reset; the binds in between are skipped, so the first failure's code and
    // message are not overwritten.
    m_bindFailed = true;
}

namespace {

// A null pointer would bind NULL; an empty value is empty text or an empty blob.
const char* Data(std::string_view bytes) { return bytes.data() ? bytes.data() : ""; }

}  // namespace

SqliteStatement& SqliteStatement::BindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string may be
    // bound.
    if (m_stmt && !m_bindFailed)
        Bound(sqlite3_bind_text64(m_stmt, index, Data(text), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes) {
    if (m_stmt && !m_bindFailed)
        Bound(sqlite3_bind_blob64(m_stmt, index, Data(bytes), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::BindInt64(int index, int64_t value) {
    if (m_stmt && !m_bindFailed) Bound(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::BindDouble(int index, double value) {
    if (m_stmt && !m_bindFailed) Bound(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    if (m_stmt && !m_bindFailed) Bound(sqlite3_bind_null(m_stmt, index));
    return *this;
}

SqliteStatement::Result SqliteStatement::Step() {
    // The code and message of the failed prepare or bind are left as they are.
    if (!m_stmt || m_bindFailed) return ERROR;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return ROW;
    if (rc == SQLITE_DONE) return DONE;
    Failed(rc);
    return ERROR;
}

std::string SqliteStatement::Text(int column) const {
    if (!m_stmt) return {};
    // The text first, then its length: asking in this order converts the value only once.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    // SQLite owns the buffer and may drop it at the next step, hence the copy.
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

std::string SqliteStatement::Blob(int column) const {
    if (!m_stmt) return {};
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    // SQLite gives a null pointer for an empty blob as well as for NULL; only IsNull tells them
    // apart.
    return bytes ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

int64_t SqliteStatement::Int64(int column) const {
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

double SqliteStatement::Double(int column) const {
    return m_stmt ? sqlite3_column_double(m_stmt, column) : 0.0;
}

bool SqliteStatement::IsNull(int column) const {
    // Ask this before Text or Blob: once a read has converted the value, SQLite leaves its
    // reported type undefined.
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

void SqliteStatement::Reset() {
    if (!m_stmt) return;
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bindings; without this a parameter not bound again would run with
    // its old value.
    sqlite3_clear_bindings(m_stmt);
    m_bindFailed = false;
    m_rc = SQLITE_OK;
    m_message.clear();
}

SqliteTransaction::SqliteTransaction(sqlite3* db, Kind kind) : m_db(db) {
    // BEGIN fails inside a transaction already open; m_open then stays false, and the destructor
    // leaves that outer transaction alone.
    m_open = Run(kind == Kind::IMMEDIATE ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteTransaction::~SqliteTransaction() {
    // A failed write may have ended it already (a full disk rolls back by itself).
    if (m_open && sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteTransaction::Commit() {
    // Also the answer to a second Commit after one that succeeded.
    if (!m_open) return false;
    if (!Run("COMMIT")) return false;
    // Cleared only after COMMIT succeeded, so after a failure the caller may try again or let the
    // destructor roll back.
    m_open = false;
#ifdef __EMSCRIPTEN__
    // The page keeps its files in memory: each commit is copied on to IndexedDB.
    MAIN_THREAD_ASYNC_EM_ASM({ if (Module.frostclimbSyncFiles) Module.frostclimbSyncFiles(); });
#endif
    return true;
}

bool SqliteTransaction::Run(const char* sql) {
    // SqliteExec writes the message only on failure, so an old one would otherwise remain.
    m_message.clear();
    m_rc = SqliteExec(m_db, sql, &m_message);
    return m_rc == SQLITE_OK;
}

int SqliteExec(sqlite3* db, const char* sql, std::string* message) {
    if (!db) {
        if (message) *message = sqlite3_errstr(SQLITE_MISUSE);
        return SQLITE_MISUSE;
    }
    // Stops at the first statement that fails; outside a transaction the earlier ones keep their
    // effect.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return SQLITE_OK;
    if (message) *message = sqlite3_errmsg(db);
    const int extended = sqlite3_extended_errcode(db);
    return extended != SQLITE_OK ? extended : rc;
}

}  // namespace fc
