/*
 * Drives an Engine by hand, one frame per Step call, and checks what reaches the behaviours and in
 * which order. Probes append their hooks to a log shared by the whole test, so a test acts, steps,
 * and compares that log with the expected sequence; many clear it first to look at a single frame.
 * Task tests use a second behaviour that notes how far its coroutine has got. Because time
 * advances only through Step, waits are counted in frames and do not depend on the machine's
 * speed. The last two tests need no engine and check the random numbers and the clock directly.
 */
#include "platform/core/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Random.h"

namespace fc {
namespace {

// Records every hook it receives into a shared log, as "name:hook".
class Probe final : public Behaviour {
public:
    Probe(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void OnCreated() override { Add("created"); }
    void OnEnabled() override { Add("enabled"); }
    void OnStart() override { Add("start"); }
    // The hook is logged before the callback runs, so whatever the callback triggers appears after
    // this probe's own "update".
    void OnUpdate() override {
        if (logUpdates) Add("update");
        if (onUpdate) onUpdate();
    }
    void OnDisabled() override { Add("disabled"); }
    void OnDestroyed() override { Add("destroyed"); }
    void OnApplicationPaused(bool p) override { Add(p ? "paused" : "resumed"); }
    void OnApplicationQuits() override { Add("quits"); }

    // Makes the base's sleep switch reachable from a test or from another probe's callback.
    void Sleep(bool asleep) { SetUpdateAsleep(asleep); }

    bool logUpdates = true;
    std::function<void()> onUpdate;

private:
    void Add(const char* hook) { m_log->push_back(m_name + ":" + hook); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

// One sixtieth of a second of game time, so 30 steps make the 0.5 s wait used below.
constexpr float FRAME = Time::FIXED_FRAME;

// GoogleTest builds a new fixture for each test, so objects, scenes and log entries do not carry
// over. Static members do, and a test that counts with one has to reset it.
class EngineTest : public ::testing::Test {
protected:
    Engine engine;
    std::vector<std::string> log;
};

// The root gets both created and enabled before the child gets either. The starts then form a pass
// of their own: the child has started before the root's first update, so an update may rely on the
// other object having started.
TEST_F(EngineTest, SceneLoadRunsHooksParentsFirstThenStartBeforeUpdate) {
    engine.RegisterScene("A", [this](Scene& s) {
        GameObject* root = s.CreateObject("root");
        root->AddComponent<Probe>(&log, "root");
        GameObject* child = s.CreateObject("child", root);
        child->AddComponent<Probe>(&log, "child");
    });
    ASSERT_TRUE(engine.LoadSceneNow("A"));
    engine.Step(FRAME);
    const std::vector<std::string> expected = {"root:created", "root:enabled", "child:created", "child:enabled",
                                               "root:start",   "child:start",  "root:update",   "child:update"};
    EXPECT_EQ(log, expected);
}

TEST_F(EngineTest, ObjectActivatedLaterGetsItsHooksThen) {
    GameObject* o = engine.CreateObject("late");
    // Deactivated before the component is added, as a component added to an active object would
    // get its first hooks without waiting.
    o->SetActive(false);
    o->AddComponent<Probe>(&log, "late");
    engine.Step(FRAME);
    EXPECT_TRUE(log.empty());
    o->SetActive(true);
    // Created and enabled run inside SetActive itself, with no step in between; start waits for
    // the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"late:created", "late:enabled"}));
    engine.Step(FRAME);
    EXPECT_EQ(log, (std::vector<std::string>{"late:created", "late:enabled", "late:start", "late:update"}));
}

// Disabling goes from the children up and enabling from the parent down, so a child is enabled
// only while its parent is. Created is not repeated when the tree comes back.
TEST_F(EngineTest, DeactivatedParentDisablesChildrenFirstAndStopsUpdates) {
    GameObject* parent = engine.CreateObject("p");
    parent->AddComponent<Probe>(&log, "p");
    GameObject* child = engine.CreateObject("c", parent);
    child->AddComponent<Probe>(&log, "c");
    engine.Step(FRAME);
    log.clear();
    parent->SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"c:disabled", "p:disabled"}));
    // The child's own flag is untouched by its parent. That is why it returns with the parent,
    // without a call on the child.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    log.clear();
    engine.Step(FRAME);
    EXPECT_TRUE(log.empty());
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"p:enabled", "c:enabled"}));
}

