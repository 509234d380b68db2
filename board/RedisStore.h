// The board on Redis, for several board servers behind one load balancer: one sorted set per
// board version (a best raised only by ZADD GT, rank by ZCOUNT, players by ZCARD), names in one
// hash, and the steps that must not be split done by Lua scripts inside Redis.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "board/Store.h"

struct redisContext;

namespace board {

class RedisStore final : public Store {
public:
    /// Connects to HOST:PORT and checks that it answers; nullptr with `error` set when not.
    /// Every key starts with `prefix`.
    static std::unique_ptr<RedisStore> Open(const std::string& host, int port,
                                            const std::string& prefix, std::string& error);
    ~RedisStore() override;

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

    class Lease;

private:
    RedisStore(std::string host, int port, std::string prefix)
        : m_host(std::move(host)), m_port(port), m_prefix(std::move(prefix)) {}
    redisContext* Connect(std::string& error) const;
    /// Reserves the names of players kept before names were unique, once for the store.
    void AddNameKeys(Lease& lease);
    std::string Key(const std::string& kind, const std::string& id) const {
        return m_prefix + kind + ":" + id;
    }

    std::string m_host;
    int m_port;
    std::string m_prefix;
    std::mutex m_mutex;
    std::vector<redisContext*> m_idle;  ///< connections not in use; one a thread at a time
};

}  // namespace board
