// Behaviours: the units of game logic attached to objects, called by the engine at fixed moments.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Task.h"

namespace fc {

class BoxCollider;
class Engine;
class GameObject;
struct Collision;
struct Time;

/// A small number per behaviour class, handed out on first use, so that typed lookups compare
/// integers instead of casting (dynamic_cast compares type names).
int NewBehaviourTypeId();
template <class T>
int BehaviourTypeId() {
    static const int id = NewBehaviourTypeId();
    return id;
}

/// Identifies a delayed call by the method it runs.
struct InvokeKey {
    const std::type_info* type = nullptr;
    std::array<char, 16> bytes{};
    bool operator==(const InvokeKey& o) const { return type == o.type && bytes == o.bytes; }
};

/// Base of every component. The hooks have empty defaults; the engine calls them in this order
/// over an object's life (see Engine.h for where each falls within a frame):
///   OnCreated          once, when the object is first active in the hierarchy
///   OnEnabled          each time it becomes active and enabled
///   OnStart            once, before the behaviour's first OnUpdate
///   OnUpdate           every frame while active and enabled
///   OnContactBegin     a solid contact of a collider of this object began (after the step)
///   OnTriggerEntered   a trigger contact involving a collider of this object began
///   OnDisabled         each time it stops being active and enabled
///   OnDestroyed        once, when the object is removed (only if OnCreated ran)
///   OnApplicationPaused(bool), OnApplicationQuits   application notifications
/// Hooks may activate, deactivate, create and destroy objects; the engine applies that safely.
class Behaviour : public Tracked {
public:
    Behaviour() = default;
    ~Behaviour() override;

    GameObject& Object() const { return *m_object; }
    /// False only while a behaviour is being made, before it is attached to an object.
    bool IsAttached() const { return m_object != nullptr; }
    Engine& GetEngine() const;  // inline, with GameObject
    const Time& GetTime() const;

    /// The behaviour's own switch. Disabling calls OnDisabled but, unlike deactivating the
    /// object, does not stop its stepped tasks.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;  // inline, with GameObject

    /// This behaviour is a T (or derived from one). A final T is one compare; otherwise the
    /// answer for the behaviour's class is cast once and remembered.
    template <class T>
    bool IsA() const;

    /// Starts a stepped task on this behaviour; its first step runs before this returns.
    /// Refused (empty handle, one line on stderr) when the object is not active.
    TaskHandle StartTask(Task task);
    /// Stops every stepped task of this behaviour.
    void StopAllTasks();

    /// Runs `method` after `delay` seconds of game time (a delayed call). Dropped if this
    /// behaviour is destroyed first; runs whether or not the object is active then.
    template <class T>
    void Invoke(void (T::*method)(), float delay) {
        ScheduleInvoke(KeyOf(method), delay, [this, method] { (static_cast<T*>(this)->*method)(); });
    }
    template <class T>
    void CancelInvoke(void (T::*method)()) {
        CancelInvokeKey(KeyOf(method));
    }
    /// Cancels every delayed call of this behaviour.
    void CancelInvoke();
    template <class T>
    bool IsInvoking(void (T::*method)()) const {
        return IsInvokingKey(KeyOf(method));
    }

protected:
    /// Takes this behaviour out of the per-frame walk (true) or puts it back (false), at its
    /// place in the update order: for a behaviour whose OnUpdate has nothing to do for a while
    /// (an effect that has played out), which the walk then passes without touching it. Only
    /// the walk is affected: hooks, tasks and delayed calls go on as before.
    void SetUpdateAsleep(bool asleep);

public:
    virtual void OnCreated() {}
    virtual void OnEnabled() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnContactBegin(const Collision& /*collision*/) {}
    virtual void OnTriggerEntered(BoxCollider& /*other*/) {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}
    virtual void OnApplicationPaused(bool /*paused*/) {}
    virtual void OnApplicationQuits() {}

private:
    friend class Engine;
    friend class GameObject;

    template <class T>
    static InvokeKey KeyOf(void (T::*method)()) {
        static_assert(sizeof(method) <= 16);
        InvokeKey k;
        k.type = &typeid(T);
        std::memcpy(k.bytes.data(), &method, sizeof(method));
        return k;
    }
    void ScheduleInvoke(InvokeKey key, float delay, std::function<void()> fn);
    void CancelInvokeKey(const InvokeKey& key);
    bool IsInvokingKey(const InvokeKey& key) const;

    GameObject* m_object = nullptr;
    int m_typeId = -1;  // of the class it was added as (GameObject::AddComponent)
    int m_updateSlot = -1;  // index in the engine's per-frame walk, -1 when not in it
    bool m_enabled = true;
    bool m_created = false;
    bool m_started = false;
    bool m_enabledNotified = false;  // OnEnabled delivered and not yet balanced by OnDisabled
};

template <class T>
bool Behaviour::IsA() const {
    if constexpr (std::is_same_v<T, Behaviour>) {
        return true;
    } else if constexpr (std::is_final_v<T>) {
        return m_typeId == BehaviourTypeId<T>();
    } else {
        // Per queried class: for each behaviour class id, 0 not asked yet, 1 yes, 2 no.
        thread_local std::vector<uint8_t> answers;
        if (m_typeId < 0) return dynamic_cast<const T*>(this) != nullptr;
        const auto i = static_cast<size_t>(m_typeId);
        if (i >= answers.size()) answers.resize(i + 1, 0);
        if (answers[i] == 0) answers[i] = dynamic_cast<const T*>(this) ? 1 : 2;
        return answers[i] == 1;
    }
}

}  // namespace fc

// IsActiveAndEnabled and the component lookups need both classes complete.
#include "platform/core/GameObject.h"