TEST_F(EngineTest, DeactivatingInsideAHookIsAppliedSafely) {
    GameObject* a = engine.CreateObject("a");
    GameObject* b = engine.CreateObject("b", a);
    auto* pa = a->AddComponent<Probe>(&log, "a");
    b->AddComponent<Probe>(&log, "b");
    engine.Step(FRAME);
    log.clear();
    // a's update deactivates a and re-activates it: every hook stays balanced.
    pa->onUpdate = [&] {
        a->SetActive(false);
        a->SetActive(true);
        pa->onUpdate = nullptr;
    };
    engine.Step(FRAME);
    // Both changes take effect inside a's update, while the frame is still being walked. By the
    // time the walk reaches b it is active again, so b still gets its update in this same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "b:disabled", "a:disabled", "a:enabled", "b:enabled",
                                             "b:update"}));
}

// The object asks for its own destruction from inside its update. The hook can still finish, and
// disabled and then destroyed are the last entries once the step returns.
TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject* o = engine.CreateObject("doomed");
    auto* p = o->AddComponent<Probe>(&log, "d");
    engine.Step(FRAME);
    // A Ref tests false once its object is gone, which a plain pointer could not tell.
    Ref<GameObject> ref(o);
    p->onUpdate = [&] { engine.Destroy(o); };
    engine.Step(FRAME);
    EXPECT_FALSE(ref);
    EXPECT_EQ(log.back(), "d:destroyed");
    EXPECT_EQ(log[log.size() - 2], "d:disabled");
}

TEST_F(EngineTest, SleeperIsPassedByTheFrameWalkAndWakesAtItsPlaceInTheOrder) {
    // Indexed in creation order, which is also the order of the walk: 0 is a, 1 is b, 2 is c and 3
    // is d.
    std::vector<Probe*> p;
    for (const char* name : {"a", "b", "c", "d"})
        p.push_back(engine.CreateObject(name)->AddComponent<Probe>(&log, name));
    engine.Step(FRAME);
    // Returns the hooks of one frame alone. The log keeps them afterwards too, so later checks can
    // read its last entry.
    auto frame = [&] {
        log.clear();
        engine.Step(FRAME);
        return log;
    };
    using Log = std::vector<std::string>;

    p[1]->Sleep(true);
    p[3]->Sleep(true);
    EXPECT_EQ(frame(), (Log{"a:update", "c:update"}));
    // Woken by one before it in the walk it runs in that frame; by one after it, from the next.
    p[0]->onUpdate = [&] { p[3]->Sleep(false); };
    // The walk has already passed b when c wakes it, so b is missing from the first frame below
    // and present in the second. d lies after a, so it runs in both.
    p[2]->onUpdate = [&] { p[1]->Sleep(false); };
    EXPECT_EQ(frame(), (Log{"a:update", "c:update", "d:update"}));
    EXPECT_EQ(frame(), (Log{"a:update", "b:update", "c:update", "d:update"}));

    // Others going leave a sleeper's place right; the other hooks still reach it.
    p[0]->onUpdate = p[2]->onUpdate = nullptr;
    p[2]->Sleep(true);
    // Destruction waits for the end of a frame, so the next frame's log is thrown away and the one
    // after it is compared.
    engine.Destroy(&p[0]->Object());
    engine.Destroy(&p[1]->Object());
    frame();
    EXPECT_EQ(frame(), (Log{"d:update"}));
    p[2]->Object().SetActive(false);
    EXPECT_EQ(log.back(), "c:disabled");
    p[2]->Object().SetActive(true);
    // c slept while two objects before it went away and while it was itself turned off and on. It
    // must still run ahead of d, at the place its creation gave it.
    p[2]->Sleep(false);
    EXPECT_EQ(frame(), (Log{"c:update", "d:update"}));
}

