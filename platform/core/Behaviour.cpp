/*
 * Passes a behaviour's requests on to the engine, which owns the lists of tasks, delayed calls and
 * updates.
 */
#include "platform/core/Behaviour.h"

#include <atomic>

#include "platform/core/Engine.h"

namespace fc {

// Ids count up from 0, so the engine can index its per-type lists with them.
int NewBehaviourTypeId() {
    static std::atomic<int> next{0};
    return next++;
}

Behaviour::~Behaviour() = default;

const Time& Behaviour::GetTime() const { return GetEngine().GetTime(); }


void Behaviour::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // On an inactive object only the flag changes; ActivateBehaviour reads it later.
    if (!m_object->ActiveInHierarchy()) return;
    if (enabled)
        GetEngine().ActivateBehaviour(this);
    else
        GetEngine().DisableBehaviour(this);
}

void Behaviour::SetUpdateAsleep(bool asleep) {
    // The slot is looked up on each call because DestroyNow renumbers slots when it closes gaps.
    if (m_object && m_updateSlot >= 0)
        GetEngine().m_updateAwake[static_cast<size_t>(m_updateSlot)] = !asleep;
}

TaskHandle Behaviour::StartTask(Task task) { return GetEngine().StartTask(this, std::move(task)); }
void Behaviour::StopAllTasks() { GetEngine().StopTasksOf(this); }

void Behaviour::ScheduleInvoke(InvokeKey key, float delay, std::function<void()> fn) {
    GetEngine().ScheduleInvoke(this, key, delay, std::move(fn));
}
void Behaviour::CancelInvokeKey(const InvokeKey& key) { GetEngine().CancelInvokes(this, &key); }
void Behaviour::CancelInvoke() { GetEngine().CancelInvokes(this, nullptr); }
bool Behaviour::IsInvokingKey(const InvokeKey& key) const { return GetEngine().IsInvoking(this, key); }

}  // namespace fc
