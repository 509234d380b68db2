// One of the character's two bodies, one screen width apart, that make the wrap-around seamless.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class Player;
namespace fc {
class BoxCollider;
class FigureAnimation;
class GameObject;
class ParticleSystem;
class RigidBody;
}  // namespace fc

/// Walks right at PLAYER_BASIC_SPEED while IsMove; wraps from m_rectX + 2 to -m_rectX + 2.
/// A body entering the view (local x strictly between 0 and m_rectX) takes the other body's
/// height and velocity. Its contacts are the rules of a play; only the body in view can end
/// one. Positions are local to the Player object. Frame loop only.
class PlayerSpine final : public fc::Behaviour {
public:
    static constexpr float PLAYER_X_GAP = 2.0f;
    /// Contact normals at least this upright count as standing on a block or on the floor.
    static constexpr float BLOCK_LANDING_NORMAL_Y = 0.9f;
    static constexpr float GROUND_LANDING_NORMAL_Y = 0.95f;
    /// A losing body's collider slides this far to the left on each GameOver call.
    static constexpr float GAMEOVER_OFFSET_X = 0.3f;

    /// Scene settings: the other body of the pair, the claw effect, the animated figure, the
    /// own rigid body and solid collider.
    struct Wiring {
        fc::GameObject* anotherPlayerTr = nullptr;
        fc::RigidBody* anotherPlayerRb = nullptr;
        fc::ParticleSystem* clawParticle = nullptr;
        fc::FigureAnimation* playerSkeleton = nullptr;
        fc::RigidBody* rb = nullptr;
        fc::BoxCollider* playerBox = nullptr;
    };
    void Wire(const Wiring& wiring);

    bool IsScreen() const { return m_isScreen; }
    bool IsMove() const { return m_isMove; }
    void SetIsMove(bool value) { m_isMove = value; }
    float RectX() const { return m_rectX; }
    fc::RigidBody* Body() const { return m_rb; }
    fc::BoxCollider* Box() const { return m_playerBox; }

    /// Reads the screen width, sets the wrap origin (-width, 0, 0) and the local position.
    void InitPosition(fc::Vec3 pos);
    void SetPositionY(float y);
    /// Sets the vertical speed to PLAYER_JUMP_ACCEL (with mass 1) by an upward impulse, and
    /// shows the claw.
    void Jump();
    void SetSpineAnimation(const std::string& animName, bool isLoop);
    void ShowClaw();
    void StopClaw();
    /// Ends the play: the collider slides left, the play state becomes GAMEOVER.
    void GameOver();

    void OnCreated() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnContactBegin(const fc::Collision& collision) override;
    void OnTriggerEntered(fc::BoxCollider& other) override;

private:
    void CheckBottomMark();

    fc::GameObject* m_anotherPlayerTr = nullptr;
    fc::RigidBody* m_anotherPlayerRb = nullptr;
    fc::ParticleSystem* m_clawParticle = nullptr;
    fc::FigureAnimation* m_playerSkeleton = nullptr;
    fc::RigidBody* m_rb = nullptr;
    fc::BoxCollider* m_playerBox = nullptr;
    Player* m_player = nullptr;
    fc::GameObject* m_tr = nullptr;
    bool m_isScreen = false;
    fc::Vec3 m_initPlayersPos;
    float m_rectX = 0.0f;
    bool m_isMove = false;
};
