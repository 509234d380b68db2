// The SQLite statement layer of the game and of the board server: a statement finalized on
// every way out, values bound and read with their lengths (so a U+0000 inside survives), and a
// transaction that rolls back unless committed. Needs nothing but SQLite and the C++ library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace fc {

/// One prepared statement of connection `db`, finalized when it goes.
///
/// A statement that failed to prepare is not `Ok()`; binding to it does nothing and stepping it
/// gives `ERROR`. A failed bind is kept too: the next `Step` gives `ERROR` without running, so
/// binds may be chained and checked once. `ErrorCode` and `ErrorMessage` tell the last failure,
/// taken from the connection at the moment it happened.
class SqliteStatement final {
public:
    /// What a step gave: a row to read, the end, or a failure (`ErrorCode` says which).
    enum Result { ROW, DONE, ERROR };

    /// Prepares `sql` (one statement; what follows it is ignored). A null `db` prepares nothing.
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    /// True when prepared.
    bool Ok() const { return m_stmt != nullptr; }
    explicit operator bool() const { return Ok(); }

    /// The extended result code of the last failure (prepare, bind or step); SQLITE_OK if none.
    int ErrorCode() const { return m_rc; }
    /// The connection's message for that failure; empty when there was none.
    const std::string& ErrorMessage() const { return m_message; }

    // Parameters count from 1. Text and blobs are copied with their lengths.
    SqliteStatement& BindText(int index, std::string_view text);
    SqliteStatement& BindBlob(int index, std::string_view bytes);
    SqliteStatement& BindInt64(int index, int64_t value);
    SqliteStatement& BindDouble(int index, double value);
    SqliteStatement& BindNull(int index);

    /// Runs the statement to its next row, or to its end.
    Result Step();

    // The columns of the row that `Step` gave, from 0. Text and blobs are read with their
    // lengths; a NULL reads as "" (or 0).
    std::string Text(int column) const;
    std::string Blob(int column) const;
    int64_t Int64(int column) const;
    double Double(int column) const;
    bool IsNull(int column) const;

    /// Makes the statement ready to run again with new values: bindings cleared, a failed bind
    /// or step forgotten (a failed prepare is not).
    void Reset();

private:
    void Failed(int rc);
    void Bound(int rc);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = 0;  // SQLITE_OK
    bool m_bindFailed = false;
    std::string m_message;
};

/// A transaction of connection `db`, begun on construction and rolled back when it goes unless
/// `Commit` succeeded. A failed commit leaves it open, to be rolled back too.
class SqliteTransaction final {
public:
    enum class Kind {
        DEFERRED,   ///< BEGIN: takes the write lock at the first write
        IMMEDIATE,  ///< BEGIN IMMEDIATE: takes it now, so a busy file fails here
    };

    explicit SqliteTransaction(sqlite3* db, Kind kind = Kind::DEFERRED);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    /// True when it began (and is neither committed nor rolled back yet).
    bool Ok() const { return m_open; }
    /// Ends it with COMMIT; false, with the failure below, when that failed.
    bool Commit();

    /// The extended result code of the BEGIN or COMMIT that failed; SQLITE_OK if none.
    int ErrorCode() const { return m_rc; }
    const std::string& ErrorMessage() const { return m_message; }

private:
    bool Run(const char* sql);

    sqlite3* m_db;
    bool m_open = false;
    int m_rc = 0;  // SQLITE_OK
    std::string m_message;
};

/// Runs `sql` (any number of statements, no rows wanted). SQLITE_OK, else the extended result
/// code of the failure, with the connection's message in `*message` when given.
int SqliteExec(sqlite3* db, const char* sql, std::string* message = nullptr);

}  // namespace fc
