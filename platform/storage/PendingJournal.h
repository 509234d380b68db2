// What could not be written to a SQLite file before the game ended, kept beside it until it can.
#pragma once

#include <string>
#include <vector>

namespace fc {

/// A small append-only file of entries, each a list of byte strings. Every entry is one line
/// with a checksum of its own and is on the disk (fsynced) when Append returns, so that a line
/// torn by a crash or a power cut, or damaged since, is known and skipped while the rest reads.
/// Whoever applies the entries must make applying them twice harmless: the file is removed only
/// after they are in the store, and a crash between the two leaves it to be applied again.
class PendingJournal final {
public:
    using Entry = std::vector<std::string>;

    explicit PendingJournal(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }
    bool Exists() const;

    /// Appends `entries` after those already there and waits for the disk. False (with the
    /// system's reason in `*error`) when they may not all be there.
    bool Append(const std::vector<Entry>& entries, std::string* error) const;
    /// The whole entries, oldest first; `*skipped` (if given) counts the lines that are not.
    std::vector<Entry> Read(size_t* skipped = nullptr) const;
    /// Read, saying on stderr in one line how many damaged lines were skipped, if any.
    std::vector<Entry> ReadSayingSkipped() const;
    /// Removes the file: everything in it is in the store.
    void Remove() const;

private:
    std::string m_path;
};

}  // namespace fc