class TaskProbe final : public Behaviour {
public:
    std::vector<std::string> steps;
    // Each step is noted as soon as the coroutine reaches it, so the last entry tells which
    // co_await it is held at.
    Task Waits(float seconds) {
        steps.push_back("begin");
        co_await WaitForSeconds(seconds);
        steps.push_back("after-wait");
        co_await NextFrame();
        steps.push_back("next-frame");
    }
    // Has no end of its own: it ticks once when started and once per frame until something stops
    // it, so the number of steps tells how many times it was resumed.
    Task Forever() {
        for (;;) {
            steps.push_back("tick");
            co_await NextFrame();
        }
    }
    void Fire() {
        steps.push_back("invoked");
        ++s_fired;
    }
    // Static, so the count can still be read after the object, and its steps with it, has been
    // destroyed.
    static inline int s_fired = 0;
};

// StartTask runs the coroutine up to its first co_await before returning, hence "begin" without a
// step. After 29 frames the wait still holds; the 30th ends it, and NextFrame then takes one frame
// more.
TEST_F(EngineTest, TaskRunsFirstStepAtOnceAndWaitsGameTime) {
    auto* t = engine.CreateObject("t")->AddComponent<TaskProbe>();
    t->StartTask(t->Waits(0.5f));
    EXPECT_EQ(t->steps, std::vector<std::string>{"begin"});
    for (int i = 0; i < 29; ++i) engine.Step(FRAME);
    EXPECT_EQ(t->steps.size(), 1u);
    engine.Step(FRAME);  // 30 frames = 0.5 s
    EXPECT_EQ(t->steps.back(), "after-wait");
    engine.Step(FRAME);
    EXPECT_EQ(t->steps.back(), "next-frame");
}

TEST_F(EngineTest, WaitsAndDelayedCallsHoldAtTimeScaleZeroAndResumeAtOne) {
    auto* t = engine.CreateObject("t")->AddComponent<TaskProbe>();
    t->StartTask(t->Waits(0.1f));
    t->Invoke(&TaskProbe::Fire, 0.1f);
    engine.GetTime().timeScale = 0.0f;
    // 120 frames would be two seconds at normal speed, far beyond both 0.1 s delays, yet neither
    // may use up any of its time.
    for (int i = 0; i < 120; ++i) engine.Step(FRAME);
    EXPECT_EQ(t->steps, std::vector<std::string>{"begin"});
    EXPECT_TRUE(t->IsInvoking(&TaskProbe::Fire));
    engine.GetTime().timeScale = 1.0f;
    // Six frames of 1/60 s make the 0.1 s. Both fall due together, and the delayed call is
    // expected ahead of the waiting task. "next-frame" is absent because the wait ended in the
    // last of the six.
    for (int i = 0; i < 6; ++i) engine.Step(FRAME);
    EXPECT_EQ(t->steps, (std::vector<std::string>{"begin", "invoked", "after-wait"}));
}

// The tick count is carried through the whole test. The first task ticks at its start and in one
// step, which makes 2. The second ticks at its start and is stopped before the next step, which
// makes 3. The third ticks at its start and once more with its behaviour disabled, which makes 5.
TEST_F(EngineTest, TaskStopsWhenItsObjectIsDeactivatedAndByHandle) {
    GameObject* o = engine.CreateObject("t");
    auto* t = o->AddComponent<TaskProbe>();
    TaskHandle h = t->StartTask(t->Forever());
    engine.Step(FRAME);
    EXPECT_EQ(t->steps.size(), 2u);
    o->SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    o->SetActive(true);
    engine.Step(FRAME);
    // Activating the object again does not revive the stopped task, so the count stays at 2.
    EXPECT_EQ(t->steps.size(), 2u);

    TaskHandle h2 = t->StartTask(t->Forever());
    EXPECT_TRUE(h2.IsRunning());
    h2.Stop();
    engine.Step(FRAME);
    EXPECT_EQ(t->steps.size(), 3u);
    // Disabling only the behaviour keeps its tasks, as deactivating the object does not.
    TaskHandle h3 = t->StartTask(t->Forever());
    t->SetEnabled(false);
    engine.Step(FRAME);
    EXPECT_TRUE(h3.IsRunning());
    EXPECT_EQ(t->steps.size(), 5u);
}

