// How the game's and the board's SQLite files keep their journal: chosen here alone, so that a
// build whose files cannot share memory (a browser's) changes it in one place.
#pragma once

struct sqlite3;

namespace fc {

#ifdef __EMSCRIPTEN__
/// In the browser: "delete", a rollback journal removed at each commit. The page's files live in
/// memory (copied to IndexedDB after commits), where a mapped file is a private copy: the WAL
/// index that the game's several connections would share through it would not be shared.
inline constexpr const char* SQLITE_JOURNAL_MODE = "delete";
#else
/// The journal mode of every file ("wal", as SQLite names it): commits go to a log beside the
/// file, so they need no disk flush and readers never wait for a writer.
inline constexpr const char* SQLITE_JOURNAL_MODE = "wal";
#endif

/// What an open does with its file's journal mode.
enum class SqliteJournal {
    SET,     ///< switched to SQLITE_JOURNAL_MODE when the file has another (a store's own file)
    CHECK,   ///< read and left as it is (read-only): a damaged file shows here, at the first read
    FOLLOW,  ///< left alone: the file's owner sets it (another store's file, a second connection)
};

/// Every connection opened on the game's or the board's files goes through here, just after
/// the open. The mode as `use` says (a file with no pages yet switches without waiting for the
/// disk: it holds nothing to lose), then synchronous=NORMAL for all: with the log a commit
/// survives a killed process, and a power cut may lose the last commits but never tears the file.
/// SQLITE_OK, else the extended result code of the read or the switch that failed, the
/// connection's message saying why.
int SqliteSetJournal(sqlite3* db, SqliteJournal use);

}  // namespace fc
