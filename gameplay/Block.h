// One block of a block line: shown ice (a trigger the character crushes) or hidden solid ground.
#pragma once

#include "platform/core/Behaviour.h"

class BlockLine;
namespace fc {
class BoxCollider;
class GameObject;
class ParticleSystem;
}  // namespace fc

/// Made from the line's block template. Shown: the ice picture is on and the collider is a
/// trigger; hidden: no picture and a solid collider (the ground pictures draw the solid part).
/// Crushed: shown, but picture off and collider disabled until the next reset. Frame loop only.
class Block final : public fc::Behaviour {
public:
    /// Template settings: the ice picture object, the collider tagged "BLOCK", the crush effect.
    struct Wiring {
        fc::GameObject* blockImageObj = nullptr;
        fc::BoxCollider* box = nullptr;
        fc::ParticleSystem* crashParticle = nullptr;
    };
    void Wire(const Wiring& wiring);

    bool IsVisible() const { return m_isVisible; }
    /// Resets the block to shown-trigger (true) or hidden-solid (false): not crushed, collider
    /// enabled, picture on or off.
    void SetIsVisible(bool value);
    /// Trigger (true) or solid (false); nothing else changes.
    void SetIsTriger(bool isTrigger);
    /// Shown, not crushed, collider enabled.
    void Init();
    /// Crushes the block once: collider off, picture off, effect and sound. Later calls do nothing
    /// until the block is reset.
    void ShowCrashParticle();

    bool IsCrash() const { return m_isCrash; }
    fc::BoxCollider* Box() const { return m_box; }
    BlockLine* Line() const { return m_blockLine; }

    void OnStart() override;

private:
    fc::GameObject* m_blockImageObj = nullptr;
    fc::BoxCollider* m_box = nullptr;
    fc::ParticleSystem* m_crashParticle = nullptr;
    bool m_isCrash = false;
    bool m_isVisible = false;
    BlockLine* m_blockLine = nullptr;
};
