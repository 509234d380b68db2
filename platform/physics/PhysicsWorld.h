// The 2D physics world: Box2D behind the engine's bodies and colliders.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace fc {

class BoxCollider;
class GameObject;
class RigidBody;

/// A contact that began during a step, between collider a and collider b.
struct ContactEvent {
    Ref<BoxCollider> a;
    Ref<BoxCollider> b;
    bool trigger = false;
    Vec2 normal;                 ///< from a towards b (Box2D's manifold normal)
    std::array<Vec2, 2> points;  ///< world contact points: a manifold holds two at most
    int pointCount = 0;          ///< of them (0 for triggers)
};

/// Owned by the engine. One world unit is one metre. Changes made by hooks take effect at
/// the next step: bodies and fixtures are created, reshaped and moved to their objects there.
class PhysicsWorld final {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static constexpr float STEP = 1.0f / 60.0f;

    void SetGravity(Vec2 g);
    Vec2 Gravity() const;

    /// Brings Box2D up to date with the components, steps STEP seconds, writes the dynamic
    /// bodies' positions back to their objects and returns the contacts that began (kept
    /// until the next step, which reuses the list).
    const std::vector<ContactEvent>& Step();

    /// Benchmarks: sums the wall time spent inside Box2D's own step, over every world, while
    /// on. Off by default, so that a step reads no clock for it.
    static void TimeBox2DSteps(bool on);
    /// The seconds summed since the last call; starts the sum again.
    static double TakeBox2DStepSeconds();

    /// Count of Box2D bodies and fixtures (tests, benchmarks).
    int BodyCount() const;
    /// No body or collider is registered: the world holds nothing of any scene.
    bool Empty() const;

private:
    friend class RigidBody;
    friend class BoxCollider;
    friend class GameObject;
    /// `object` or a parent moved: its colliders and those below it are synced at the next step.
    void OnMoved(GameObject& object);
    void MarkDirty(BoxCollider* c);
    void Register(RigidBody* body);
    void Unregister(RigidBody* body);
    void Register(BoxCollider* collider);
    void Unregister(BoxCollider* collider);
    void Sync();
    void SyncBody(RigidBody* rb);
    void SyncCollider(BoxCollider* c);
    /// AttachedBody of `c`, looked up again only when a body came or went or an object
    /// changed parents.
    RigidBody* CachedBody(BoxCollider* c);
    void DestroyFixture(BoxCollider* c);
    void ApplyMass(RigidBody* rb);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace fc
