// A fixed number of workers that run replays, with a bounded queue in front of them: a full
// queue refuses at once, so that a flood of submissions waits nowhere else.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "board/Replay.h"

namespace board {

class ReplayPool final {
public:
    /// `workers` >= 1 threads; at most `queueCap` jobs wait beside the running ones.
    ReplayPool(int workers, size_t queueCap);
    ~ReplayPool();
    ReplayPool(const ReplayPool&) = delete;
    ReplayPool& operator=(const ReplayPool&) = delete;

    /// The job's future, or nothing when the queue is full.
    std::optional<std::future<ReplayResult>> Submit(std::function<ReplayResult()> job);

private:
    void Work();

    size_t m_queueCap;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<ReplayResult()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace board
