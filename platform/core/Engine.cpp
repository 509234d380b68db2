/*
 * Runs the game frame by frame: the clock advances, a pending scene load is applied, then come
 * starts, physics steps with their contact hooks, updates, delayed calls and stepped tasks, and
 * last the removal of objects queued for destruction. Scenes own root objects and objects own
 * their components and children, while the engine's behaviour lists hold plain pointers that
 * DestroyNow takes out before the objects are freed. Hooks may change what is being walked, so
 * many walks go by index, by a swapped-out batch or by Ref handles checked again after a hook
 * returns.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_set>

#include "platform/core/TaskState.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace fc {
namespace {
Engine* s_current = nullptr;
constexpr double TIME_EPSILON = 1e-6;
}  // namespace

// The scene stays null until its builder has run; ApplySceneLoad tells the two stages of a load
// apart by that.
struct Engine::PendingLoad {
    std::shared_ptr<AsyncOperation> op;
    std::unique_ptr<Scene> scene;
};

// The Ref goes null when the behaviour dies and decides whether fn may run; ownerRaw is only
// compared, never dereferenced.
struct Engine::InvokeEntry {
    Ref<Behaviour> owner;
    const Behaviour* ownerRaw = nullptr;
    InvokeKey key;
    double dueAt = 0.0;
    uint64_t seq = 0;
    std::function<void()> fn;
    bool cancelled = false;
};

Engine::Engine()
    : m_physics(std::make_unique<PhysicsWorld>()),
      m_survivors(std::make_unique<Scene>("SurvivesLoads", this)),
      m_previousCurrent(s_current) {
    m_survivors->SetLive(true);
    s_current = this;
}

Engine::~Engine() {
    // Objects go before the physics world they may have bodies in; no hooks run here.
    for (auto& t : m_tasks) t->DestroyFrame();
    m_tasks.clear();
    m_invokes.clear();
    m_loads.clear();
    m_scenes.clear();
    m_survivors.reset();
    m_physics.reset();
    // Engines destroyed in the reverse order of their creation each hand the current place back to
    // the one before.
    if (s_current == this) s_current = m_previousCurrent;
}

Engine* Engine::Current() { return s_current; }

// Frame ----------------------------------------------------------------------------------

void Engine::Step(float realDelta) {
    BeginFrame(realDelta);
    RunFrame();
}

void Engine::BeginFrame(float realDelta) { m_time.Advance(realDelta); }

// The clock must have been advanced by BeginFrame first, since delayed calls and waits compare
// against it. Destruction comes last, so an object queued by a hook earlier in the frame stays
// valid for the phases in between.
void Engine::RunFrame() {
    ApplySceneLoad();
    RunStarts();
    RunPhysics();
    RunUpdates();
    RunInvokes();
    RunTasks();
    FlushDestroyed();
}

void Engine::RunStarts() {
    // Behaviours made by an OnStart start in the same pass. One not active and enabled now is
    // dropped here: becoming so queues it again (ActivateBehaviour).
    while (!m_pendingStart.empty()) {
        std::vector<Ref<Behaviour>> batch;
        // OnStart may queue more behaviours, which would upset a walk over m_pendingStart itself;
        // they land in the emptied list and form the next batch.
        batch.swap(m_pendingStart);
        for (auto& ref : batch) {
            Behaviour* b = ref.Get();
            if (!b || b->m_started || !b->IsActiveAndEnabled()) continue;
            b->m_started = true;
            b->OnStart();
        }
    }
}

// A scene starts from the same physics and clocks however long the run has gone on, so that
// a play replays alone exactly as it went as the third of a run: a fresh Box2D world (its
// broad phase orders contacts by history), no physics backlog.
void Engine::StartSceneClocks() {
    // A world that still holds something, such as bodies of surviving objects, cannot be replaced
    // and is kept. A fresh world starts with its own gravity, so the current one is carried over.
    if (m_physics->Empty()) {
        const Vec2 gravity = m_physics->Gravity();
        m_physics = std::make_unique<PhysicsWorld>();
        m_physics->SetGravity(gravity);
    }
    m_physicsBacklog = 0.0;
}

// Turns a varying frame time into whole fixed steps and keeps the rest for later frames. If the
// step were 0.02, a backlog of 0.05 would run two steps and leave 0.01. The small tolerance lets a
// backlog that rounding left just short of a step still count as one, which can end slightly below
// zero, hence the final clamp. With no game time passing, nothing steps.
void Engine::RunPhysics() {
    if (m_time.deltaTime <= 0.0f) return;
    m_physicsBacklog += m_time.deltaTime;
    constexpr double step = PhysicsWorld::STEP;
    while (m_physicsBacklog >= step - TIME_EPSILON) {
        m_physicsBacklog -= step;
        for (const ContactEvent& e : m_physics->Step()) DispatchContact(e);
    }
    if (m_physicsBacklog < 0.0) m_physicsBacklog = 0.0;
}

namespace {
// The behaviours that hear about a collider's contacts: those of its object and, when the
// body belongs to a parent, those of the body's object too. Held by Ref, since a hook may
// remove any of them; most objects carry a few, which need no allocation.
template <class F>
void ForReceivers(BoxCollider* c, F&& f) {
    GameObject* own = &c->Object();
    RigidBody* rb = c->AttachedBody();
    GameObject* bodyObject = rb && &rb->Object() != own ? &rb->Object() : nullptr;
    // Sizes the storage before filling it: 3 components on the collider's object and 4 on the
    // body's make 7 and fit the array, while 9 in all go to the vector. All receivers are gathered
    // before the first call, so a component added by a hook does not hear of this contact.
    const size_t count =
        own->Components().size() + (bodyObject ? bodyObject->Components().size() : 0);
    std::array<Ref<Behaviour>, 8> few;
    std::vector<Ref<Behaviour>> many;
    Ref<Behaviour>* receivers = few.data();
    if (count > few.size()) {
        many.resize(count);
        receivers = many.data();
    }
    size_t n = 0;
    for (auto& b : own->Components()) receivers[n++] = b.get();
    if (bodyObject)
        for (auto& b : bodyObject->Components()) receivers[n++] = b.get();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = receivers[i].Get();
        if (b && b->IsActiveAndEnabled()) f(*b);
    }
}
}  // namespace

// Tells a's side first, then b's. The hooks of one side may destroy either collider, so both are
// held by Ref and checked again before each call that hands one over and before the second side
// starts.
void Engine::DispatchContact(const ContactEvent& e) {
    BoxCollider* a = e.a.Get();
    BoxCollider* b = e.b.Get();
    if (!a || !b) return;
    if (e.trigger) {
        Ref<BoxCollider> ra(a), rb(b);
        ForReceivers(a, [&](Behaviour& h) {
            if (rb) h.OnTriggerEntered(*rb.Get());
        });
        if (!ra || !rb) return;
        ForReceivers(b, [&](Behaviour& h) {
            if (ra) h.OnTriggerEntered(*ra.Get());
        });
        return;
    }
    auto side = [&](BoxCollider* self, BoxCollider* other, Vec2 normal) {
        Collision c;
        c.collider = other;
        c.ownCollider = self;
        c.gameObject = &other->Object();
        c.tag = other->Object().Tag();
        c.contacts.reserve(static_cast<size_t>(std::max(e.pointCount, 1)));
        // A contact without points still gets one entry, with a default position, so hooks can
        // read the first contact without checking for an empty list.
        if (e.pointCount == 0) c.contacts.push_back({{}, normal});
        for (int i = 0; i < e.pointCount; ++i)
            c.contacts.push_back({e.points[static_cast<size_t>(i)], normal});
        Ref<BoxCollider> ro(other);
        ForReceivers(self, [&](Behaviour& h) {
            if (ro) h.OnContactBegin(c);
        });
    };
    // Box2D's normal points from a to b: towards b's body it is n, towards a's it is -n.
    Ref<BoxCollider> ra(a), rb(b);
    side(a, b, e.normal * -1.0f);
    if (ra && rb) side(b, a, e.normal);
}

void Engine::RunUpdates() {
    // Index loop: behaviours added during the loop are not started and so are skipped.
    // Sleepers are passed by their flag alone, without touching them.
    for (size_t i = 0; i < m_updaters.size(); ++i) {
        if (!m_updateAwake[i]) continue;
        Behaviour* b = m_updaters[i];
        if (b->m_started && b->IsActiveAndEnabled()) b->OnUpdate();
    }
}

void Engine::RunInvokes() {
    const double now = m_time.time + TIME_EPSILON;
    // These pointers stay valid while the calls run, because each entry is its own heap object and
    // the erase waits until after the loop. A call scheduled by one of these calls is not in this
    // list, so even with zero delay it waits for the next pass.
    std::vector<InvokeEntry*> due;
    for (auto& e : m_invokes)
        if (!e->cancelled && e->dueAt <= now) due.push_back(e.get());
    std::sort(due.begin(), due.end(), [](const InvokeEntry* x, const InvokeEntry* y) {
        // Calls due at the same time run in the order they were scheduled, which keeps a replay
        // the same.
        return x->dueAt != y->dueAt ? x->dueAt < y->dueAt : x->seq < y->seq;
    });
    for (InvokeEntry* e : due) {
        if (e->cancelled) continue;
        e->cancelled = true;  // one shot; also guards against re-entry
        if (e->owner) e->fn();
    }
    m_invokes.erase(std::remove_if(m_invokes.begin(), m_invokes.end(),
                                   [](const auto& e) { return e->cancelled || !e->owner; }),
                    m_invokes.end());
}

void Engine::RunTasks() {
    const int64_t frame = m_time.frameCount;
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        // A resumed task may start others and make m_tasks grow, so the state is held by its own
        // shared pointer instead of a reference into the vector. The loop does reach tasks added
        // this way, but their lastStepFrame already equals this frame.
        std::shared_ptr<TaskHandle::State> t = m_tasks[i];
        if (!t->handle || t->stopped) continue;
        if (!t->owner) {
            t->Stop();
            continue;
        }
        if (t->lastStepFrame == frame) continue;  // started this frame: first step already ran
        TaskWait& w = t->handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case TaskWait::Kind::NextFrame:
                ready = true;
                break;
            case TaskWait::Kind::Seconds:
                ready = m_time.time + TIME_EPSILON >= w.resumeAt;
                break;
            case TaskWait::Kind::Until:
                ready = !w.condition || w.condition();
                break;
        }
        // The condition of an Until wait is game code and may have stopped this very task, so its
        // state is checked again before resuming.
        if (!ready || t->stopped || !t->handle) continue;
        t->lastStepFrame = frame;
        Resume(*t);
    }
    m_tasks.erase(
        std::remove_if(m_tasks.begin(), m_tasks.end(), [](const auto& t) { return !t->handle; }),
        m_tasks.end());
}

TaskHandle Engine::StartTask(Behaviour* owner, Task task) {
    if (!owner->Object().ActiveInHierarchy()) {
        std::fprintf(stderr, "engine: a stepped task cannot start on inactive object '%s'\n",
                     owner->Object().Name().c_str());
        return {};
    }
    auto state = std::make_shared<TaskHandle::State>();
    // The coroutine frame now belongs to the state, and DestroyFrame is what ends it.
    state->handle = task.Release();
    if (!state->handle) return {};
    state->owner = owner;
    state->ownerRaw = owner;
    state->lastStepFrame = m_time.frameCount;
    // Listed before its first step, so that a StopAllTasks call made within that step finds it.
    m_tasks.push_back(state);
    Resume(*state);
    return TaskHandle(state);
}

// Runs one step of the coroutine up to its next wait or its end. A coroutine cannot be destroyed
// while it is running, so a stop requested from inside the step takes effect here, once it has
// returned. For a wait in seconds resumeAt holds a duration until this point: a wait of 2 asked
// for at time 10 becomes 12.
void Engine::Resume(TaskHandle::State& task) {
    task.running = true;
    task.handle.resume();
    task.running = false;
    if (task.stopped || task.handle.done()) {
        task.DestroyFrame();
    } else if (task.handle.promise().wait.kind == TaskWait::Kind::Seconds) {
        // A wait in seconds counts from the step that asked for it.
        task.handle.promise().wait.resumeAt += m_time.time;
    }
}

void Engine::StopTasksOf(const Behaviour* owner) {
    for (auto& t : m_tasks)
        if (t->ownerRaw == owner) t->Stop();
}

void Engine::ScheduleInvoke(Behaviour* owner, InvokeKey key, float delay,
                            std::function<void()> fn) {
    auto e = std::make_unique<InvokeEntry>();
    e->owner = owner;
    e->ownerRaw = owner;
    e->key = key;
    // A negative delay counts as zero. Such a call made from OnUpdate still runs in the same
    // frame, because delayed calls come after updates.
    e->dueAt = m_time.time + std::max(delay, 0.0f);
    e->seq = m_invokeSeq++;
    e->fn = std::move(fn);
    m_invokes.push_back(std::move(e));
}

// Without a key every call of the owner is cancelled. Entries are only marked, never erased here,
// since this can be called from a delayed call while RunInvokes holds pointers to them.
void Engine::CancelInvokes(const Behaviour* owner, const InvokeKey* key) {
    for (auto& e : m_invokes)
        if (e->ownerRaw == owner && (!key || e->key == *key)) e->cancelled = true;
}

// The entry being run is already marked cancelled, so a method that asks about itself gets false
// unless it is scheduled again.
bool Engine::IsInvoking(const Behaviour* owner, const InvokeKey& key) const {
    return std::any_of(m_invokes.begin(), m_invokes.end(), [&](const auto& e) {
        return !e->cancelled && e->ownerRaw == owner && e->key == key && e->owner;
    });
}

// Activation --------------------------------------------------------------------------------

void Engine::OnAttached(Behaviour* b, int typeId, bool updates) {
    m_behaviours.push_back(b);
    if (updates) {
        // The slot is the index shared by m_updaters and m_updateAwake, which must always grow and
        // shrink together. Order of attachment is the update order.
        b->m_updateSlot = static_cast<int>(m_updaters.size());
        m_updaters.push_back(b);
        m_updateAwake.push_back(1);
    }
    const auto slot = static_cast<size_t>(typeId);
    if (slot >= m_byType.size()) m_byType.resize(slot + 1);
    m_byType[slot].push_back(b);
    if (b->m_object->ActiveInHierarchy()) ActivateBehaviour(b);
}

// Delivers whichever hooks are still owed, so it may be called again for the same behaviour.
// OnCreated runs even when the behaviour is disabled. Each hook may destroy the behaviour or
// deactivate its object, hence the checks after it. Being queued twice for OnStart does no harm,
// as RunStarts looks at m_started.
void Engine::ActivateBehaviour(Behaviour* b) {
    Ref<Behaviour> ref(b);
    if (!b->m_created) {
        b->m_created = true;
        b->OnCreated();
        if (!ref) return;
    }
    if (b->m_enabled && !b->m_enabledNotified && b->m_object->ActiveInHierarchy()) {
        b->m_enabledNotified = true;
        b->OnEnabled();
        if (!ref) return;
    }
    if (!b->m_started) m_pendingStart.push_back(ref);
}

// The flag pairs the hooks: no OnDisabled without an earlier OnEnabled, and it is cleared first so
// that a nested call cannot deliver it twice.
void Engine::DisableBehaviour(Behaviour* b) {
    if (!b->m_enabledNotified) return;
    b->m_enabledNotified = false;
    b->OnDisabled();
}

void Engine::ActivateTree(GameObject* o) {
    // Parents before children. A hook that deactivates the object ends the walk: the nested
    // SetActive already did what its change needs.
    Ref<GameObject> ref(o);
    // Goes by index because a hook may add components. One added that way was already activated by
    // OnAttached, and its flags keep this walk from repeating its hooks.
    for (size_t i = 0; i < o->m_components.size(); ++i) {
        if (!ref || !o->ActiveInHierarchy()) return;
        ActivateBehaviour(o->m_components[i].get());
    }
    for (size_t i = 0; i < o->m_children.size(); ++i) {
        if (!ref || !o->ActiveInHierarchy()) return;
        GameObject* c = o->m_children[i].get();
        if (c->m_activeSelf) ActivateTree(c);
    }
}

void Engine::DeactivateTree(GameObject* o) {
    // Children before parents; each behaviour's tasks stop with it.
    Ref<GameObject> ref(o);
    for (size_t i = 0; i < o->m_children.size(); ++i) {
        // Expects the object to be inactive already; if a hook makes it active again, the rest of
        // the walk no longer applies.
        if (!ref || o->ActiveInHierarchy()) return;
        GameObject* c = o->m_children[i].get();
        if (c->m_activeSelf) DeactivateTree(c);
    }
    for (size_t i = 0; i < o->m_components.size(); ++i) {
        if (!ref || o->ActiveInHierarchy()) return;
        Behaviour* b = o->m_components[i].get();
        StopTasksOf(b);
        DisableBehaviour(b);
    }
}

// Objects --------------------------------------------------------------------------------

Scene& Engine::ActiveScene() {
    // With no scene loaded yet, an empty live one is made on demand, so objects can be created
    // before any load.
    if (m_scenes.empty()) {
        auto s = std::make_unique<Scene>("Untitled", this);
        s->SetLive(true);
        m_scenes.push_back(std::move(s));
    }
    return *m_scenes.back();
}

GameObject* Engine::CreateObjectIn(Scene* scene, const std::string& name, GameObject* parent) {
    // A child always lives in its parent's scene, whatever scene was passed.
    if (parent) scene = parent->m_scene;
    std::unique_ptr<GameObject> o(new GameObject(name, scene));
    GameObject* raw = o.get();
    raw->m_parent = parent;
    (parent ? parent->m_children : scene->m_roots).push_back(std::move(o));
    raw->RefreshActive();
    return raw;  // no behaviours yet, so nothing to activate
}

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) {
    return CreateObjectIn(parent ? parent->m_scene : &ActiveScene(), name, parent);
}

GameObject* Engine::Instantiate(const Template& tmpl, GameObject* parent) {
    GameObject* o = CreateObject("New Object", parent);
    // While this flag is set the object is kept inactive, so components the template adds are
    // attached without hooks. They run from ActivateTree once the whole object is built, and
    // OnCreated can then find its sibling components and children.
    o->m_building = true;
    o->RefreshActive();
    if (tmpl) tmpl(*o);
    o->m_building = false;
    o->RefreshActive();
    if (o->ActiveInHierarchy()) ActivateTree(o);
    return o;
}

void Engine::Destroy(GameObject* object) {
    // A second request is ignored. The object stays alive and goes on receiving hooks until
    // FlushDestroyed.
    if (!object || object->m_destroyPending) return;
    object->m_destroyPending = true;
    m_destroyQueue.emplace_back(object);
}

void Engine::MarkSurvivesLoads(GameObject* object) {
    if (!object) return;
    // Only roots belong directly to a scene, so marking a child moves its whole tree.
    GameObject* root = object;
    while (root->m_parent) root = root->m_parent;
    if (root->m_scene == m_survivors.get()) return;
    auto& from = root->m_scene->m_roots;
    auto it =
        std::find_if(from.begin(), from.end(), [root](const auto& u) { return u.get() == root; });
    if (it == from.end()) return;
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.erase(it);
    // Read before the move: a root taken from a scene that is not live yet becomes active only by
    // entering the survivors' live scene, and its hooks are then due. One that was active already
    // must not be activated again.
    const bool was = root->ActiveInHierarchy();
    m_survivors->m_roots.push_back(std::move(owned));
    root->SetSceneRecursive(m_survivors.get());
    root->RefreshActive();
    if (!was && root->ActiveInHierarchy()) ActivateTree(root);
}

bool Engine::SurvivesLoads(const GameObject* object) const {
    return object && object->m_scene == m_survivors.get();
}

Behaviour* Engine::FindByType(int typeId) const {
    const auto slot = static_cast<size_t>(typeId);
    if (slot >= m_byType.size()) return nullptr;
    // The lists keep order of attachment, so the earliest match wins; a disabled behaviour on an
    // active object counts too.
    for (Behaviour* b : m_byType[slot])
        if (b->m_object->ActiveInHierarchy()) return b;
    return nullptr;
}

void Engine::CollectTree(GameObject* o, std::vector<GameObject*>& out) {
    for (auto& c : o->m_children) CollectTree(c.get(), out);
    out.push_back(o);
}

// Works in stages: deactivate the tree so OnDisabled runs, stop tasks and delayed calls and run
// OnDestroyed for children before parents, take the behaviours out of the engine's lists, and only
// then free the objects. The pending flag makes a Destroy call from one of these hooks do nothing.
void Engine::DestroyNow(GameObject* o) {
    Ref<GameObject> ref(o);
    o->m_destroyPending = true;
    if (o->ActiveInHierarchy()) {
        o->m_activeSelf = false;
        o->RefreshActive();
        DeactivateTree(o);
        if (!ref) return;
    }
    std::vector<GameObject*> tree;
    CollectTree(o, tree);  // children first
    std::unordered_set<const Behaviour*> dead;
    for (GameObject* g : tree) {
        for (auto& b : g->m_components) {
            dead.insert(b.get());
            StopTasksOf(b.get());
            CancelInvokes(b.get(), nullptr);
            if (b->m_created) b->OnDestroyed();
        }
    }
    if (!ref) return;
    auto gone = [&](const Behaviour* b) { return dead.count(b) > 0; };
    m_behaviours.erase(std::remove_if(m_behaviours.begin(), m_behaviours.end(), gone),
                       m_behaviours.end());
    // Closes the gaps in place and keeps the update order. With A, B, C in slots 0, 1, 2 and B
    // gone, C moves to slot 1 together with its awake flag, and its m_updateSlot must follow or
    // SetUpdateAsleep would change another behaviour's flag.
    size_t kept = 0;
    for (size_t i = 0; i < m_updaters.size(); ++i) {
        if (gone(m_updaters[i])) continue;
        m_updaters[kept] = m_updaters[i];
        m_updateAwake[kept] = m_updateAwake[i];
        m_updaters[kept]->m_updateSlot = static_cast<int>(kept);
        ++kept;
    }
    m_updaters.resize(kept);
    m_updateAwake.resize(kept);
    for (auto& list : m_byType)
        list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());

    auto& owner = o->m_parent ? o->m_parent->m_children : o->m_scene->m_roots;
    auto it = std::find_if(owner.begin(), owner.end(), [o](const auto& u) { return u.get() == o; });
    if (it != owner.end()) {
        // Moved out first, so the owner's list is already in order when the object's destructors
        // run at the end of this block.
        std::unique_ptr<GameObject> doomed = std::move(*it);
        owner.erase(it);
    }
}

void Engine::FlushDestroyed() {
    // Destroy hooks may destroy more; go on until nothing new is queued.
    while (!m_destroyQueue.empty()) {
        std::vector<Ref<GameObject>> batch;
        batch.swap(m_destroyQueue);
        // An object that went with its parent earlier in the batch gives null here and is passed
        // over.
        for (auto& r : batch)
            if (GameObject* o = r.Get()) DestroyNow(o);
    }
}

// Scenes -----------------------------------------------------------------------------------

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    m_builders[name] = std::move(builder);
}
bool Engine::HasScene(const std::string& name) const { return m_builders.count(name) > 0; }

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = name;
    if (!HasScene(name)) {
        std::fprintf(stderr, "engine: no scene named '%s'\n", name.c_str());
        op->failed = true;
        op->isDone = true;
        return op;
    }
    auto load = std::make_unique<PendingLoad>();
    load->op = op;
    m_loads.push_back(std::move(load));
    return op;
}

bool Engine::LoadSceneNow(const std::string& name) {
    auto op = LoadSceneAsync(name);
    if (op->failed) return false;
    while (!op->isDone) ApplySceneLoad();
    RunStarts();
    return true;
}

void Engine::ApplySceneLoad() {
    if (m_loads.empty()) return;
    // Loads are served strictly in the order requested; one that waits for permission to activate
    // holds back those behind it.
    PendingLoad& load = *m_loads.front();
    if (!load.scene) {
        load.scene = std::make_unique<Scene>(load.op->sceneName, this);
        m_builders[load.op->sceneName](*load.scene);
        load.op->progress = 0.9f;
    }
    // With activation allowed from the start, which is the default, building and activating both
    // happen in this one call.
    if (!load.op->allowSceneActivation) return;

    // Taken off the queue before any hook runs, since hooks may request further loads. The
    // reference above must not be used after the pop.
    std::unique_ptr<PendingLoad> owned = std::move(m_loads.front());
    m_loads.pop_front();
    // Everything loaded goes, but what was marked to survive.
    for (auto& scene : m_scenes) {
        while (!scene->m_roots.empty()) DestroyNow(scene->m_roots.back().get());
    }
    m_scenes.clear();
    // Has to follow the removal of the old scenes, because the physics world is replaced only when
    // it is empty.
    StartSceneClocks();
    Scene* scene = owned->scene.get();
    m_scenes.push_back(std::move(owned->scene));
    // Until now the scene was not live, so its objects were built without hooks. The walk below
    // goes by index because hooks may add roots.
    scene->SetLive(true);
    for (size_t i = 0; i < scene->m_roots.size(); ++i) {
        GameObject* r = scene->m_roots[i].get();
        if (r->m_activeSelf) ActivateTree(r);
    }
    owned->op->progress = 1.0f;
    // Set after the activation hooks, so a task waiting on the operation goes on only when the
    // scene is active, possibly in this same frame, as tasks run later.
    owned->op->isDone = true;
    if (m_onSceneActivated) m_onSceneActivated(scene->Name());
}

// Application --------------------------------------------------------------------------------

void Engine::SendApplicationPaused(bool paused) {
    // Works on a copy of Refs, as a hook may create or destroy behaviours and change m_behaviours.
    std::vector<Ref<Behaviour>> all(m_behaviours.begin(), m_behaviours.end());
    for (auto& r : all)
        if (Behaviour* b = r.Get(); b && b->IsActiveAndEnabled()) b->OnApplicationPaused(paused);
}

// Unlike the pause notification, this also reaches inactive and disabled behaviours, provided
// OnCreated has run for them.
void Engine::SendApplicationQuits() {
    std::vector<Ref<Behaviour>> all(m_behaviours.begin(), m_behaviours.end());
    for (auto& r : all)
        if (Behaviour* b = r.Get(); b && b->m_created) b->OnApplicationQuits();
}

}  // namespace fc
