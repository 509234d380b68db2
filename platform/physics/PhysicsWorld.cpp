/*
 * Mirrors rigid bodies and box colliders into a Box2D world. Component changes are mostly stored
 * and marked first; Step() then syncs bodies, syncs colliders onto them, runs the solver and
 * writes the resulting positions back to the objects. Transform versions kept on the components
 * tell a move made by the game from one written by the last step. Contacts gathered during the
 * solver step are returned as a list, so that hooks run when Box2D is no longer stepping. Bodies
 * must be synced before colliders, because a fixture needs its body to exist.
 */
#include "platform/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"

namespace fc {
namespace {

bool s_timeSteps = false;
double s_stepSeconds = 0.0;

b2Body* AsBody(void* p) { return static_cast<b2Body*>(p); }
b2Fixture* AsFixture(void* p) { return static_cast<b2Fixture*>(p); }
// The pointer is the collider that SyncCollider stored in the fixture's user data when it created
// the fixture.
BoxCollider* ColliderOf(b2Fixture* f) { return reinterpret_cast<BoxCollider*>(f->GetUserData().pointer); }

b2BodyType ToBox2D(BodyType t) {
    switch (t) {
        case BodyType::Dynamic: return b2_dynamicBody;
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
    }
    return b2_dynamicBody;
}

// Records contacts as Box2D reports them; they are handed to behaviours after the step,
// never from inside Box2D's callbacks.
class Listener final : public b2ContactListener {
public:
    std::vector<ContactEvent> events;

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        ContactEvent e;
        e.a = ColliderOf(fa);
        e.b = ColliderOf(fb);
        // One sensor is enough to make the pair a trigger contact. Sensors produce no manifold, so
        // the normal and the points keep their defaults and pointCount stays 0.
        e.trigger = fa->IsSensor() || fb->IsSensor();
        if (!e.trigger) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            e.normal = {wm.normal.x, wm.normal.y};
            // The copy loop below is bounded by Box2D's point count, so the event's array must
            // hold as many points as a manifold can.
            static_assert(b2_maxManifoldPoints == std::tuple_size_v<decltype(e.points)>);
            e.pointCount = contact->GetManifold()->pointCount;
            for (int i = 0; i < e.pointCount; ++i)
                e.points[static_cast<size_t>(i)] = {wm.points[i].x, wm.points[i].y};
        }
        events.push_back(std::move(e));
    }
};

}  // namespace

struct PhysicsWorld::Impl {
    b2World world{b2Vec2(0.0f, -9.81f)};
    Listener listener;
    std::vector<RigidBody*> bodies;
    std::vector<BoxCollider*> colliders;
    // Bumped whenever a body joins or leaves: the colliders' attached bodies may change.
    uint64_t bodiesVersion = 1;
    // Colliders that changed or moved since the last step. The others are left alone: syncing
    // them would change nothing. When a body came or went or an object changed parents,
    // every collider is synced.
    std::vector<BoxCollider*> dirty;
    // Increased before use, so the first collider gets 1. One that leaves and joins again gets a
    // new, higher number, which matches its new place at the end of `colliders`.
    uint64_t nextOrder = 0;
    // Starts below bodiesVersion's initial 1, so the first Sync() takes the full pass.
    uint64_t syncedBodies = 0;
    uint64_t syncedHierarchy = 0;
};

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {
    m_impl->world.SetContactListener(&m_impl->listener);
    // Bodies are moved by their objects' transforms every frame; sleeping would only get in
    // the way of that.
    m_impl->world.SetAllowSleeping(false);
}

// Components unregister themselves when they go (the engine removes its objects before its
// physics world), so nothing here points at a freed component.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vec2 g) { m_impl->world.SetGravity({g.x, g.y}); }
Vec2 PhysicsWorld::Gravity() const {
    b2Vec2 g = m_impl->world.GetGravity();
    return {g.x, g.y};
}

void PhysicsWorld::TimeBox2DSteps(bool on) { s_timeSteps = on; }

// The sum is shared by all worlds and outlives a switch to off; reading it sets it back to zero.
double PhysicsWorld::TakeBox2DStepSeconds() {
    const double seconds = s_stepSeconds;
    s_stepSeconds = 0.0;
    return seconds;
}

int PhysicsWorld::BodyCount() const { return m_impl->world.GetBodyCount(); }

