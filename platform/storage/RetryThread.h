// Writes that could not be done at once, repeated off the frame loop until they are done.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace fc {

/// A thread that repeats `attempt` after `Wake` until it succeeds: at first soon, then less
/// often (a file locked by another process, a full disk, may stay so for long). Started on the
/// first `Wake`. The owner keeps `attempt` safe to run beside its own calls.
class RetryThread final {
public:
    static constexpr std::chrono::milliseconds FIRST_DELAY{100};
    static constexpr std::chrono::milliseconds LONGEST_DELAY{2000};

    /// `attempt` runs on the thread; it returns true when nothing is left to do.
    explicit RetryThread(std::function<bool()> attempt);
    /// Stops the thread after the attempt under way, if any. Does not wait for success.
    ~RetryThread();
    RetryThread(const RetryThread&) = delete;
    RetryThread& operator=(const RetryThread&) = delete;

    /// There is something to do: try after the first delay, unless already trying.
    void Wake();

private:
    void Run();

    std::function<bool()> m_attempt;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Wakes so far, and how many of them a successful attempt had seen.
    unsigned long m_wakes = 0;
    unsigned long m_doneAt = 0;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace fc
