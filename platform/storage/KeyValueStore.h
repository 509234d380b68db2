#pragma once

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
/// committed data.
///
/// Single-threaded: use one store from one thread. Several stores (and processes) may share a
/// folder; a commit waits up to a few seconds for another writer.
class KeyValueStore final {
public:
    static constexpr const char* FILE_NAME = "prefs.sqlite3";

    /// Opens (creating the folder and file if needed) the store of folder `dir`. A file that is
    /// not a readable database is renamed aside (`prefs.sqlite3.corrupt-<n>`, with its -wal and
    /// -shm files), one line is written to stderr and a fresh store is started. Returns nullptr
    /// only when no store can be had there at all (folder not writable, file locked); that too
    /// is reported with one line on stderr.
    static std::unique_ptr<KeyValueStore> Open(const std::string& dir);

    /// Closes the file; staged changes not committed are dropped.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    /// The database file's path.
    const std::string& Path() const { return m_path; }

    bool HasKey(const std::string& key) const;
    /// The value of `key`, or nullopt when there is none (or it was deleted and not set again).
    std::optional<std::string> GetString(const std::string& key) const;
    /// Stages `value` under `key`; written by the next `Commit`.
    void SetString(const std::string& key, const std::string& value);
    /// Stages the removal of `key`; written by the next `Commit`.
    void DeleteKey(const std::string& key);

    /// Writes all staged changes in one durable transaction. On failure nothing is written,
    /// the changes stay staged (a later commit retries them) and false is returned.
    bool Commit();

    /// True while there are staged changes not yet committed.
    bool HasPendingChanges() const { return !m_staged.empty(); }

    /// Every key, staged state included, in byte order.
    std::vector<std::string> Keys() const;
    /// Every entry, staged state included, in byte order of the keys.
    std::vector<std::pair<std::string, std::string>> All() const;

private:
    KeyValueStore(sqlite3* db, std::string path);

    sqlite3* m_db;
    std::string m_path;
    // nullopt marks a staged delete.
    std::map<std::string, std::optional<std::string>> m_staged;
};

}  // namespace fc