bool PhysicsWorld::Empty() const {
    return m_impl->bodies.empty() && m_impl->colliders.empty() && BodyCount() == 0;
}

// Only lists the component; its Box2D body is made by SyncBody at the next step. The new version
// makes that step look up the attached body of the colliders again.
void PhysicsWorld::Register(RigidBody* body) {
    auto& v = m_impl->bodies;
    if (std::find(v.begin(), v.end(), body) == v.end()) v.push_back(body);
    ++m_impl->bodiesVersion;
}

void PhysicsWorld::Unregister(RigidBody* body) {
    auto& v = m_impl->bodies;
    v.erase(std::remove(v.begin(), v.end(), body), v.end());
    ++m_impl->bodiesVersion;
    // Fixtures go before their body: destroying the body would free them and leave m_fixture
    // dangling in the colliders. The colliders stay registered, and the raised version lets the
    // next Sync() give them another body.
    for (BoxCollider* c : m_impl->colliders)
        if (c->m_bodyOwner == body) DestroyFixture(c);
    if (body->m_body) {
        // Velocity() reads from the Box2D body while there is one, so the value is saved before
        // the body goes. A body enabled again starts with it.
        body->m_velocity = body->Velocity();
        m_impl->world.DestroyBody(AsBody(body->m_body));
        body->m_body = nullptr;
    }
}

void PhysicsWorld::Register(BoxCollider* collider) {
    if (!collider->m_registered) {
        collider->m_registered = true;
        collider->m_order = ++m_impl->nextOrder;
        m_impl->colliders.push_back(collider);
        // m_watchers counts the registered colliders on an object and below it. OnMoved uses it to
        // skip subtrees that hold none, so this walk to the root and the one in Unregister must
        // stay matched.
        for (GameObject* o = &collider->Object(); o; o = o->m_parent) ++o->m_watchers;
    }
    collider->m_shapeDirty = true;
    MarkDirty(collider);
}

void PhysicsWorld::Unregister(BoxCollider* collider) {
    if (collider->m_registered) {
        collider->m_registered = false;
        auto& v = m_impl->colliders;
        v.erase(std::remove(v.begin(), v.end(), collider), v.end());
        for (GameObject* o = &collider->Object(); o; o = o->m_parent) --o->m_watchers;
    }
    // Leaving the collider in the dirty list would hand the next Sync() a pointer that may be
    // freed by then.
    if (collider->m_dirty) {
        collider->m_dirty = false;
        auto& d = m_impl->dirty;
        d.erase(std::remove(d.begin(), d.end(), collider), d.end());
    }
    DestroyFixture(collider);
}

void PhysicsWorld::MarkDirty(BoxCollider* c) {
    // The flag keeps the list free of duplicates without a search, however often a collider
    // changes between two steps.
    if (!c->m_registered || c->m_dirty) return;
    c->m_dirty = true;
    m_impl->dirty.push_back(c);
}

void PhysicsWorld::OnMoved(GameObject& object) {
    for (const auto& b : object.m_components)
        if (b->IsA<BoxCollider>()) MarkDirty(static_cast<BoxCollider*>(b.get()));
    for (const auto& child : object.m_children)
        if (child->m_watchers > 0) OnMoved(*child);
}

// Takes the collider out of Box2D entirely: its fixture, then the static body if it had one of its
// own. Does nothing to a collider that has neither, so repeated calls are harmless.
void PhysicsWorld::DestroyFixture(BoxCollider* c) {
    if (c->m_fixture) {
        b2Fixture* f = AsFixture(c->m_fixture);
        b2Body* owner = f->GetBody();
        owner->DestroyFixture(f);
        c->m_fixture = nullptr;
        // Box2D recomputes a body's mass from its remaining fixtures when one is destroyed, so the
        // component's mass has to be put back.
        if (c->m_bodyOwner) ApplyMass(c->m_bodyOwner);
    }
    if (c->m_ownBody) {
        m_impl->world.DestroyBody(AsBody(c->m_ownBody));
        c->m_ownBody = nullptr;
    }
    c->m_bodyOwner = nullptr;
}

