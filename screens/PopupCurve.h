// The motion of every popup panel: up from below the screen when shown, down when closed.
#pragma once

#include <array>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/render/AnimationCurve.h"

/// Sits on the popup's moving panel; its positions are the panel's anchored position (its
/// local position) in the parent's units. Showing the popup is activating this object; closing is
/// ClosePopup(). Each motion lasts MOVE_TIME of real time, so it runs while the game clock is
/// at zero. A close asked for during the opening waits until the opening has ended; a close
/// asked for while hidden is kept and runs right after the next opening. Frame loop only.
class PopupCurve final : public fc::Behaviour {
public:
    /// Set by the scene.
    struct Wiring {
        /// Element 0 shapes the opening, element 1 the closing (time 0..1 to a factor).
        std::array<fc::AnimationCurve, 2> animCurve;
        /// The end of the closing also deactivates the panel's parent (the popup's object).
        bool isParentFalse = false;
        /// The active state the panel takes when it is created.
        bool isAwakeActive = false;
    };
    void Wire(const Wiring& wiring);

    /// Takes the hidden position, then the active state m_isAwakeActive.
    void OnCreated() override;
    /// Starts the opening from the hidden position.
    void OnEnabled() override;
    void OnUpdate() override;

    void ClosePopup() { m_isClose = true; }

    bool IsOpen() const { return m_isOpen; }
    bool IsClose() const { return m_isClose; }
    float MoveTimer() const { return m_moveTimer; }

private:
    bool m_isOpen = false;
    bool m_isClose = false;
    fc::Vec3 m_initPos;
    float m_moveTimer = 0.0f;
    float m_moveTime = 0.3f;
    std::array<fc::AnimationCurve, 2> m_animCurve;
    bool m_isParentFalse = false;
    bool m_isAwakeActive = false;
};
