/*
 * Repeats a callback on a thread created by the first Wake. Wake raises a counter, and Run works
 * while that counter differs from the count the last success had seen. One mutex guards the
 * counters and stop flag, and is released during the callback.
 */
#include "platform/storage/RetryThread.h"

#include <algorithm>
#include <utility>

namespace fc {

RetryThread::RetryThread(std::function<bool()> attempt) : m_attempt(std::move(attempt)) {}

RetryThread::~RetryThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void RetryThread::Wake() {
    {
        std::lock_guard lock(m_mutex);
        ++m_wakes;
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
}

void RetryThread::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_changed.wait(lock, [this] { return m_stop || m_wakes != m_doneAt; });
        std::chrono::milliseconds delay = FIRST_DELAY;
        while (!m_stop && m_wakes != m_doneAt) {
            // Only a stop ends this pause early; another Wake doesn't shorten it.
            if (m_changed.wait_for(lock, delay, [this] { return m_stop; })) break;
            const unsigned long seen = m_wakes;
            lock.unlock();
            const bool done = m_attempt();
            lock.lock();
            if (done) {
                // A Wake during the attempt may have brought more: then go round again.
                m_doneAt = seen;
                delay = FIRST_DELAY;
            } else {
                // Repeated failures wait 100, 200, 400, 800, 1600, then 2000 ms.
                delay = std::min(delay * 2, LONGEST_DELAY);
            }
        }
    }
}

}  // namespace fc
