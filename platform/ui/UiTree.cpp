/*
 * Walks each root canvas's tree by recursion, passing the parent's frame and the current clip down
 * as arguments, so every node is complete before the visitor sees it and siblings cannot affect
 * one another.
 */
#include "platform/ui/UiTree.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectMask2D.h"

namespace fc {
namespace {

void Visit(const Canvas& canvas, GameObject& object, const UiFrame& frame,
           const std::optional<Rect>& clip, const std::function<void(const UiNode&)>& visit) {
    UiNode node;
    node.object = &object;
    node.canvas = &canvas;
    node.frame = frame;
    node.screenRect = RectTransform::CanvasToScreen(canvas, frame.CanvasRect());
    // The clip from above only; an object's own mask limits its children, not itself.
    node.clip = clip;
    node.mirroredX = frame.scale.x < 0.0f;
    node.mirroredY = frame.scale.y < 0.0f;
    visit(node);

    std::optional<Rect> childClip = clip;
    // Nested masks narrow the clip: one spanning x 0 to 100 inside another spanning 50 to 200
    // leaves 50 to 100.
    if (const auto* mask = object.GetComponent<RectMask2D>(); mask && mask->Enabled())
        childClip = clip ? Rect::Intersect(*clip, node.screenRect) : node.screenRect;
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        GameObject* child = object.Child(i);
        if (!child->ActiveSelf()) continue;
        Visit(canvas, *child, RectTransform::ChildFrame(frame, *child), childClip, visit);
    }
}

}  // namespace

void UiTree::Walk(const Engine& engine, const std::function<void(const UiNode&)>& visit) {
    for (Canvas* canvas : Canvas::RootCanvases(engine))
        Visit(*canvas, canvas->Object(), RectTransform::CanvasFrame(*canvas), std::nullopt, visit);
}

}  // namespace fc
