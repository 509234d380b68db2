/*
 * Turns one finger's touch into a scroll offset, which is kept in the content's anchored y.
 * OnUpdate waits for a touch to begin over the viewport, then follows that finger from frame to
 * frame until it ends or disappears, with MaxOffset as the limit. OnDisabled forgets the finger,
 * so a drag does not resume when the list is enabled again.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

namespace fc {

float ScrollRect::MaxOffset() const {
    const auto* view = Object().GetComponent<RectTransform>();
    if (!m_content || !view) return 0.0f;
    // The content's local scale brings its height into the viewport's units: 800 x 0.5 = 400 over
    // a viewport 300 high leaves 100.
    const float contentHeight = m_content->RectSize().y * m_content->Object().LocalScale().y;
    return std::max(0.0f, contentHeight - view->RectSize().y);
}

void ScrollRect::OnDisabled() {
    m_tracking = false;
    m_dragging = false;
}

void ScrollRect::OnUpdate() {
    const Input& input = Input::Get();
    const auto* view = Object().GetComponent<RectTransform>();
    if (!m_content || !view) return;
    const std::optional<Rect> screen = view->ScreenRect();
    if (!screen || screen->height <= 0.0f) return;

    std::optional<Touch> touch;
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch t = input.GetTouch(i);
        if (m_tracking && t.fingerId == m_finger) touch = t;
        if (!m_tracking && t.phase == TouchPhase::Began && screen->Contains(t.position)) {
            m_tracking = true;
            m_dragging = false;
            m_finger = t.fingerId;
            m_start = t.position;
            m_startOffset = m_content->AnchoredPosition().y;
            return;
        }
    }
    if (!m_tracking) return;
    if (!touch) {
        m_tracking = m_dragging = false;
        return;
    }
    const Vec2 moved = touch->position - m_start;
    if (!m_dragging && std::hypot(moved.x, moved.y) > DRAG_THRESHOLD) m_dragging = true;
    if (m_dragging) {
        // Render pixels to the viewport's units; the content follows the finger.
        const float unitsPerPixel = view->RectSize().y / screen->height;
        // Touch y grows downwards, so moving up raises the offset: from 50, 40 pixels up at 0.5
        // units each give 70. Measuring from the touch's start keeps rounding from adding up.
        const float offset = std::clamp(m_startOffset - moved.y * unitsPerPixel, 0.0f, MaxOffset());
        const Vec2 p = m_content->AnchoredPosition();
        if (p.y != offset) m_content->SetAnchoredPosition({p.x, offset});
    }
    if (touch->phase == TouchPhase::Ended) m_tracking = m_dragging = false;
}

}  // namespace fc