TEST_F(EngineTest, DelayedCallIsDroppedByDestroyAndCancellable) {
    GameObject* o = engine.CreateObject("t");
    auto* t = o->AddComponent<TaskProbe>();
    t->Invoke(&TaskProbe::Fire, 0.05f);
    t->CancelInvoke(&TaskProbe::Fire);
    EXPECT_FALSE(t->IsInvoking(&TaskProbe::Fire));
    // The delay of 0.05 s is three frames, so ten leave ample room for a call that was wrongly
    // kept.
    for (int i = 0; i < 10; ++i) engine.Step(FRAME);
    EXPECT_TRUE(t->steps.empty());

    // Other tests in the same process may have fired already, so the count starts again from zero.
    TaskProbe::s_fired = 0;
    t->Invoke(&TaskProbe::Fire, 0.05f);
    // The object goes at the end of the first frame, while the call is not due before the third.
    engine.Destroy(o);
    for (int i = 0; i < 10; ++i) engine.Step(FRAME);
    EXPECT_EQ(TaskProbe::s_fired, 0);
}

class Manager final : public Behaviour {
public:
    // Looks the instance up on each call instead of trusting the stored pointer, which would
    // dangle once a scene change has destroyed the object. If the lookup finds none, one is
    // created in its place.
    static Manager* Instance() {
        s_instance = Engine::Current()->FindObjectOfType<Manager>();
        if (!s_instance) s_instance = Engine::Current()->CreateObject("Manager")->AddComponent<Manager>();
        return s_instance;
    }
    // Overwritten by Instance() before it is returned, so a value left by an earlier scene or test
    // is not handed out.
    static inline Manager* s_instance = nullptr;
};

// While activation is withheld the load stops at 0.9 and the old scene stays the active one,
// however many frames pass. Once permitted, the next step makes the whole change: the old scene is
// torn down, the new one is built, and its object starts and updates within that same frame. The
// survivor just gets its usual update, with no disabling or enabling around the change.
TEST_F(EngineTest, AsyncLoadWaitsAtNinetyPercentForPermissionAndKeepsSurvivors) {
    engine.RegisterScene("One", [this](Scene& s) { s.CreateObject("one")->AddComponent<Probe>(&log, "one"); });
    engine.RegisterScene("Two", [this](Scene& s) { s.CreateObject("two")->AddComponent<Probe>(&log, "two"); });
    ASSERT_TRUE(engine.LoadSceneNow("One"));
    GameObject* keeper = engine.CreateObject("keeper");
    keeper->AddComponent<Probe>(&log, "keeper");
    engine.MarkSurvivesLoads(keeper);
    engine.Step(FRAME);
    log.clear();

    auto op = engine.LoadSceneAsync("Two");
    op->allowSceneActivation = false;
    engine.Step(FRAME);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    engine.Step(FRAME);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(engine.ActiveScene().Name(), "One");
    op->allowSceneActivation = true;
    log.clear();
    engine.Step(FRAME);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(engine.ActiveScene().Name(), "Two");
    std::vector<std::string> got = log;
    // The test leaves open where the keeper's update falls among the other hooks, so the logs are
    // compared sorted. The expected list is therefore alphabetical, not in the order of the hooks;
    // the one order that matters is checked separately below.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = {"keeper:update", "one:destroyed", "one:disabled", "two:created",
                                     "two:enabled", "two:start", "two:update"};
    EXPECT_EQ(got, want);
    EXPECT_LT(std::find(log.begin(), log.end(), "one:destroyed"), std::find(log.begin(), log.end(), "two:created"));
}

