/*
 * Moves a popup panel with two flags and one shared timer, all advanced in OnUpdate. Activation
 * raises the opening flag and ClosePopup the closing flag; the opening is tested first, so a
 * pending close starts only when the opening has cleared its flag. The end of the closing
 * deactivates the panel.
 */
#include "screens/PopupCurve.h"

#include "gameplay/Config.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"

void PopupCurve::Wire(const Wiring& wiring) {
    m_animCurve = wiring.animCurve;
    m_isParentFalse = wiring.isParentFalse;
    m_isAwakeActive = wiring.isAwakeActive;
}

void PopupCurve::OnCreated() {
    m_initPos = fc::Vec3{0.0f, -1.0f, 0.0f} * static_cast<float>(Config::SCREEN_HEIGHT);
    // Wire must have run by now for isAwakeActive to count. The hidden position is computed first
    // because OnEnabled places the panel there.
    Object().SetActive(m_isAwakeActive);
}

void PopupCurve::OnEnabled() {
    m_isOpen = true;
    Object().SetLocalPosition(m_initPos);
}

void PopupCurve::OnUpdate() {
    const float dt = GetTime().unscaledDeltaTime;
    if (m_isOpen) {
        // With 0.15 s of the 0.3 s gone the curve is read at 0.5; a factor of 0.5 puts the panel
        // half a design height below its rest position.
        const float c = m_animCurve[0].Evaluate(m_moveTimer / m_moveTime);
        Object().SetLocalPosition(m_initPos + fc::Vec3{0.0f, 1.0f, 0.0f} * c *
                                                  static_cast<float>(Config::SCREEN_HEIGHT));
        m_moveTimer += dt;
        if (m_moveTimer >= m_moveTime) {
            m_moveTimer = 0.0f;
            // The curve is read before the timer advances, so the last step stops short of time 1;
            // this sets the exact rest position.
            Object().SetLocalPosition({});
            m_isOpen = false;
        }
    } else if (m_isClose) {
        const float c = m_animCurve[1].Evaluate(m_moveTimer / m_moveTime);
        // The device height, not the design height: far enough down on any screen.
        Object().SetLocalPosition(fc::Vec3{0.0f, 1.0f, 0.0f} * c *
                                  -static_cast<float>(fc::Screen::Height()));
        m_moveTimer += dt;
        if (m_moveTimer >= m_moveTime) {
            m_moveTimer = 0.0f;
            Object().SetLocalPosition(m_initPos);
            m_isClose = false;
            Object().SetActive(false);
            if (m_isParentFalse && Object().Parent()) Object().Parent()->SetActive(false);
        }
    }
}
