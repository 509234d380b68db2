/*
 * Runs jobs on worker threads, started in the order they were queued. Submit puts a task in m_jobs
 * and hands its future to the caller; a worker takes the front task and runs it outside the lock.
 * m_mutex guards the queue and the stop flag.
 */
#include "board/ReplayPool.h"

namespace board {

ReplayPool::ReplayPool(int workers, size_t queueCap) : m_queueCap(queueCap) {
    // The threads may start at once: m_threads is declared last, so the members they use already
    // exist.
    for (int i = 0; i < std::max(workers, 1); ++i) m_threads.emplace_back([this] { Work(); });
}

ReplayPool::~ReplayPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

std::optional<std::future<ReplayResult>> ReplayPool::Submit(std::function<ReplayResult()> job) {
    std::packaged_task<ReplayResult()> task(std::move(job));
    std::future<ReplayResult> done = task.get_future();
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_jobs.size() >= m_queueCap) return std::nullopt;
        m_jobs.push_back(std::move(task));
    }
    m_wake.notify_one();
    return done;
}

void ReplayPool::Work() {
    for (;;) {
        std::packaged_task<ReplayResult()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Jobs still queued at shutdown run, so that no waiting request is left hanging.
            if (m_jobs.empty()) return;
            task = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // An exception from the job goes into its future, not out of the worker.
        task();
    }
}

}  // namespace board
