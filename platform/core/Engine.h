// The engine: owns scenes, clocks and physics, and runs one frame at a time.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/AsyncOperation.h"
#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace fc {

class PhysicsWorld;

/// One engine per application (and per test). Engine::Step runs one logic frame in this order:
///   1. clocks advance (game time = the step x time scale, capped at 1/3 s; the host loop's
///      step is always Time::FIXED_FRAME, and so one physics step a frame at scale 1)
///   2. a pending scene load is built or activated
///   3. OnStart of behaviours that have not started (repeated until none is new)
///   4. physics: fixed 1/60 s steps of game time (none while the scale is 0), each followed
///      by OnContactBegin / OnTriggerEntered for the contacts that began in it
///   5. OnUpdate of every started, active and enabled behaviour, in creation order (but
///      those asleep, Behaviour::SetUpdateAsleep)
///   6. delayed calls that are due, in due order
///   7. stepped tasks whose wait is over
///   8. destroyed objects removed: OnDisabled, then OnDestroyed, children first
/// The host reads input between BeginFrame and RunFrame (or before Step), and draws after.
class Engine final {
public:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    /// The engine that static instance accessors search; the most recently made one alive.
    static Engine* Current();

    Time& GetTime() { return m_time; }
    const Time& GetTime() const { return m_time; }
    PhysicsWorld& Physics() { return *m_physics; }

    /// Runs one frame of `realDelta` seconds (see the class comment): BeginFrame, then RunFrame.
    void Step(float realDelta);
    /// Step 1 alone: the clocks advance and the frame count names the new frame. A host calls
    /// it before reading the frame's input, so what that input causes carries the frame's number.
    void BeginFrame(float realDelta);
    /// Steps 2 to 8 of the frame BeginFrame began.
    void RunFrame();

    // Scenes --------------------------------------------------------------------------------
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const;
    /// Starts loading a registered scene. An unknown name gives a failed, done operation and
    /// one line on stderr. Loads queue: one is built and activated after the other.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    /// Builds and activates a scene before returning (the start scene).
    bool LoadSceneNow(const std::string& name);
    /// The scene new objects go to: the one activated last.
    Scene& ActiveScene();
    /// Called with the scene's name whenever a scene becomes active.
    void SetSceneActivatedListener(std::function<void(const std::string&)> f) { m_onSceneActivated = std::move(f); }

    // Objects -------------------------------------------------------------------------------
    /// A new active object in the active scene, or under `parent`.
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    /// A fresh object tree from a template, under `parent` (or a root of the active scene).
    /// Its hooks run once the template has filled it.
    GameObject* Instantiate(const Template& tmpl, GameObject* parent = nullptr);
    /// Removes the object and its children at the end of the frame.
    void Destroy(GameObject* object);
    /// Keeps the object's root through scene loads.
    void MarkSurvivesLoads(GameObject* object);
    bool SurvivesLoads(const GameObject* object) const;

    /// The first behaviour of exactly type T on an active object of the loaded scenes, through
    /// the type index (no walk over the objects).
    template <class T>
    T* FindObjectOfType() const {
        return static_cast<T*>(FindByType(BehaviourTypeId<T>()));
    }

    // Application ---------------------------------------------------------------------------
    void SendApplicationPaused(bool paused);
    void SendApplicationQuits();
    /// Asks the host loop to end after this frame. Safe from any thread.
    void Quit() { m_quitRequested = true; }
    bool QuitRequested() const { return m_quitRequested; }

    /// Count of live behaviours (for tests and benchmarks).
    size_t BehaviourCount() const { return m_behaviours.size(); }

private:
    friend class Behaviour;
    friend class GameObject;
    friend class Scene;
    friend class TaskHandle;
    struct PendingLoad;
    struct InvokeEntry;

    Behaviour* FindByType(int typeId) const;
    GameObject* CreateObjectIn(Scene* scene, const std::string& name, GameObject* parent);
    void DispatchContact(const struct ContactEvent& e);
    void OnAttached(Behaviour* b, int typeId, bool updates);
    void ActivateTree(GameObject* o);
    void ActivateBehaviour(Behaviour* b);
    void DeactivateTree(GameObject* o);
    void DisableBehaviour(Behaviour* b);
    void DestroyNow(GameObject* o);
    void CollectTree(GameObject* o, std::vector<GameObject*>& out);
    void ApplySceneLoad();
    void StartSceneClocks();
    void RunStarts();
    void RunPhysics();
    void RunUpdates();
    void RunInvokes();
    void RunTasks();
    void FlushDestroyed();
    TaskHandle StartTask(Behaviour* owner, Task task);
    // One step of a task, and what its end or its next wait asks of the engine.
    void Resume(TaskHandle::State& task);
    void StopTasksOf(const Behaviour* owner);
    void ScheduleInvoke(Behaviour* owner, InvokeKey key, float delay, std::function<void()> fn);
    void CancelInvokes(const Behaviour* owner, const InvokeKey* key);
    bool IsInvoking(const Behaviour* owner, const InvokeKey& key) const;

    Time m_time;
    std::unique_ptr<PhysicsWorld> m_physics;
    double m_physicsBacklog = 0.0;
    std::map<std::string, SceneBuilder> m_builders;
    std::vector<std::unique_ptr<Scene>> m_scenes;  // loaded and live; back() is active
    std::unique_ptr<Scene> m_survivors;            // objects kept through loads
    std::deque<std::unique_ptr<PendingLoad>> m_loads;
    std::function<void(const std::string&)> m_onSceneActivated;

    std::vector<Behaviour*> m_behaviours;  // creation order; owned by their objects
    std::vector<Behaviour*> m_updaters;    // those that override OnUpdate, creation order
    std::vector<uint8_t> m_updateAwake;    // per updater: 0 while asleep (SetUpdateAsleep)
    std::vector<std::vector<Behaviour*>> m_byType;  // by BehaviourTypeId
    std::vector<Ref<Behaviour>> m_pendingStart;
    std::vector<std::shared_ptr<TaskHandle::State>> m_tasks;
    std::vector<std::unique_ptr<InvokeEntry>> m_invokes;
    uint64_t m_invokeSeq = 0;
    std::vector<Ref<GameObject>> m_destroyQueue;
    std::atomic<bool> m_quitRequested{false};
    Engine* m_previousCurrent = nullptr;
};

}  // namespace fc
