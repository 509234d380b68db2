/*
 * Works out the size and scale of canvases and picks the root canvases to draw, in order. Each
 * canvas is in a registry from construction to destruction, and RootCanvases filters and sorts
 * that registry. The target size is static and shared by all canvases; scale and size are computed
 * from it on each call, so a resize takes effect at once.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/render/DrawRegistry.h"

namespace fc {
namespace {
// Zero means not set; SetTargetSize stores at least 1, so Screen is no longer asked afterwards.
int s_targetWidth = 0;
int s_targetHeight = 0;
}  // namespace

Canvas::Canvas() : m_sequence(NextDrawSequence()) { DrawRegistry<Canvas>::Add(this); }
Canvas::~Canvas() { DrawRegistry<Canvas>::Remove(this); }

void Canvas::SetTargetSize(int width, int height) {
    s_targetWidth = std::max(1, width);
    s_targetHeight = std::max(1, height);
}
int Canvas::TargetWidth() {
    return s_targetWidth > 0 ? s_targetWidth : std::max(1, Screen::RenderWidth());
}
int Canvas::TargetHeight() {
    return s_targetHeight > 0 ? s_targetHeight : std::max(1, Screen::RenderHeight());
}

float Canvas::ScaleFactor() const {
    return m_referenceHeight > 0.0f ? static_cast<float>(TargetHeight()) / m_referenceHeight : 1.0f;
}

Vec2 Canvas::Size() const {
    const float s = ScaleFactor();
    // With reference height 1080 and a 1280x720 target, the scale is 2/3 and the size 1920x1080
    // units.
    return {static_cast<float>(TargetWidth()) / s, static_cast<float>(TargetHeight()) / s};
}

std::vector<Canvas*> Canvas::RootCanvases(const Engine& engine) {
    std::vector<Canvas*> roots;
    for (Canvas* c : DrawRegistry<Canvas>::All()) {
        if (!c->IsActiveAndEnabled() || &c->GetEngine() != &engine) continue;
        const GameObject* parent = c->Object().Parent();
        if (parent && parent->GetComponentInParent<Canvas>()) continue;
        roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        return a->SortingOrder() != b->SortingOrder() ? a->SortingOrder() < b->SortingOrder()
                                                      : a->DrawSequence() < b->DrawSequence();
    });
    return roots;
}

}  // namespace fc
