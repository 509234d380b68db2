// One moving element of the home panel: it flies off when the play begins.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/render/AnimationCurve.h"

namespace fc {
class RectTransform;
}

/// Once started, each frame adds a step to the element's anchored position: the point between
/// its first height and half the design height at twice the elapsed time, times the curve
/// there. The step is per frame, so the distance grows with the frames drawn. After just over
/// MOVE_TIME seconds of game time the element hides itself.
class HomeUI final : public fc::Behaviour {
public:
    static constexpr float MOVE_TIME = 0.5f;

    /// The factor of each step over normalised time 0..1 (set by the scene).
    void SetAnimCurve(fc::AnimationCurve curve) { m_animCurve = std::move(curve); }

    void OnStart() override;
    void OnUpdate() override;
    void SetMove() { m_isMove = true; }

    bool IsMove() const { return m_isMove; }

private:
    fc::AnimationCurve m_animCurve;
    fc::RectTransform* m_tr = nullptr;
    fc::Vec2 m_initPos;
    fc::Vec2 m_targetPos;
    bool m_isMove = false;
    float m_timer = 0.0f;
};
