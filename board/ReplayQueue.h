// Where the server sends a record to be replayed: a pool of its own, or a queue that replay
// workers on any machine take from. A record sent again while its replay runs (a game's retry)
// joins that replay and gets its result, instead of a second replay that would find the
// ticket spent.
#pragma once

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "board/Replay.h"
#include "board/ReplayPool.h"

namespace board {

/// What a replay needs, as it travels to a worker: the worker runs its own game for `version`
/// (`game` is the server's, used when the server replays itself).
struct ReplayJob {
    std::string record;
    int version = 0;
    std::string game;
    long long seed = 0;
    long maxFrames = 0;
    int cpuSeconds = 60;
    int timeoutSeconds = 60;
};

/// No verdict came in time (or none can come): the request is asked to try again, and its
/// ticket stays unspent.
struct ReplayUnanswered : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ReplayQueue {
public:
    virtual ~ReplayQueue() = default;
    /// The replay of `job` under `key` (the record's hash): the one in flight or just finished
    /// under that key, else a new one; nothing when the queue is full. The future may hold
    /// ReplayUnanswered or StoreError.
    virtual std::optional<std::shared_future<ReplayResult>> Run(const std::string& key,
                                                                const ReplayJob& job) = 0;
};

/// Replays in a ReplayPool on this machine.
class LocalReplayQueue final : public ReplayQueue {
public:
    /// Results are kept `keepSeconds` after their replay ends, for retries that come late.
    LocalReplayQueue(int workers, size_t queueCap, int keepSeconds = 300);
    std::optional<std::shared_future<ReplayResult>> Run(const std::string& key,
                                                        const ReplayJob& job) override;

private:
    struct Entry {
        std::shared_future<ReplayResult> result;
        std::optional<std::chrono::steady_clock::time_point> ended;
    };
    std::chrono::seconds m_keep;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;  ///< by key: running, or ended within m_keep
    ReplayPool m_pool;                       ///< last: its workers finish before the entries go
};

}  // namespace board
