/*
 * Runs posted tasks in order on one lazily started thread, with a single mutex guarding the queue,
 * the flags and the thread handle. Run takes one task at a time and executes it unlocked, so a
 * task may itself call Post. Stop lets the queue drain and joins outside the lock.
 */
#include "platform/host/WorkerThread.h"

#include <cstdio>
#include <exception>

namespace fc {

WorkerThread::WorkerThread(std::string name) : m_name(std::move(name)) {}

WorkerThread::~WorkerThread() { Stop(); }

void WorkerThread::Post(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
    // While Stop joins, the old thread still drains the queue; Stop restarts for what is left.
    if (!m_joining && !m_thread.joinable()) StartLocked();
    m_wake.notify_one();
}

// The caller must hold the mutex; the new thread blocks on it in Run until m_id is set.
void WorkerThread::StartLocked() {
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
    m_id = m_thread.get_id();
}

bool WorkerThread::IsCurrent() const {
    std::lock_guard lock(m_mutex);
    return m_id != std::thread::id() && m_id == std::this_thread::get_id();
}

std::thread::id WorkerThread::Id() const {
    std::lock_guard lock(m_mutex);
    return m_id;
}

void WorkerThread::WaitIdle() {
    std::unique_lock lock(m_mutex);
    if (m_id == std::thread::id() || m_id == std::this_thread::get_id()) return;
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void WorkerThread::Stop() {
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable() || m_joining || m_id == std::this_thread::get_id()) return;
        m_stopping = true;
        m_joining = true;
        m_wake.notify_one();
        // The handle moves to a local so the join can run unlocked, since Run needs the mutex to
        // finish.
        thread = std::move(m_thread);
    }
    thread.join();
    std::lock_guard lock(m_mutex);
    m_joining = false;
    m_id = std::thread::id();
    m_stopping = false;
    // Catches tasks posted after Run had left its loop but before m_joining was cleared.
    if (!m_queue.empty()) StartLocked();
}

void WorkerThread::Run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) break;  // stopping, and everything queued has run
        std::function<void()> task = std::move(m_queue.front());
        m_queue.pop_front();
        // Keeps WaitIdle waiting while the last task runs with the queue already empty.
        m_busy = true;
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "frostclimb: task on %s thread failed: %s\n", m_name.c_str(),
                         e.what());
        } catch (...) {
            std::fprintf(stderr, "frostclimb: task on %s thread failed\n", m_name.c_str());
        }
        lock.lock();
        m_busy = false;
        if (m_queue.empty()) m_idle.notify_all();
    }
    m_idle.notify_all();
}

}  // namespace fc
