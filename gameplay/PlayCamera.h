// The play camera: climbs at a constant speed to a target height when the character bumps a
// line's camera area, and gives the bottom mark below which a landing loses.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/render/AnimationCurve.h"

class BackgroundScroller;
namespace fc {
class Camera;
class GameObject;
}  // namespace fc

/// Never moves down and never changes its x. Heights are the camera object's world y.
/// Frame loop only.
class PlayCamera final : public fc::Behaviour {
public:
    /// Climbing speed in world units per second.
    static constexpr float MOVE_SPEED = 5.0f;
    /// SCREEN_HARF_RECT_Y - BLOCK_LINE_Y in single precision: the view's lower edge ends one
    /// line spacing below the height that asked for the climb.
    static constexpr float TARGET_OFFSET_Y = 3.6699998f;
    /// Half-height of the view at the end of the zoom-out, and its rise above the reference.
    static constexpr float GAMEOVER_HALF_HEIGHT = 9.8f;
    static constexpr float GAMEOVER_RISE_Y = 11.36f;

    /// Scene settings: the camera (its half-height), the zoom-out's progress curve over its
    /// first second, and the background that scrolls while climbing.
    struct Wiring {
        fc::Camera* camera = nullptr;
        fc::AnimationCurve animCurve;
        BackgroundScroller* bgScroller = nullptr;
    };
    void Wire(const Wiring& wiring);

    /// Asks for a climb to `targetY` + 3.67. Refused (false, nothing changes) when the camera
    /// already stands higher; otherwise replaces any running target, also by a lower one.
    bool SetMove(float targetY);
    /// (camera y - 5.68) + 2.01 in single precision: 3.67 below the camera's centre.
    float GetBottomY() const;
    /// Starts the end-of-play zoom-out relative to `targetY` (nothing in the game calls it).
    void SetGameOver(float targetY);

    bool IsMoving() const { return m_isMove; }
    bool IsGameOver() const { return m_isGameover; }
    float TargetY() const { return m_targetY; }

    void OnStart() override;
    void OnUpdate() override;

private:
    fc::Camera* m_camera = nullptr;
    fc::AnimationCurve m_animCurve;
    BackgroundScroller* m_bgScroller = nullptr;
    fc::GameObject* m_tr = nullptr;
    bool m_isMove = false;
    bool m_isGameover = false;
    float m_targetY = 0.0f;
    float m_timer = 0.0f;
    fc::Vec3 m_initPos;
};