// Sets the mass from the component instead of from fixture areas. The inertia is a tenth of the
// mass, so a mass of 2 gives 0.2, or 0 when rotation is fixed. Call it after any Box2D call that
// recomputes mass data.
void PhysicsWorld::ApplyMass(RigidBody* rb) {
    if (!rb->m_body || rb->m_type != BodyType::Dynamic) return;
    b2MassData md;
    md.mass = rb->m_mass;
    md.center = b2Vec2(0.0f, 0.0f);
    md.I = rb->m_fixedRotation ? 0.0f : rb->m_mass * 0.1f;
    AsBody(rb->m_body)->SetMassData(&md);
}

void PhysicsWorld::SyncBody(RigidBody* rb) {
    GameObject& o = rb->Object();
    const uint64_t version = o.TransformVersion();
    if (!rb->m_body) {
        b2BodyDef def;
        def.type = ToBox2D(rb->m_type);
        const Vec3 p = o.Position();
        def.position.Set(p.x, p.y);
        def.fixedRotation = rb->m_fixedRotation;
        def.gravityScale = rb->m_gravityScale;
        def.linearVelocity.Set(rb->m_velocity.x, rb->m_velocity.y);
        b2Body* body = m_impl->world.CreateBody(&def);
        rb->m_body = body;
        // Records the transform the body was created from, so the next sync moves it only if the
        // object has changed since.
        rb->m_syncedVersion = version;
        ApplyMass(rb);
        return;
    }
    if (version != rb->m_syncedVersion) {
        // The game moved the object: carry the body along, keeping its velocity.
        const Vec3 p = o.Position();
        b2Body* body = AsBody(rb->m_body);
        body->SetTransform(b2Vec2(p.x, p.y), 0.0f);
        rb->m_syncedVersion = version;
    }
}

RigidBody* PhysicsWorld::CachedBody(BoxCollider* c) {
    // A body is registered exactly while it is active and enabled, and the chain of parents
    // changes only through SetParent, so these two versions cover every change.
    const uint64_t hierarchy = GameObject::HierarchyVersion();
    // Both stored versions start at 0 while bodiesVersion starts at 1, so a new collider's first
    // call does the lookup.
    if (c->m_attachedBodies != m_impl->bodiesVersion || c->m_attachedHierarchy != hierarchy) {
        c->m_attached = c->AttachedBody();
        c->m_attachedBodies = m_impl->bodiesVersion;
        c->m_attachedHierarchy = hierarchy;
    }
    return c->m_attached;
}

