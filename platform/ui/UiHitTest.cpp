/*
 * Answers touch and lookup questions by walking the active interface tree in drawing order and
 * letting later matches replace earlier ones, so the result is what is drawn on top. ButtonAt
 * builds on TopControlAt and then climbs the parents, while the two Find methods look at buttons
 * without regard to position or clipping. Nothing is cached, so each call sees the current layout.
 */
#include "platform/ui/UiHitTest.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"

namespace fc {
namespace {

bool TakesTouches(const GameObject& o) {
    if (const auto* image = o.GetComponent<Image>();
        image && image->Enabled() && image->RaycastTarget())
        return true;
    if (const auto* button = o.GetComponent<Button>(); button && button->Enabled()) return true;
    return false;
}

}  // namespace

GameObject* UiHitTest::TopControlAt(const Engine& engine, Vec2 p) {
    GameObject* top = nullptr;
    UiTree::Walk(engine, [&](const UiNode& n) {
        // A masked element can reach beyond its mask; the part outside is not drawn and must not
        // catch touches.
        if (!n.screenRect.Contains(p) || (n.clip && !n.clip->Contains(p))) return;
        if (TakesTouches(*n.object)) top = n.object;
    });
    return top;
}

bool UiHitTest::IsTouchOverControl(const Engine& engine, Vec2 p) {
    return TopControlAt(engine, p) != nullptr;
}

Button* UiHitTest::ButtonAt(const Engine& engine, Vec2 p) {
    for (GameObject* o = TopControlAt(engine, p); o; o = o->Parent()) {
        // The search ends at the nearest enabled button even if it is not interactable, so a
        // greyed-out button does not pass the touch to a parent button.
        if (auto* b = o->GetComponent<Button>(); b && b->Enabled())
            return b->Interactable() ? b : nullptr;
        // Checked after the button, so a button on the canvas object itself still counts, but none
        // above it does.
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

Button* UiHitTest::FindButtonByName(const Engine& engine, const std::string& name) {
    Button* found = nullptr;
    UiTree::Walk(engine, [&](const UiNode& n) {
        if (auto* b = n.object->GetComponent<Button>();
            b && b->Enabled() && b->ControlName() == name)
            found = b;
    });
    return found;
}

Button* UiHitTest::FindButtonByShortcut(const Engine& engine, Key key) {
    if (key == Key::None) return nullptr;
    Button* found = nullptr;
    UiTree::Walk(engine, [&](const UiNode& n) {
        if (auto* b = n.object->GetComponent<Button>();
            b && b->Enabled() && b->Interactable() && b->HasShortcut(key))
            found = b;
    });
    return found;
}

std::optional<Vec2> UiHitTest::ScreenCenter(const GameObject& element) {
    std::optional<UiFrame> frame = RectTransform::FrameOf(element);
    if (!frame) return std::nullopt;
    const Canvas* canvas = nullptr;
    // No break: the last match is the outermost canvas. A frame was found, so there is at least
    // one and the pointer is set.
    for (const GameObject* o = &element; o; o = o->Parent())
        if (const auto* c = o->GetComponent<Canvas>()) canvas = c;
    return RectTransform::CanvasToScreen(*canvas, frame->CanvasRect()).Center();
}

}  // namespace fc