TEST_F(EngineTest, UnknownSceneFailsWithoutCrashing) {
    // A failed load still returns an operation, already done and marked as failed, so a caller
    // that waits for IsDone is not left waiting.
    auto op = engine.LoadSceneAsync("NoSuchScene");
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->failed);
    engine.Step(FRAME);
}

TEST_F(EngineTest, InstanceAccessorNeverReturnsADestroyedInstanceAfterASceneChange) {
    // The scene is built empty, so loading it again brings no Manager of its own and the accessor
    // has to create one.
    engine.RegisterScene("S", [](Scene&) {});
    ASSERT_TRUE(engine.LoadSceneNow("S"));
    Manager* first = Manager::Instance();
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_EQ(first->Object().Name(), "Manager");
    Ref<Manager> firstRef(first);
    auto op = engine.LoadSceneAsync("S");
    engine.Step(FRAME);
    ASSERT_TRUE(op->IsDone());
    EXPECT_FALSE(firstRef);
    // Not compared with the first pointer, since a new object may be given the address of the
    // destroyed one.
    Manager* second = Manager::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Object().ActiveInHierarchy());
}

TEST_F(EngineTest, TemplateBuildsAFreshTreeAndHooksRunAfterItIsFilled) {
    int seenChildren = -1;
    class Counter final : public Behaviour {
    public:
        // Filled in after AddComponent has returned, while OnCreated writes through it. This works
        // because Instantiate holds the hooks back until the template has finished, and for the
        // same reason the count is already 3.
        int* out = nullptr;
        void OnCreated() override { *out = static_cast<int>(Object().ChildCount()); }
    };
    Template tmpl = [&](GameObject& root) {
        root.SetName("line");
        root.AddComponent<Counter>()->out = &seenChildren;
        for (int i = 0; i < 3; ++i) root.GetEngine().CreateObject("block", &root);
    };
    GameObject* a = engine.Instantiate(tmpl);
    GameObject* b = engine.Instantiate(tmpl);
    EXPECT_NE(a, b);
    EXPECT_EQ(seenChildren, 3);
    EXPECT_EQ(b->ChildCount(), 3u);
}

TEST_F(EngineTest, HierarchyPositionsScalesAndSiblingOrder) {
    GameObject* p = engine.CreateObject("p");
    p->SetLocalPosition({1, 2, 0});
    p->SetLocalScale({2, 2, 1});
    GameObject* c = engine.CreateObject("c", p);
    c->SetLocalPosition({0.5f, 1, 0});
    // The parent's scale applies to the local position before its own position is added: 1 + 2 *
    // 0.5 = 2 and 2 + 2 * 1 = 4.
    EXPECT_EQ(c->Position(), Vec3(2, 4, 0));
    c->SetPosition({3, 3, 0});
    // The same sum backwards: (3 - 1) / 2 = 1 and (3 - 2) / 2 = 0.5. These values are exact in
    // binary, so plain equality holds.
    EXPECT_EQ(c->LocalPosition(), Vec3(1, 0.5f, 0));
    GameObject* d = engine.CreateObject("d", p);
    EXPECT_EQ(d->SiblingIndex(), 1u);
    // c moves from index 0 to the end, which shifts d down from 1 to 0.
    c->SetAsLastSibling();
    EXPECT_EQ(p->Child(0), d);
    EXPECT_EQ(p->Child(1), c);
}

// The activity as the hierarchy defines it, walked afresh: what the kept flag must equal.
bool WalkedActive(const GameObject* o) {
    if (!o->ActiveSelf()) return false;
    // A root has no parent to ask, so its scene decides. This is what makes objects inactive while
    // their scene is still being built.
    return o->Parent() ? WalkedActive(o->Parent()) : o->GetScene()->IsLive();
}