// Picks the body the collider belongs on, drops a fixture that sits on another one, brings a
// static body of its own to the object, and then creates or reshapes the fixture if needed.
void PhysicsWorld::SyncCollider(BoxCollider* c) {
    GameObject& o = c->Object();
    RigidBody* owner = CachedBody(c);
    if (owner && !owner->m_body) owner = nullptr;  // not synced yet; bodies sync first
    // For example, when a RigidBody is enabled above a collider that had its own static body,
    // owner is no longer equal to the null m_bodyOwner; fixture and static body are both removed
    // and the fixture is rebuilt on the new owner.
    const bool wrongBody = c->m_fixture && (owner != c->m_bodyOwner || (!owner && !c->m_ownBody));
    if (wrongBody) DestroyFixture(c);

    const uint64_t version = o.TransformVersion();
    b2Body* body = nullptr;
    if (owner) {
        body = AsBody(owner->m_body);
    } else {
        if (!c->m_ownBody) {
            b2BodyDef def;
            def.type = b2_staticBody;
            const Vec3 p = o.Position();
            def.position.Set(p.x, p.y);
            c->m_ownBody = m_impl->world.CreateBody(&def);
            c->m_syncedVersion = version;
        }
        body = AsBody(c->m_ownBody);
        if (version != c->m_syncedVersion) {
            const Vec3 p = o.Position();
            body->SetTransform(b2Vec2(p.x, p.y), 0.0f);
            c->m_syncedVersion = version;
        }
    }

    // A collider on a child of the body's object sits where the child is.
    const bool onChild = owner && &owner->Object() != &o;
    if (onChild) {
        // The shape is stored in the body's coordinates, so a moved child needs its box measured
        // again, not its body moved.
        if (version != c->m_syncedVersion) c->m_shapeDirty = true;
        c->m_syncedVersion = version;
    }
    if (c->m_fixture && !c->m_shapeDirty) {
        // Unchanged since the last step: nothing to measure.
        if (c->m_sensor != c->m_isTrigger) {
            AsFixture(c->m_fixture)->SetSensor(c->m_isTrigger);
            c->m_sensor = c->m_isTrigger;
        }
        return;
    }

    const Vec3 scale = o.LossyScale();
    // A negative scale mirrors the offset: 0.5 at scale -1.5 becomes -0.75. The half extents below
    // take the absolute value, so a width of 2 at that scale gives hx = 1.5.
    Vec2 center{c->m_offset.x * scale.x, c->m_offset.y * scale.y};
    if (onChild) {
        // With the child at (3, 1), the body's object at (1, 1) and no offset, the box is centred
        // at (2, 0) on the body.
        const Vec3 d = o.Position() - owner->Object().Position();
        center = center + Vec2{d.x, d.y};
    }
    // The floor keeps a zero size or scale from giving Box2D a polygon without area.
    const float hx = std::max(std::abs(c->m_size.x * scale.x) * 0.5f, 0.001f);
    const float hy = std::max(std::abs(c->m_size.y * scale.y) * 0.5f, 0.001f);

    if (!c->m_fixture) {
        b2PolygonShape shape;
        shape.SetAsBox(hx, hy, b2Vec2(center.x, center.y), 0.0f);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.friction = 0.0f;  // walking is done by moving the transform; friction would fight it
        fd.restitution = 0.0f;
        fd.isSensor = c->m_isTrigger;
        fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
        c->m_fixture = body->CreateFixture(&fd);
        c->m_sensor = c->m_isTrigger;
        c->m_bodyOwner = owner;
        c->m_shapeDirty = false;
        // Creating a fixture with density makes Box2D derive the mass from its area: a lone 2 by 1
        // box would weigh 2, whatever the component says.
        if (owner) ApplyMass(owner);
        return;
    }
    b2Fixture* f = AsFixture(c->m_fixture);
    // Reshape in place: a new fixture would start its contacts over.
    static_cast<b2PolygonShape*>(f->GetShape())->SetAsBox(hx, hy, b2Vec2(center.x, center.y), 0.0f);
    // The position does not change, but the call makes Box2D refresh the fixture's broad-phase
    // bounds. Without it, contacts would still be looked for around the old box.
    body->SetTransform(body->GetPosition(), body->GetAngle());
    c->m_shapeDirty = false;
    if (c->m_sensor != c->m_isTrigger) {
        f->SetSensor(c->m_isTrigger);
        c->m_sensor = c->m_isTrigger;
    }
}

void PhysicsWorld::Sync() {
    for (RigidBody* rb : m_impl->bodies) SyncBody(rb);
    Impl& w = *m_impl;
    const uint64_t hierarchy = GameObject::HierarchyVersion();
    std::vector<BoxCollider*> batch;
    // Takes the list out first, so that marks set from here on go into a fresh one.
    batch.swap(w.dirty);
    if (w.syncedBodies != w.bodiesVersion || w.syncedHierarchy != hierarchy) {
        w.syncedBodies = w.bodiesVersion;
        w.syncedHierarchy = hierarchy;
        // The full pass covers these colliders too, but their flags must still be cleared:
        // MarkDirty ignores a flagged collider, so it would never be queued again.
        for (BoxCollider* c : batch) c->m_dirty = false;
        for (BoxCollider* c : w.colliders) SyncCollider(c);
        return;
    }
    // In the order they joined, as a pass over all of them would meet them.
    std::sort(batch.begin(), batch.end(),
              [](const BoxCollider* a, const BoxCollider* b) { return a->m_order < b->m_order; });
    for (BoxCollider* c : batch) {
        c->m_dirty = false;
        SyncCollider(c);
    }
}

const std::vector<ContactEvent>& PhysicsWorld::Step() {
    Sync();
    m_impl->listener.events.clear();
    if (s_timeSteps) {
        const auto start = std::chrono::steady_clock::now();
        // Eight velocity and three position iterations; keep both branches alike, so that timing a
        // run does not change its results.
        m_impl->world.Step(STEP, 8, 3);
        s_stepSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } else {
        m_impl->world.Step(STEP, 8, 3);
    }
    for (RigidBody* rb : m_impl->bodies) {
        // The solver does not move static bodies. Kinematic ones are written back like dynamic
        // ones.
        if (!rb->m_body || rb->m_type == BodyType::Static) continue;
        const b2Vec2 p = AsBody(rb->m_body)->GetPosition();
        GameObject& o = rb->Object();
        const Vec3 cur = o.Position();
        // Writes only on a real change, so that a resting body does not count as moved, and keeps
        // the object's own z.
        if (cur.x != p.x || cur.y != p.y) o.SetPosition({p.x, p.y, cur.z});
        // Read after SetPosition, so that SyncBody does not take this write for a move by the
        // game.
        rb->m_syncedVersion = o.TransformVersion();
    }
    return m_impl->listener.events;
}

