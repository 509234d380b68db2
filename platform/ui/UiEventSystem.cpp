#include "platform/ui/UiEventSystem.h"

#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/host/HostOverlays.h"
#include "platform/input/Input.h"
#include "platform/render/OverlayLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiHitTest.h"

namespace fc {
namespace {

// A touch that went down on a button inside a scrolling list: it presses on release, unless it
// moved far enough to be a drag.
struct PendingClick {
    int64_t finger = 0;
    Vec2 start;
    Ref<Button> button;
};
std::vector<PendingClick> s_pending;

bool InScrollList(const Button& button) {
    for (const GameObject* o = &button.Object(); o; o = o->Parent())
        if (const auto* list = o->GetComponent<ScrollRect>(); list && list->Enabled()) return true;
    return false;
}

}  // namespace

bool UiEventSystem::RouteOverlayTouch(Input& input) {
    if (!HostOverlays::Any() || input.TouchCount() == 0) return false;
    const Touch first = input.GetTouch(0);
    if (first.phase != TouchPhase::Began || !input.ConsumeFirstBegan()) return false;
    // A second finger landing with the first is not the game's either.
    while (input.ConsumeFirstBegan()) {
    }
    const std::vector<HostOverlay> stack = HostOverlays::Snapshot();
    if (stack.empty()) return true;
    const OverlayLayout layout =
        OverlayLayout::For(Canvas::TargetWidth(), Canvas::TargetHeight(), stack.back());
    const int index = layout.ButtonAt(first.position);
    if (index >= 0) HostOverlays::Press(index);
    return true;
}

bool UiEventSystem::RouteOverlayKeys(Input& input) {
    if (!HostOverlays::Any()) return false;
    const bool confirm = input.KeyDown(Key::Enter);
    const bool refuse = input.BackKeyDown();
    input.ConsumeKeys();
    const std::vector<HostOverlay> stack = HostOverlays::Snapshot();
    if (stack.empty() || stack.back().buttons.empty()) return true;
    // Enter and Escape together: confirming is what the player reached for first on a desktop.
    if (confirm)
        HostOverlays::Press(0);
    else if (refuse)
        HostOverlays::Press(stack.back().CancelIndex());
    return true;
}

std::optional<Vec2> UiEventSystem::OverlayControlCenter(const std::string& name) {
    const std::vector<HostOverlay> stack = HostOverlays::Snapshot();
    if (stack.empty()) return std::nullopt;
    const int index = stack.back().ButtonByControl(name);
    if (index < 0) return std::nullopt;
    const OverlayLayout layout =
        OverlayLayout::For(Canvas::TargetWidth(), Canvas::TargetHeight(), stack.back());
    if (index >= static_cast<int>(layout.buttons.size())) return std::nullopt;
    return layout.buttons[index].Center();
}

void UiEventSystem::Process(Engine& engine, Input& input) {
    RouteOverlayTouch(input);
    RouteOverlayKeys(input);
    if (HostOverlays::Any()) return;
    // Find every button first: a handler may change the interface under the next touch.
    std::vector<Ref<Button>> pressed;
    // Held clicks in lists: released where they went down, they press; moved, they are drags.
    for (auto it = s_pending.begin(); it != s_pending.end();) {
        const std::optional<Touch> touch = input.TouchOf(it->finger);
        const Vec2 moved = touch ? touch->position - it->start : Vec2{};
        const bool dragged =
            std::hypot(moved.x, moved.y) > ScrollRect::DRAG_THRESHOLD || !it->button.Get();
        if (!touch || dragged) {
            it = s_pending.erase(it);
            continue;
        }
        if (touch->phase == TouchPhase::Ended) {
            if (UiHitTest::ButtonAt(engine, touch->position) == it->button.Get())
                pressed.push_back(it->button);
            it = s_pending.erase(it);
            continue;
        }
        ++it;
    }
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch t = input.GetTouch(i);
        if (t.phase != TouchPhase::Began) continue;
        Button* b = UiHitTest::ButtonAt(engine, t.position);
        if (!b) continue;
        if (InScrollList(*b))
            s_pending.push_back({t.fingerId, t.position, Ref<Button>(b)});
        else
            pressed.emplace_back(b);
    }
    for (Key key : input.KeysDown())
        if (Button* b = UiHitTest::FindButtonByShortcut(engine, key)) pressed.emplace_back(b);
    // The back key closes the popup on top when one offers it; only otherwise does the game
    // see it (the home screen's question before leaving).
    if (input.BackKeyDown()) {
        if (Button* b = UiHitTest::FindButtonByShortcut(engine, Key::Back)) {
            pressed.emplace_back(b);
            input.ConsumeBack();
        }
    }
    for (const Ref<Button>& b : pressed)
        if (Button* live = b.Get()) live->Press();
}

}  // namespace fc
