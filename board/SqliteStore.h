// The board on one SQLite file in WAL mode: one writer connection behind a lock that is held for
// one statement or transaction at a time, never across a replay, and a pool of reader
// connections that never wait for it. A rank is a sum over a few rows of counts per score
// (see RankSchema in the .cpp), never a count of the scores.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "board/Store.h"

struct sqlite3;

namespace board {

class SqliteStore final : public Store {
public:
    /// Opens or creates the file and its tables; nullptr with `error` set when it cannot.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string& error);
    ~SqliteStore() override;

    AddOutcome AddPlayer(const Player& player) override;
    std::optional<Player> FindPlayer(const std::string& id) override;
    std::optional<Player> FindPlayerByToken(const std::string& tokenHash) override;
    bool DeletePlayer(const std::string& id) override;
    void AddTicket(const Ticket& ticket, long long lifetimeSeconds, int keepUnused) override;
    std::optional<Ticket> FindTicket(const std::string& id) override;
    void UseTicket(const std::string& id) override;
    std::optional<RateWait> TakeSlots(const std::vector<RateLimit>& limits, long long now) override;
    std::optional<Submission> FindSubmission(const std::string& recordHash) override;
    CommitOutcome Commit(int version, const Ticket& ticket, const std::string& recordHash,
                         const std::string& record, long long score, Standing& standing) override;
    std::optional<std::string> BestRecord(int version, const std::string& player) override;
    Standing StandingOf(int version, const std::string& player) override;
    std::vector<TopEntry> Top(int version, int n, long long& players) override;
    void BulkLoad(int version, const std::vector<Player>& players,
                  const std::vector<std::pair<size_t, long long>>& scores) override;

private:
    class Reader;

    SqliteStore(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}

    sqlite3* m_db;  // the writer
    std::mutex m_mutex;
    const std::string m_path;
    std::mutex m_readersMutex;
    std::vector<sqlite3*> m_idleReaders;  // each used by one call at a time
};

}  // namespace board
