// Replays through Redis, for many machines: a server puts each record into one stream and
// waits; replay workers anywhere (`frostclimb-board --replay-only`, or a server's own) take
// jobs through one consumer group and answer each server on a reply stream of its own.
//
// Keys, each after the store's prefix:
//   replay:jobs              stream of jobs (key, record, version, seed, frames, timeout);
//                            group "replayers"; an answered job is acknowledged and deleted,
//                            so its length is the backlog (waiting and running)
//   replay:running:KEY       the id of the job in flight for record hash KEY (SET NX)
//   replay:waiters:KEY       set of the reply streams of the servers waiting for KEY
//   replay:verdict:KEY       the result, kept a few minutes for late retries
//   replay:replies:SERVER    stream of (key, verdict) for one server, read by its listener
// A worker's process touches the jobs it runs (XCLAIM JUSTID to itself) a few times in each
// claim time, so a job idle longer than that has lost its worker (killed, or cut off from
// Redis) and is taken by another worker's XAUTOCLAIM, however long replays run; one delivered
// more than the delivery cap is answered as failed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/ReplayQueue.h"

namespace board {

struct RedisQueueSettings {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string prefix = "fcb:";
    size_t backlogCap = 64;      ///< jobs in the stream, all servers' together; more get 503
    long waitMs = 20'000;        ///< a request waits this long for its verdict, then 503
    long claimAfterMs = 15'000;  ///< a job its worker is silent on this long goes to another
    int maxDeliveries = 3;       ///< a job delivered more often is answered as failed
    int verdictSeconds = 300;    ///< a verdict is kept this long for retries
};

/// "redis://HOST:PORT" into `host` and `port`; false when it is not one.
bool ParseRedisAddress(const std::string& where, std::string& host, int& port);

class RedisConnection;

/// A server's side: sends jobs and hears verdicts on one listener thread.
class RedisReplayQueue final : public ReplayQueue {
public:
    /// Nullptr with `error` set when Redis does not answer.
    static std::unique_ptr<RedisReplayQueue> Open(const RedisQueueSettings& settings,
                                                  std::string& error);
    ~RedisReplayQueue() override;
    std::optional<std::shared_future<ReplayResult>> Run(const std::string& key,
                                                        const ReplayJob& job) override;

private:
    struct Waiting {
        std::promise<ReplayResult> promise;
        std::shared_future<ReplayResult> result;
        std::chrono::steady_clock::time_point deadline;
    };
    explicit RedisReplayQueue(const RedisQueueSettings& settings);
    void Listen();
    /// Settles the waiting for `key` with `verdict` (a JSON result) and forgets it.
    void Settle(const std::string& key, const std::string& verdict);

    RedisQueueSettings m_settings;
    std::string m_replies;  ///< this server's reply stream
    std::mutex m_sendMutex;
    std::unique_ptr<RedisConnection> m_send;
    std::mutex m_mutex;
    std::map<std::string, Waiting> m_waiting;  ///< by key
    std::atomic<bool> m_stopping{false};
    std::thread m_listener;
};

/// Replay workers: `workers` threads, each with a connection, taking jobs from the stream
/// (stalled ones first) and replaying them with this machine's game for their version.
class RedisReplayWorkers final {
public:
    RedisReplayWorkers(const RedisQueueSettings& settings, std::map<int, std::string> games,
                       int workers);
    /// Waits for the replays running to end; jobs not yet taken stay for others.
    ~RedisReplayWorkers();
    RedisReplayWorkers(const RedisReplayWorkers&) = delete;
    RedisReplayWorkers& operator=(const RedisReplayWorkers&) = delete;
    /// Replays answered so far.
    long Answered() const { return m_answered; }

private:
    void Work(int index);
    /// Keeps the jobs running here from looking abandoned.
    void Touch();

    RedisQueueSettings m_settings;
    std::map<int, std::string> m_games;
    std::string m_name;  ///< this process's consumer name stem
    std::atomic<bool> m_stopping{false};
    std::atomic<long> m_answered{0};
    std::mutex m_runningMutex;
    std::condition_variable m_stopWake;
    std::map<std::string, std::string> m_running;  ///< job id: the consumer running it
    std::thread m_toucher;
    std::vector<std::thread> m_threads;
};

}  // namespace board
