// Internal to platform/: a walk over the interface trees in drawing order.
#pragma once

#include <functional>
#include <optional>

#include "platform/render/Rect.h"
#include "platform/ui/RectTransform.h"

namespace fc {

class Canvas;
class Engine;
class GameObject;

/// One active element as drawn: its layout, its rectangle in render pixels, and the clip
/// (render pixels) of the masks above it, if any.
struct UiNode {
    GameObject* object = nullptr;
    const Canvas* canvas = nullptr;
    UiFrame frame;
    Rect screenRect;
    std::optional<Rect> clip;
    bool mirroredX = false;
    bool mirroredY = false;
};

class UiTree final {
public:
    /// Calls `visit` for every object active in the hierarchy under the engine's root
    /// canvases, canvases in drawing order, each tree depth first with parents before
    /// children and siblings in order; inactive objects and everything under them are
    /// skipped. Visiting must not add or remove objects.
    static void Walk(const Engine& engine, const std::function<void(const UiNode&)>& visit);
};

}  // namespace fc
