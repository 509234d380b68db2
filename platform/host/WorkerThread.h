// A thread of its own with a task queue: the host's user-interface thread, the analytics SDK's
// worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace fc {

/// Runs posted tasks one after the other, in posting order, on one thread. The thread starts
/// with the first post and runs until `Stop` (or destruction). Thread-safe.
class WorkerThread final {
public:
    /// `name` appears in the message printed when a task throws.
    explicit WorkerThread(std::string name);
    /// Stops the thread as `Stop` does.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /// Queues `task`; starts the thread if it is not running. A task that throws is reported on
    /// stderr and the thread goes on with the next one.
    void Post(std::function<void()> task);
    /// True when called from this worker's own thread.
    bool IsCurrent() const;
    /// The worker's thread id; a default id while no thread runs.
    std::thread::id Id() const;
    /// Blocks until every task posted so far has run (including tasks they posted). Returns at
    /// once when called from the worker itself, which would otherwise wait for itself.
    void WaitIdle();
    /// Runs what is queued, then joins the thread. A later `Post` starts a new thread.
    /// Must not be called from the worker itself (it would join itself): then it does nothing.
    void Stop();

private:
    void Run();
    void StartLocked();

    const std::string m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_joining = false;
    std::thread m_thread;
    std::thread::id m_id;
};

}  // namespace fc