// Checks the whole set after a step, not just the object that was changed, because one change can
// alter the activity of everything below it.
void ExpectKeptActivity(const std::vector<GameObject*>& objects, const char* step) {
    for (const GameObject* o : objects)
        EXPECT_EQ(o->ActiveInHierarchy(), WalkedActive(o)) << o->Name() << " after " << step;
}

TEST_F(EngineTest, ActiveInHierarchyFollowsEveryChangeOfWhatItDependsOn) {
    std::vector<GameObject*> all;
    // Runs again at the second load near the end of the test, where it refills the list with the
    // new scene's objects.
    engine.RegisterScene("Field", [&](Scene& s) {
        GameObject* line = s.CreateObject("line");
        all = {line, s.CreateObject("block", line)};
        // Still loading: nothing of it is active.
        EXPECT_FALSE(all[1]->ActiveInHierarchy());
    });
    ASSERT_TRUE(engine.LoadSceneNow("Field"));
    GameObject* line = all[0];
    GameObject* block = all[1];
    GameObject* a = engine.CreateObject("a");
    GameObject* b = engine.CreateObject("b", a);
    GameObject* c = engine.CreateObject("c", b);
    all.insert(all.end(), {a, b, c});
    c->AddComponent<Probe>(&log, "c");
    ExpectKeptActivity(all, "the load");
    EXPECT_TRUE(c->ActiveInHierarchy());

    // The steps build on one another, each starting from the tree the previous one left, so their
    // order cannot be changed freely. The flag is the activity expected of c, which sits below b
    // and is reached through whatever b hangs from at the time.
    const struct {
        const char* step;
        std::function<void()> change;
        bool cActive;
    } steps[] = {
        {"a off", [&] { a->SetActive(false); }, false},
        {"c off under an inactive a", [&] { c->SetActive(false); }, false},
        {"a on with c off", [&] { a->SetActive(true); }, false},
        {"c on", [&] { c->SetActive(true); }, true},
        {"b under the block", [&] { b->SetParent(block); }, true},
        {"the line off", [&] { line->SetActive(false); }, false},
        {"b back to a root", [&] { b->SetParent(nullptr); }, true},
        {"b under the inactive line", [&] { b->SetParent(line); }, false},
        {"b kept through loads", [&] { b->SetParent(nullptr); engine.MarkSurvivesLoads(b); }, true},
    };
    for (const auto& st : steps) {
        st.change();
        ExpectKeptActivity(all, st.step);
        EXPECT_EQ(c->ActiveInHierarchy(), st.cActive) << st.step;
    }
    // Each change of c's activity reached its behaviour once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "c:disabled"), 3);
    // The first enabling came when the probe was added to the active c. The other three are "c
    // on", "b back to a root" and the last step. Steps that leave c's activity as it was, such as
    // moving b under the active block, add no entry.
    EXPECT_EQ(std::count(log.begin(), log.end(), "c:enabled"), 4);

    // A tree filled by a template is inactive until it is done.
    bool activeWhileFilled = true;
    // The result starts as true, so a template that never ran would fail the check as well.
    GameObject* made = engine.Instantiate([&](GameObject& root) {
        GameObject* child = root.GetEngine().CreateObject("child", &root);
        activeWhileFilled = root.ActiveInHierarchy() || child->ActiveInHierarchy();
    });
    EXPECT_FALSE(activeWhileFilled);
    EXPECT_TRUE(made->ActiveInHierarchy());
    EXPECT_TRUE(made->Child(0)->ActiveInHierarchy());

    // A scene load leaves the survivor (b and c) active.
    auto op = engine.LoadSceneAsync("Field");
    engine.Step(FRAME);
    ASSERT_TRUE(op->IsDone());
    EXPECT_TRUE(c->ActiveInHierarchy());
    // Reached through the active scene, because the local line and block point at objects of the
    // first load.
    EXPECT_TRUE(engine.ActiveScene().Root(0)->Child(0)->ActiveInHierarchy());
}

// A lookup by a class asks for that class or one derived from it; the index of a scene's
// behaviours knows exact classes only.
class Shape : public Behaviour {};
class Square final : public Shape {};
class Round final : public Shape {};

