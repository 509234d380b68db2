// Drags a list's content up and down inside its own rectangle.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {

class RectTransform;

/// Sits on a list's viewport (with a RectMask2D that clips the content to it). A touch that
/// begins over the viewport and moves more than DRAG_THRESHOLD render pixels drags the content
/// with the finger, vertically, within its extent (its top at the viewport's top down to its
/// bottom at the viewport's bottom). Buttons inside press on release instead of touch-down, and
/// only when the touch has not moved beyond the threshold (UiEventSystem), so a drag presses
/// nothing. The content needs a top anchor and pivot; its anchored y is the scroll offset.
class ScrollRect final : public Behaviour {
public:
    static constexpr float DRAG_THRESHOLD = 8.0f;

    void SetContent(RectTransform* content) { m_content = content; }
    RectTransform* Content() const { return m_content; }
    bool IsDragging() const { return m_dragging; }
    /// The largest scroll offset, in the viewport's units (0 when the content fits).
    float MaxOffset() const;

    void OnUpdate() override;
    void OnDisabled() override;

private:
    RectTransform* m_content = nullptr;
    bool m_tracking = false;
    bool m_dragging = false;
    int64_t m_finger = 0;
    Vec2 m_start;
    float m_startOffset = 0.0f;
};

}  // namespace fc
