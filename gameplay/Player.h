// The character: the common parent of its two bodies, holding its state and reading the taps.
#pragma once

#include <array>
#include <string>

#include "gameplay/CustomEnum.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class PlayerSpine;
namespace fc {
class GameObject;
}

/// Fans every state change out to both bodies (element 0 starts at x 0 and is the one in view
/// first). Placed at (0, PLAYER_START_Y) in the world when a play is set up. Frame loop only.
class Player final : public fc::Behaviour {
public:
    /// Distance beyond the right edge at which a body wraps to the left.
    static constexpr float PLAYER_X_GAP = 2.0f;

    /// Scene settings: the two bodies.
    struct Wiring {
        std::array<PlayerSpine*, 2> playersSpine{};
    };
    void Wire(const Wiring& wiring);

    CustomEnum::PlayerState PlayerState() const { return m_playerState; }
    /// Performs the state change (JUMP may be entered again while jumping; any other repeated
    /// state does nothing).
    void SetPlayerState(CustomEnum::PlayerState v);
    /// The character has touched a block since its last jump.
    bool IsGround() const { return m_isGround; }
    void SetIsGround(bool value) { m_isGround = value; }

    /// Plays `animName` ("walk", "jump", "dead") on both bodies, looped when `isLoop`.
    void SetAnimation(const std::string& animName, bool isLoop);
    /// Both bodies to local height `y`.
    void SetPositionY(float y);
    /// The tap check, each frame in WALK and JUMP: one touch that began this frame, not over a
    /// control, while the play state is PLAY, makes the character jump.
    void InputProcess();

    const std::array<PlayerSpine*, 2>& Spines() const { return m_playersSpine; }
    /// The body in view, or nullptr in the moment neither is.
    PlayerSpine* ScreenSpine() const;

    void OnCreated() override;
    void OnUpdate() override;

private:
    std::array<PlayerSpine*, 2> m_playersSpine{};
    fc::GameObject* m_tr = nullptr;
    fc::Vec3 m_initPos;
    bool m_isGround = false;
    CustomEnum::PlayerState m_playerState = CustomEnum::PlayerState::NONE;
};
