/*
 * Computes where interface elements lie by climbing to the outermost canvas and composing frames
 * on the way back down. A UiFrame holds the pivot's canvas position, the accumulated scale and a
 * rectangle measured from that pivot. CanvasFrame starts the chain and ChildFrame adds one level.
 * Nothing is cached, so each query sees current values but walks through the ancestors again.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"

namespace fc {

Rect UiFrame::CanvasRect() const {
    const float x0 = origin.x + scale.x * rect.x;
    const float x1 = origin.x + scale.x * (rect.x + rect.width);
    const float y0 = origin.y + scale.y * rect.y;
    const float y1 = origin.y + scale.y * (rect.y + rect.height);
    // A negative scale swaps the edges: x0 = 50 and x1 = 20 must give x 20 and width 30.
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

Vec2 RectTransform::AnchoredPosition() const {
    const Vec3 p = Object().LocalPosition();
    return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    const Vec3 p = Object().LocalPosition();
    Object().SetLocalPosition({v.x, v.y, p.z});
}

UiFrame RectTransform::CanvasFrame(const Canvas& canvas) {
    const Vec2 size = canvas.Size();
    return UiFrame{{0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f, size.x, size.y}};
}

UiFrame RectTransform::ChildFrame(const UiFrame& parent, const GameObject& child) {
    // Without a RectTransform a child spans its whole parent, with a centred pivot.
    Vec2 anchorMin{0.0f, 0.0f}, anchorMax{1.0f, 1.0f}, pivot{0.5f, 0.5f}, sizeDelta{0.0f, 0.0f};
    if (const auto* rt = child.GetComponent<RectTransform>()) {
        anchorMin = rt->m_anchorMin;
        anchorMax = rt->m_anchorMax;
        pivot = rt->m_pivot;
        sizeDelta = rt->m_sizeDelta;
    }
    const Rect& pr = parent.rect;
    const Vec2 lo{pr.x + pr.width * anchorMin.x, pr.y + pr.height * anchorMin.y};
    const Vec2 hi{pr.x + pr.width * anchorMax.x, pr.y + pr.height * anchorMax.y};
    // The delta adds to the anchor span: in a parent 200 wide, anchors 0 and 1 with delta -20 give
    // 180. Equal anchors leave the delta as the full size.
    const Vec2 size{hi.x - lo.x + sizeDelta.x, hi.y - lo.y + sizeDelta.y};
    const Vec3 local = child.LocalPosition();
    const Vec2 pivotInParent{lo.x + (hi.x - lo.x) * pivot.x + local.x,
                             lo.y + (hi.y - lo.y) * pivot.y + local.y};
    const Vec3 s = child.LocalScale();
    UiFrame f;
    f.origin = {parent.origin.x + parent.scale.x * pivotInParent.x,
                parent.origin.y + parent.scale.y * pivotInParent.y};
    f.scale = {parent.scale.x * s.x, parent.scale.y * s.y};
    // Measured from the pivot, so that scale acts around it: width 100 with pivot 0.25 runs from
    // -25 to 75.
    f.rect = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    return f;
}

std::optional<UiFrame> RectTransform::FrameOf(const GameObject& object) {
    if (const Canvas* canvas = object.GetComponent<Canvas>()) {
        // A nested canvas is laid out as an element of the outer one.
        if (!object.Parent() || !object.Parent()->GetComponentInParent<Canvas>())
            return CanvasFrame(*canvas);
    }
    // The top was reached without a canvas, so there is no frame to build on.
    if (!object.Parent()) return std::nullopt;
    std::optional<UiFrame> parent = FrameOf(*object.Parent());
    if (!parent) return std::nullopt;
    return ChildFrame(*parent, object);
}

Rect RectTransform::CanvasToScreen(const Canvas& canvas, const Rect& r) {
    const float s = canvas.ScaleFactor();
    const float h = static_cast<float>(Canvas::TargetHeight());
    // Screen y grows downwards, so the upper edge gives the result's y: with h 720 and s 1, y 100
    // and height 50 give 570.
    return {r.x * s, h - (r.y + r.height) * s, r.width * s, r.height * s};
}

Vec2 RectTransform::RectSize() const {
    if (std::optional<UiFrame> f = FrameOf(Object())) return {f->rect.width, f->rect.height};
    // Without a canvas no anchor span is known, which leaves the delta alone.
    return m_sizeDelta;
}

std::optional<Rect> RectTransform::CanvasRect() const {
    std::optional<UiFrame> f = FrameOf(Object());
    if (!f) return std::nullopt;
    return f->CanvasRect();
}

std::optional<Rect> RectTransform::ScreenRect() const {
    std::optional<UiFrame> f = FrameOf(Object());
    if (!f) return std::nullopt;
    const Canvas* canvas = nullptr;
    for (const GameObject* o = &Object(); o; o = o->Parent())
        if (const Canvas* c = o->GetComponent<Canvas>()) canvas = c;  // the outermost one
    // The pointer is set here: FrameOf returns a frame only when the object or an ancestor has a
    // canvas.
    return CanvasToScreen(*canvas, f->CanvasRect());
}

}  // namespace fc
