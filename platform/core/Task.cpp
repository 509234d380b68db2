/*
 * Manages ownership of coroutine frames and builds the waits that co_await stores in the promise.
 * TaskHandle holds its state weakly, so its calls do nothing once that is gone.
 */
#include "platform/core/Task.h"

#include "platform/core/TaskState.h"

namespace fc {

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        if (m_handle) m_handle.destroy();
        m_handle = o.m_handle;
        o.m_handle = {};
    }
    return *this;
}

Task::~Task() {
    if (m_handle) m_handle.destroy();
}

detail::WaitAwaiter WaitForSeconds(float seconds) {
    detail::WaitAwaiter a;
    a.wait.kind = TaskWait::Kind::Seconds;
    a.wait.resumeAt = seconds;  // relative here; the engine makes it absolute at suspension
    return a;
}

detail::WaitAwaiter NextFrame() { return {}; }

detail::WaitAwaiter Until(std::function<bool()> condition) {
    detail::WaitAwaiter a;
    a.wait.kind = TaskWait::Kind::Until;
    a.wait.condition = std::move(condition);
    return a;
}

bool TaskHandle::IsRunning() const {
    auto s = m_state.lock();
    // A task stopped during its own step keeps its handle for now, so the flag is tested too.
    return s && s->handle && !s->stopped;
}

void TaskHandle::Stop() {
    if (auto s = m_state.lock()) s->Stop();
}

}  // namespace fc
