// The statement layer every store stands on: values go in and come out with their lengths,
// failures say why and never run half a statement, and a transaction not committed is undone.
#include "platform/storage/SqliteStatement.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/storage/SqliteJournal.h"
#include "tests/support/TempDir.h"

namespace fc {
namespace {

using test::TempDir;

// A connection to a file of a fresh folder, closed with the test.
class Db final {
public:
    // The file is created when missing, so two Db objects on one path are two connections to one
    // database. The lock and journal tests rely on that.
    explicit Db(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    // Statements are declared after the Db in these tests and so are finalized before it closes.
    // sqlite3_close_v2 also accepts a null handle.
    ~Db() { sqlite3_close_v2(m_db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* Get() const { return m_db; }
    // An ASSERT leaves only Run itself: bad SQL marks the test failed, but the calling test goes
    // on.
    void Run(const char* sql) const { ASSERT_EQ(SqliteExec(m_db, sql), SQLITE_OK) << sql; }
    // The table name is joined into the text because an SQL parameter cannot stand for a name. A
    // failed query gives -1, which no real count equals, so a missing table cannot pass for an
    // empty one.
    int64_t Count(const char* table) const {
        SqliteStatement count(m_db, std::string("SELECT COUNT(*) FROM ") + table);
        return count.Step() == SqliteStatement::ROW ? count.Int64(0) : -1;
    }

private:
    sqlite3* m_db = nullptr;
};

// Bytes that a reader stopping at U+0000, or a writer measuring with strlen, would cut.
const std::vector<std::string> AWKWARD = {
    std::string("nul\0inside", 10),
    std::string("\0leading", 8),
    std::string("trailing\0", 9),
    std::string("\0\0", 2),
    "\x01\x1F\x7F\t\n\r",
    "\xEF\xBF\xBD not UTF-8: \xFF\xFE\xC0",
    "",
};

TEST(SqliteStatement, TextAndBlobsComeBackWithEveryByte) {
    TempDir dir("statement");
    Db db(dir.File("t.sqlite3"));
    db.Run("CREATE TABLE t(id INTEGER PRIMARY KEY, text TEXT, blob BLOB)");
    SqliteStatement insert(db.Get(), "INSERT INTO t(id, text, blob) VALUES(?1, ?2, ?3)");
    for (size_t i = 0; i < AWKWARD.size(); ++i) {
        // SQLite refuses new values on a statement that has been stepped and not reset, so every
        // round resets first.
        insert.Reset();
        // The id is the index in AWKWARD, so ORDER BY id below returns the rows in the order of
        // the vector.
        insert.BindInt64(1, static_cast<int64_t>(i))
            .BindText(2, AWKWARD[i])
            .BindBlob(3, AWKWARD[i]);
        ASSERT_EQ(insert.Step(), SqliteStatement::DONE) << insert.ErrorMessage();
    }
    // typeof has SQLite name the storage class itself. Reading the column would not show it, since
    // SQLite converts between text and blob on the way out.
    SqliteStatement select(db.Get(),
                           "SELECT text, blob, typeof(text), typeof(blob) FROM t "
                           "ORDER BY id");
    for (const std::string& value : AWKWARD) {
        SCOPED_TRACE(testing::PrintToString(value));
        ASSERT_EQ(select.Step(), SqliteStatement::ROW);
        EXPECT_EQ(select.Text(0), value);
        EXPECT_EQ(select.Blob(1), value);
        // An empty value is a value, not NULL; text stays text.
        EXPECT_EQ(select.Text(2), "text");
        // A BLOB column converts nothing it is given, so this holds only if the value was bound as
        // a blob.
        EXPECT_EQ(select.Text(3), "blob");
        EXPECT_FALSE(select.IsNull(0));
    }
    // One step past the last value shows that no extra row was stored.
    EXPECT_EQ(select.Step(), SqliteStatement::DONE);
}

TEST(SqliteStatement, NumbersAndNullsComeBackAsBound) {
    TempDir dir("statement");
    Db db(dir.File("t.sqlite3"));
    db.Run("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, x REAL, s TEXT)");
    // The two ends of the 64-bit range catch a detour through a narrower type: a 32-bit int would
    // cut them, and a double cannot hold 9223372036854775807 exactly.
    const std::vector<int64_t> numbers = {0, -1, std::numeric_limits<int64_t>::min(),
                                          std::numeric_limits<int64_t>::max()};
    SqliteStatement insert(db.Get(), "INSERT INTO t(id, n, x, s) VALUES(?1, ?2, ?3, ?4)");
    for (size_t i = 0; i < numbers.size(); ++i) {
        insert.Reset();
        // The doubles are 0, 0.5, 1 and 1.5, all exact in binary, so they can be compared with
        // plain equality later.
        insert.BindInt64(1, static_cast<int64_t>(i))
            .BindInt64(2, numbers[i])
            .BindDouble(3, 0.5 * static_cast<double>(i))
            .BindNull(4);
        ASSERT_EQ(insert.Step(), SqliteStatement::DONE);
    }
    SqliteStatement select(db.Get(), "SELECT n, x, s FROM t ORDER BY id");
    for (size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_EQ(select.Step(), SqliteStatement::ROW);
        EXPECT_EQ(select.Int64(0), numbers[i]);
        EXPECT_EQ(select.Double(1), 0.5 * static_cast<double>(i));
        EXPECT_TRUE(select.IsNull(2));
        // NULL also reads as empty text, so IsNull is what tells it from a stored empty string.
        EXPECT_EQ(select.Text(2), "");
    }
}

TEST(SqliteStatement, AFailedPrepareSaysWhyAndNeverRuns) {
    TempDir dir("statement");
    Db db(dir.File("t.sqlite3"));
    db.Run("CREATE TABLE t(v TEXT)");
    struct Case {
        sqlite3* db;
        const char* sql;
        int code;
        const char* message;
    };
    // Each case fails in its own way: a stray parenthesis, an unknown table, text with no
    // statement in it, and no connection. For the comment alone SQLite reports success and hands
    // back a null statement, so the wrapper has to supply the error itself.
    const std::vector<Case> cases = {
        {db.Get(), "INSERT INTO t VALUES(?1))", SQLITE_ERROR, "syntax error"},
        {db.Get(), "INSERT INTO missing VALUES(?1)", SQLITE_ERROR, "no such table: missing"},
        {db.Get(), "  -- only a comment", SQLITE_MISUSE, "no statement"},
        {nullptr, "INSERT INTO t VALUES(?1)", SQLITE_MISUSE, "misuse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        SqliteStatement stmt(c.db, c.sql);
        EXPECT_FALSE(stmt.Ok());
        EXPECT_EQ(stmt.ErrorCode(), c.code);
        // The expected message is only a fragment, so the rest of SQLite's wording does not
        // matter.
        EXPECT_NE(stmt.ErrorMessage().find(c.message), std::string::npos) << stmt.ErrorMessage();
        // Callers may chain bind and step without asking Ok first: on a failed prepare the chain
        // must end in ERROR, and reading a column must give empty text.
        EXPECT_EQ(stmt.BindText(1, "x").Step(), SqliteStatement::ERROR);
        EXPECT_EQ(stmt.Text(0), "");
    }
    // The first case holds a complete INSERT before its stray parenthesis; an empty table shows
    // that this part was not run.
    EXPECT_EQ(db.Count("t"), 0);
}

TEST(SqliteStatement, AStepFailureCarriesItsExtendedCodeAndResetStartsAfresh) {
    TempDir dir("statement");
    Db db(dir.File("t.sqlite3"));
    db.Run("CREATE TABLE t(k TEXT PRIMARY KEY, v TEXT NOT NULL)");
    SqliteStatement insert(db.Get(), "INSERT INTO t(k, v) VALUES(?1, ?2)");
    // This row takes the key "a", which the first case below collides with.
    ASSERT_EQ(insert.BindText(1, "a").BindText(2, "1").Step(), SqliteStatement::DONE);

    struct Case {
        const char* key;
        bool withValue;
        int code;
    };
    // The board tells a taken id from a broken store by these codes.
    for (const Case& c : {Case{"a", true, SQLITE_CONSTRAINT_PRIMARYKEY},
                          Case{"b", false, SQLITE_CONSTRAINT_NOTNULL}}) {
        SCOPED_TRACE(c.key);
        insert.Reset();
        insert.BindText(1, c.key);
        // Case "b" leaves ?2 unbound to provoke the NOT NULL failure. sqlite3_reset alone keeps
        // old bindings, so Reset must clear them too: otherwise the "2" of the round before would
        // still be there and the insert would succeed.
        if (c.withValue) insert.BindText(2, "2");
        EXPECT_EQ(insert.Step(), SqliteStatement::ERROR);
        // Both codes share the low byte 19, SQLITE_CONSTRAINT: 1555 is 19 + 6 * 256 and 1299 is 19
        // + 5 * 256. Only the extended code tells them apart.
        EXPECT_EQ(insert.ErrorCode(), c.code);
        EXPECT_NE(insert.ErrorMessage().find("constraint failed"), std::string::npos);
    }
    insert.Reset();
    EXPECT_EQ(insert.ErrorCode(), SQLITE_OK);
    EXPECT_EQ(insert.BindText(1, "c").BindText(2, "3").Step(), SqliteStatement::DONE);
    // The rows are "a" from the start and "c" from after the last Reset; neither failed insert
    // added one.
    EXPECT_EQ(db.Count("t"), 2);
}

TEST(SqliteStatement, AFailedBindStopsTheStepUntilReset) {
    TempDir dir("statement");
    Db db(dir.File("t.sqlite3"));
    db.Run("CREATE TABLE t(v TEXT)");
    SqliteStatement insert(db.Get(), "INSERT INTO t(v) VALUES(?1)");
    // The second bind is out of range; the first was good, yet nothing may run half bound.
    EXPECT_EQ(insert.BindText(1, "x").BindText(2, "y").Step(), SqliteStatement::ERROR);
    // The refused step must not replace the code of the bind that caused it.
    EXPECT_EQ(insert.ErrorCode(), SQLITE_RANGE);
    EXPECT_EQ(db.Count("t"), 0);
    insert.Reset();
    EXPECT_EQ(insert.BindText(1, "x").Step(), SqliteStatement::DONE);
    EXPECT_EQ(db.Count("t"), 1);
}

TEST(SqliteStatement, MovingHandsOverTheStatement) {
    TempDir dir("statement");
    Db db(dir.File("t.sqlite3"));
    SqliteStatement first(db.Get(), "SELECT ?1");
    SqliteStatement second = std::move(first);
    // Reading the moved-from object is intended here: it must report that it holds no statement.
    EXPECT_FALSE(first.Ok()) << "what is left behind finalizes nothing";
    ASSERT_TRUE(second.Ok());
    // SELECT ?1 returns its own parameter as a single row, so the moved statement is shown to
    // bind, step and read without a table.
    ASSERT_EQ(second.BindText(1, std::string("a\0b", 3)).Step(), SqliteStatement::ROW);
    EXPECT_EQ(second.Text(0), std::string("a\0b", 3));
}

TEST(SqliteTransaction, RollsBackOnTheWayOutUnlessCommitted) {
    TempDir dir("statement");
    Db db(dir.File("t.sqlite3"));
    db.Run("CREATE TABLE t(v TEXT)");
    // The uncommitted round has to come first: it expects 0 rows, and the committed round leaves 1
    // behind.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "left");
        {
            // The inner block ends the transaction's life before the count, so the count sees what
            // the destructor did.
            SqliteTransaction transaction(db.Get());
            ASSERT_TRUE(transaction.Ok());
            db.Run("INSERT INTO t(v) VALUES('x')");
            if (commit) {
                EXPECT_TRUE(transaction.Commit());
            }
            // Ok means that a transaction is open, not that all went well: it turns false after a
            // successful commit.
            EXPECT_EQ(transaction.Ok(), !commit);
        }
        EXPECT_EQ(db.Count("t"), commit ? 1 : 0);
        // SQLite turns autocommit off at BEGIN and on again at COMMIT or ROLLBACK, so nonzero
        // means no transaction is open.
        EXPECT_NE(sqlite3_get_autocommit(db.Get()), 0) << "no transaction left open";
    }
}

TEST(SqliteTransaction, AFailedCommitIsStillRolledBack) {
    TempDir dir("statement");
    Db db(dir.File("t.sqlite3"));
    // A deferred foreign key is checked at COMMIT: the commit fails, the transaction stays open.
    db.Run(
        "PRAGMA foreign_keys=ON;"
        "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
        "CREATE TABLE child(parent INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY "
        "DEFERRED)");
    {
        SqliteTransaction transaction(db.Get(), SqliteTransaction::Kind::IMMEDIATE);
        ASSERT_TRUE(transaction.Ok());
        // Parent 7 does not exist, yet the insert itself succeeds because the key is checked only
        // at COMMIT.
        db.Run("INSERT INTO child(parent) VALUES(7)");
        EXPECT_FALSE(transaction.Commit());
        EXPECT_EQ(transaction.ErrorCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
        EXPECT_NE(transaction.ErrorMessage().find("FOREIGN KEY"), std::string::npos);
        // Still open after the failed commit, so the destructor has something to roll back; the
        // checks after the block show that it did.
        EXPECT_TRUE(transaction.Ok());
    }
    EXPECT_NE(sqlite3_get_autocommit(db.Get()), 0);
    EXPECT_EQ(db.Count("child"), 0);
}

TEST(SqliteTransaction, AnImmediateOneFailsAtOnceWhenAnotherConnectionWrites) {
    TempDir dir("statement");
    Db writer(dir.File("t.sqlite3"));
    Db other(dir.File("t.sqlite3"));
    writer.Run("CREATE TABLE t(v TEXT)");
    // IMMEDIATE takes the write lock at BEGIN, before any row is written, so the second BEGIN is
    // the call that fails.
    SqliteTransaction holding(writer.Get(), SqliteTransaction::Kind::IMMEDIATE);
    ASSERT_TRUE(holding.Ok());
    writer.Run("INSERT INTO t(v) VALUES('kept')");
    {
        SqliteTransaction blocked(other.Get(), SqliteTransaction::Kind::IMMEDIATE);
        EXPECT_FALSE(blocked.Ok());
        // The mask keeps the primary code, as the extended one may vary: SQLITE_BUSY_SNAPSHOT,
        // 517, masks to 5, which is SQLITE_BUSY.
        EXPECT_EQ(blocked.ErrorCode() & 0xff, SQLITE_BUSY);
        EXPECT_FALSE(blocked.Commit());
    }
    // The one that did not begin undid nothing of the other's.
    EXPECT_TRUE(holding.Commit());
    EXPECT_EQ(other.Count("t"), 1);
}

TEST(SqliteJournal, OwnersSwitchTheirFileAndOthersLeaveItsMode) {
    TempDir dir("journal");
    auto mode = [](sqlite3* db) {
        SqliteStatement query(db, "PRAGMA journal_mode");
        return query.Step() == SqliteStatement::ROW ? query.Text(0) : "";
    };
    Db follower(dir.File("a.sqlite3"));
    EXPECT_EQ(SqliteSetJournal(follower.Get(), SqliteJournal::FOLLOW), SQLITE_OK);
    EXPECT_EQ(SqliteSetJournal(follower.Get(), SqliteJournal::CHECK), SQLITE_OK);
    // "delete" is SQLite's default for a new file, so neither FOLLOW nor CHECK changed it.
    EXPECT_EQ(mode(follower.Get()), "delete");
    Db owner(dir.File("a.sqlite3"));
    EXPECT_EQ(SqliteSetJournal(owner.Get(), SqliteJournal::SET), SQLITE_OK);
    EXPECT_EQ(mode(owner.Get()), SQLITE_JOURNAL_MODE);
    Db later(dir.File("a.sqlite3"));
    EXPECT_EQ(mode(later.Get()), SQLITE_JOURNAL_MODE) << "the mode is the file's";

    // The first read is where a file that is no database shows.
    std::ofstream(dir.File("b.sqlite3"), std::ios::binary) << std::string(4096, 'Z');
    // Opening succeeds even here, since SQLite does not read the file's header until it is needed.
    Db damaged(dir.File("b.sqlite3"));
    // 4096 times 'Z' lacks the header that starts every SQLite database, so both uses must report
    // SQLITE_NOTADB rather than overwrite the file or accept it.
    for (const SqliteJournal use : {SqliteJournal::SET, SqliteJournal::CHECK})
        EXPECT_EQ(SqliteSetJournal(damaged.Get(), use), SQLITE_NOTADB);
}

}  // namespace
}  // namespace fc
