/*
 * Moves the camera upward to a requested height, or runs the one-second game-over zoom, which
 * takes priority while it lasts. Requests just record a target and a flag; the frame update does
 * the motion. An accepted climb starts the background scrolling and its arrival stops it.
 */
#include "gameplay/PlayCamera.h"

#include <algorithm>

#include "app/GameManager.h"
#include "gameplay/BackgroundScroller.h"
#include "gameplay/Config.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"

void PlayCamera::Wire(const Wiring& wiring) {
    m_camera = wiring.camera;
    m_animCurve = wiring.animCurve;
    m_bgScroller = wiring.bgScroller;
}

void PlayCamera::OnStart() { m_tr = &Object(); }

bool PlayCamera::SetMove(float targetY) {
    const float t = targetY + TARGET_OFFSET_Y;
    if (Object().Position().y > t) return false;
    m_isMove = true;
    m_targetY = t;
    if (m_bgScroller) m_bgScroller->SetIsMove(true);
    return true;
}

float PlayCamera::GetBottomY() const {
    const float y = Object().Position().y;
    // One line height above the view's lower edge: a camera at 10 gives 10 - 5.68 + 2.01 = 6.33.
    return (y + -Config::SCREEN_HARF_RECT_Y) + Config::BLOCK_LINE_Y;
}

void PlayCamera::SetGameOver(float targetY) {
    m_isMove = false;
    m_targetY = targetY;
    m_initPos = Object().Position();
    m_isGameover = true;
    m_timer = 0.0f;
}

void PlayCamera::OnUpdate() {
    if (m_isGameover) {
        const float s = m_timer;
        const float p = std::clamp(m_animCurve.Evaluate(s), 0.0f, 1.0f);
        const float startHalf = Config::SCREEN_HARF_RECT_Y;
        if (m_camera) m_camera->SetHalfHeight(startHalf + (GAMEOVER_HALF_HEIGHT - startHalf) * p);
        const fc::Vec3 cur = m_tr->Position();
        m_tr->SetPosition(
            fc::Vec3::Lerp(m_initPos, {cur.x, m_targetY + GAMEOVER_RISE_Y, cur.z}, p));
        m_timer += GetTime().deltaTime;
        // Tests the time used for this frame's pose, so the curve is evaluated at 1 or later
        // before the zoom ends.
        if (s >= 1.0f) {
            if (m_camera) m_camera->SetHalfHeight(GAMEOVER_HALF_HEIGHT);
            m_isGameover = false;
        }
        return;
    }
    if (!m_isMove) return;
    fc::Vec3 p = m_tr->Position();
    p.y += MOVE_SPEED * GetTime().smoothDeltaTime;
    m_tr->SetPosition(p);
    // A step may overshoot, so the height is set back to the exact target.
    if (p.y >= m_targetY) {
        m_isMove = false;
        p.y = m_targetY;
        m_tr->SetPosition(p);
        GameManager::Instance()->SetFadeInOutPosition(p);
        if (m_bgScroller) m_bgScroller->SetIsMove(false);
    }
}
