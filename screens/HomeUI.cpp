/*
 * Moves one element by a curve-weighted step per frame, from SetMove until the timer passes
 * MOVE_TIME.
 */
#include "screens/HomeUI.h"

#include <algorithm>

#include "gameplay/Config.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

void HomeUI::OnStart() {
    m_tr = Object().GetComponent<fc::RectTransform>();
    // Only the height is kept; x is 0 in both points, so no step moves the element sideways.
    m_initPos = fc::Vec2{0.0f, 1.0f} * (m_tr ? m_tr->AnchoredPosition().y : 0.0f);
    m_targetPos = fc::Vec2{0.0f, 1.0f} * static_cast<float>(Config::SCREEN_HEIGHT) * 0.5f;
}

void HomeUI::OnUpdate() {
    if (!m_isMove) return;
    // Doubling maps the 0.5 s of MOVE_TIME onto 0..1, so the two must change together: at 0.25 s,
    // s is 0.5 and p lies halfway.
    const float s = 2.0f * m_timer;
    const float k = std::clamp(s, 0.0f, 1.0f);
    const fc::Vec2 p = m_initPos + (m_targetPos - m_initPos) * k;
    const float c = m_animCurve.Evaluate(s);
    if (m_tr) m_tr->SetAnchoredPosition(m_tr->AnchoredPosition() + p * c);
    m_timer += GetTime().deltaTime;
    if (m_timer > MOVE_TIME) {
        m_isMove = false;
        Object().SetActive(false);
    }
}
