/*
 * Places the children in one pass, then sets the element's height from the number placed.
 */
#include "platform/ui/VerticalLayout.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace fc {

void VerticalLayout::Arrange() {
    GameObject& o = Object();
    int count = 0;
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        GameObject* child = o.Child(i);
        // Skipped children do not raise count, so they leave no gap.
        if (!child->ActiveSelf() || child->IsDestroyPending()) continue;
        const Vec3 p = child->LocalPosition();
        // With padding 10 and pitch 50, three children lie at -10, -60 and -110, and the height
        // becomes 170.
        const float y = -(m_padding + static_cast<float>(count) * m_pitch);
        if (p.x != 0.0f || p.y != y) child->SetLocalPosition({0.0f, y, p.z});
        ++count;
    }
    if (auto* rt = o.GetComponent<RectTransform>()) {
        const Vec2 size = rt->SizeDelta();
        const float height = 2.0f * m_padding + static_cast<float>(count) * m_pitch;
        if (size.y != height) rt->SetSizeDelta({size.x, height});
    }
}

}  // namespace fc