TEST_F(EngineTest, ComponentLookupsFindDerivedClassesAndTheIndexExactOnes) {
    GameObject* o = engine.CreateObject("o");
    // Added before the Round, which is why the lookup by Behaviour, which both match, returns this
    // one.
    Probe* probe = o->AddComponent<Probe>(&log, "o");
    Round* round = o->AddComponent<Round>();
    GameObject* child = engine.CreateObject("child", o);
    Square* square = child->AddComponent<Square>();
    for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from what the first learnt
        EXPECT_EQ(o->GetComponent<Behaviour>(), probe);
        EXPECT_EQ(o->GetComponent<Shape>(), round);
        EXPECT_EQ(o->GetComponent<Round>(), round);
        EXPECT_EQ(o->GetComponent<Square>(), nullptr);
        EXPECT_EQ(child->GetComponent<Shape>(), square);
        EXPECT_EQ(child->GetComponent<Round>(), nullptr);
        // The child has no Round of its own, so the search goes up and finds its parent's.
        EXPECT_EQ(child->GetComponentInParent<Round>(), round);
        EXPECT_EQ(o->GetComponentInChildren<Square>(), square);
        EXPECT_EQ(engine.FindObjectOfType<Square>(), square);
        // A Square and a Round exist, but no behaviour whose exact class is Shape, so the
        // engine-wide lookup finds nothing where GetComponent would.
        EXPECT_EQ(engine.FindObjectOfType<Shape>(), nullptr);
    }
    child->SetActive(false);
    // The engine-wide lookup passes over behaviours of inactive objects.
    EXPECT_EQ(engine.FindObjectOfType<Square>(), nullptr);
    EXPECT_EQ(o->GetComponentInChildren<Square>(), square);  // inactive ones included
}

TEST(RandomTest, RangeCoversFullInt32AndRepeatsForASeed) {
    Random::Seed(42);
    std::vector<int32_t> first;
    bool sawNegative = false, sawPositive = false;
    for (int i = 0; i < 1000; ++i) {
        // The width of this range does not fit in an int32_t, so a plain signed subtraction of the
        // bounds would overflow. The upper bound is exclusive, so INT32_MAX itself must not come
        // out.
        const int32_t v = Random::Range(INT32_MIN, INT32_MAX);
        EXPECT_LT(v, INT32_MAX);
        sawNegative |= v < 0;
        sawPositive |= v > 0;
        first.push_back(v);
    }
    EXPECT_TRUE(sawNegative && sawPositive);
    Random::Seed(42);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(Random::Range(INT32_MIN, INT32_MAX), first[i]);
    // Small ranges: lo inclusive, hi exclusive, all values reached.
    std::vector<int> hits(4);
    // Draws from 1 to 4 are shifted to the indices 0 to 3. An even spread gives about 1000 hits
    // each, and the bound of 800 leaves room for chance.
    for (int i = 0; i < 4000; ++i) ++hits[Random::Range(1, 5) - 1];
    for (int h : hits) EXPECT_GT(h, 800);
    // An empty range gives its lower bound, and so does a range one value wide, even at the top of
    // the type.
    EXPECT_EQ(Random::Range(7, 7), 7);
    EXPECT_EQ(Random::Range(INT32_MAX - 1, INT32_MAX), INT32_MAX - 1);
}

TEST(TimeTest, GameTimeIsScaledAndCappedUnscaledIsNot) {
    Time t;
    t.Advance(1.0f);
    // A frame of one second counts as a third of a second of game time, so a long stall cannot
    // make the game leap ahead. The unscaled time keeps the full second.
    EXPECT_FLOAT_EQ(t.deltaTime, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 1.0f);
    t.timeScale = 0.0f;
    t.Advance(0.25f);
    EXPECT_FLOAT_EQ(t.deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 0.25f);
    // The frame at time scale zero is counted too.
    EXPECT_EQ(t.frameCount, 2);
}

}  // namespace
}  // namespace fc
