// A box collider: a solid box or a trigger area, on its object's body or a static one.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {

class RigidBody;

/// Maps to one Box2D fixture while enabled and active ("enabled" = present in the world).
/// The box is `size` wide and high (scaled by the object's world scale), centred at the
/// object's position plus `offset`. It rides on the nearest enabled RigidBody of its object
/// or parents; without one it gets a static body of its own that follows its object.
class BoxCollider final : public Behaviour {
public:
    Vec2 Size() const { return m_size; }
    void SetSize(Vec2 size);
    Vec2 Offset() const { return m_offset; }
    void SetOffset(Vec2 offset);
    /// A trigger reports OnTriggerEntered and lets bodies through; a solid one collides.
    bool IsTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool trigger);
    /// The tag of the collider's object.
    const std::string& Tag() const;
    RigidBody* AttachedBody() const;

    ~BoxCollider() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class PhysicsWorld;
    Vec2 m_size{1.0f, 1.0f};
    Vec2 m_offset;
    bool m_isTrigger = false;
    bool m_shapeDirty = true;
    bool m_sensor = false;         // the fixture's sensor flag, as last set
    bool m_registered = false;     // in the world: active and enabled
    bool m_dirty = false;          // to be synced at the next step
    uint64_t m_order = 0;          // when it joined the world: the order of syncing
    void* m_fixture = nullptr;     // b2Fixture*
    void* m_ownBody = nullptr;     // b2Body* when static on its own
    RigidBody* m_bodyOwner = nullptr;
    uint64_t m_syncedVersion = 0;
    // AttachedBody as of these versions of the world's bodies and the object hierarchy.
    RigidBody* m_attached = nullptr;
    uint64_t m_attachedBodies = 0;
    uint64_t m_attachedHierarchy = 0;
};

}  // namespace fc