// RigidBody -------------------------------------------------------------------------------

void RigidBody::SetType(BodyType type) {
    m_type = type;
    if (m_body) {
        AsBody(m_body)->SetType(ToBox2D(type));
        // Changing the type makes Box2D recompute the mass from the fixtures, so the component's
        // mass is applied again.
        GetEngine().Physics().ApplyMass(this);
    }
}
void RigidBody::SetMass(float mass) {
    m_mass = mass;
    if (m_body) GetEngine().Physics().ApplyMass(this);
}
void RigidBody::SetGravityScale(float scale) {
    m_gravityScale = scale;
    if (m_body) AsBody(m_body)->SetGravityScale(scale);
}
void RigidBody::SetFixedRotation(bool fixed) {
    m_fixedRotation = fixed;
    if (m_body) AsBody(m_body)->SetFixedRotation(fixed);
}
// While a Box2D body exists it holds the true velocity, and m_velocity may be out of date; the
// field counts only before the body is made and after it is destroyed.
Vec2 RigidBody::Velocity() const {
    if (!m_body) return m_velocity;
    const b2Vec2 v = AsBody(m_body)->GetLinearVelocity();
    return {v.x, v.y};
}
void RigidBody::SetVelocity(Vec2 v) {
    m_velocity = v;
    if (m_body) AsBody(m_body)->SetLinearVelocity({v.x, v.y});
}
void RigidBody::AddImpulse(Vec2 impulse) {
    if (m_body) {
        AsBody(m_body)->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
    } else if (m_mass > 0.0f) {
        // Without a body yet, the impulse goes into the velocity the body will start with: 6 on a
        // mass of 2 adds 3. A mass of zero or less drops it, which avoids the division.
        m_velocity = m_velocity + impulse * (1.0f / m_mass);
    }
}
// Objects can go without hooks (the engine's own end); leave no stale pointer behind.
RigidBody::~RigidBody() {
    if (IsAttached()) GetEngine().Physics().Unregister(this);
}
void RigidBody::OnEnabled() { GetEngine().Physics().Register(this); }
void RigidBody::OnDisabled() { GetEngine().Physics().Unregister(this); }

// BoxCollider -----------------------------------------------------------------------------

void BoxCollider::SetSize(Vec2 size) {
    m_size = size;
    // The box is remeasured at the next step; an unregistered collider needs no mark, since
    // Register sets one.
    m_shapeDirty = true;
    if (m_registered) GetEngine().Physics().MarkDirty(this);
}
void BoxCollider::SetOffset(Vec2 offset) {
    m_offset = offset;
    m_shapeDirty = true;
    if (m_registered) GetEngine().Physics().MarkDirty(this);
}
void BoxCollider::SetIsTrigger(bool trigger) {
    // The shape stays valid, so m_shapeDirty is left alone; SyncCollider sees that m_sensor
    // differs and switches the existing fixture's flag.
    m_isTrigger = trigger;
    if (m_registered) GetEngine().Physics().MarkDirty(this);
}
const std::string& BoxCollider::Tag() const { return Object().Tag(); }
// Walks from the collider's own object up to the root. A disabled or inactive body is passed over
// and the search goes on above it. The sync goes through CachedBody to avoid repeating this walk.
RigidBody* BoxCollider::AttachedBody() const {
    for (GameObject* o = &Object(); o; o = o->Parent()) {
        if (RigidBody* rb = o->GetComponent<RigidBody>(); rb && rb->IsActiveAndEnabled()) return rb;
    }
    return nullptr;
}
BoxCollider::~BoxCollider() {
    if (IsAttached()) GetEngine().Physics().Unregister(this);
}
void BoxCollider::OnEnabled() { GetEngine().Physics().Register(this); }
void BoxCollider::OnDisabled() { GetEngine().Physics().Unregister(this); }

}  // namespace fc
