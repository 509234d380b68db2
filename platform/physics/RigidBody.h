// A rigid body: makes its object (and the colliders on it and its children) move by physics.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {

enum class BodyType { Dynamic, Kinematic, Static };

/// Maps to one Box2D body while enabled and active. Settings may be changed at any time
/// outside the physics step (hooks always run outside it).
class RigidBody final : public Behaviour {
public:
    BodyType Type() const { return m_type; }
    void SetType(BodyType type);
    /// Mass in kg; the body's mass is set to exactly this whatever its colliders' sizes.
    float Mass() const { return m_mass; }
    void SetMass(float mass);
    float GravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    bool FixedRotation() const { return m_fixedRotation; }
    void SetFixedRotation(bool fixed);

    /// Linear velocity in units per second.
    Vec2 Velocity() const;
    void SetVelocity(Vec2 v);
    /// Adds an impulse (N s) at the centre of mass: the velocity changes by impulse / mass.
    void AddImpulse(Vec2 impulse);

    ~RigidBody() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class PhysicsWorld;
    BodyType m_type = BodyType::Dynamic;
    float m_mass = 1.0f;
    float m_gravityScale = 1.0f;
    bool m_fixedRotation = true;
    Vec2 m_velocity;  // kept while no Box2D body exists
    void* m_body = nullptr;  // b2Body*
    uint64_t m_syncedVersion = 0;
};

}  // namespace fc
