#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace fc {

/// Persistent store of text keys and text values in `<dir>/prefs.sqlite3`, table
/// `prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)`.
///
/// Keys and values are byte strings kept exactly (control characters, U+0000 and U+FFFD
/// included). Sets and deletes are staged in memory and every read sees the staged state;
/// `Commit` writes everything staged in one transaction, so after a crash the file holds either
/// the state before or after a commit. Another store opened on the same folder sees only
/// written data.
///
/// The file is in WAL mode with synchronous=NORMAL: a written commit survives the process being
/// killed (it is in the log, handed to the kernel); a power cut may lose the last commits but
/// never tears the file, the log's checksums drop a torn tail.
///
/// Never waits on the file: a commit that cannot be written at once (another process holds the
/// write lock, the disk is full, the file is read-only) stays readable here, a thread of the
/// store's own retries it, and the failure is said once on stderr and in the trace.
///
/// Use one store from one thread. Several stores (and processes) may share a folder.
class KeyValueStore final {
public:
    static constexpr const char* FILE_NAME = "prefs.sqlite3";

    /// Opens (creating the folder and file if needed) the store of folder `dir`. A file that is
    /// not a readable database is renamed aside (`prefs.sqlite3.corrupt-<n>`, with its -wal and
    /// -shm files), one line is written to stderr and a fresh store is started; a `prefs` table
    /// of the wrong shape is set aside alone (`prefs_unreadable_<n>`), its readable rows copied.
    /// A file that cannot be written (read-only folder or mount) is opened read-only and says so
    /// once. Returns nullptr only when no store can be had there at all (no folder, no file and
    /// none can be made); that too is reported with one line on stderr. What an earlier run
    /// left in the journal (JournalPath) is taken in and written, its damaged lines skipped.
    static std::unique_ptr<KeyValueStore> Open(const std::string& dir);

    /// Opens an existing store to read it, changing nothing on disk: no folder or file is made,
    /// nothing is set aside or repaired. Nullptr with `*error` (if given) set to one line when
    /// `dir` holds no readable store; a store with `*error` set when only part of it reads.
    static std::unique_ptr<KeyValueStore> OpenForReading(const std::string& dir,
                                                         std::string* error);

    /// The journal beside the store file `path`: what a run could not write before it ended.
    static std::string JournalPath(const std::string& path);

    /// Writes what was committed and not yet written, waiting at most a second and a half, then
    /// closes the file; staged changes not committed are dropped. What could not be written
    /// even so is appended to the journal (JournalPath), which `Open` writes into the store at
    /// the next start, and is said on stderr.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    /// The database file's path.
    const std::string& Path() const { return m_path; }
    /// True when the file could only be opened for reading: commits stay in memory.
    bool IsReadOnly() const { return m_readOnly; }

    bool HasKey(const std::string& key) const;
    /// The value of `key`, or nullopt when there is none (or it was deleted and not set again).
    std::optional<std::string> GetString(const std::string& key) const;
    /// Stages `value` under `key`; written by the next `Commit`. Setting the value already
    /// there stages nothing.
    void SetString(const std::string& key, const std::string& value);
    /// Stages the removal of `key`; written by the next `Commit`.
    void DeleteKey(const std::string& key);

    /// Writes all staged changes in one transaction, without waiting for a lock. True when they
    /// are in the file; false when they could not be written now: they stay readable, in order
    /// with later commits, and are retried behind the caller's back.
    bool Commit();

    /// Waits up to `limit` for every committed change to be written. True when none is left.
    bool Flush(std::chrono::milliseconds limit);

    /// Forgets committed changes not yet written (a tool that has reported them failed).
    void DropUnwritten();

    /// True while there are staged changes, or committed ones not yet in the file.
    bool HasPendingChanges() const;

    /// Every key, staged state included, in byte order.
    std::vector<std::string> Keys() const;
    /// Every entry, staged state included, in byte order of the keys.
    std::vector<std::pair<std::string, std::string>> All() const;

    struct Writer;

private:
    KeyValueStore(sqlite3* db, std::string path, bool readOnly);
    // Takes in what the journal holds (whole lines only) and writes it; the journal goes once
    // it is all in the file. Readable at once either way.
    void ApplyJournal();

    using Changes = std::map<std::string, std::optional<std::string>>;

    sqlite3* m_db;
    std::string m_path;
    bool m_readOnly;
    // nullopt marks a staged delete.
    Changes m_staged;
    // Committed and not yet written; shared with the retry thread.
    std::unique_ptr<Writer> m_writer;
};

}  // namespace fc
