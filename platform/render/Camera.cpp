/*
 * Picks the camera an engine is drawn with and converts between world points and render pixels,
 * both directions sharing one scale so that they undo each other in x and y.
 */
#include "platform/render/Camera.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/DrawRegistry.h"

namespace fc {
namespace {

float PixelsPerUnit(float halfHeight, int targetHeight) {
    // A half height of zero or less gives 0, which WorldToScreen turns into the target's centre
    // and ScreenToWorld into the camera's own position.
    return halfHeight > 0.0f ? static_cast<float>(targetHeight) / (2.0f * halfHeight) : 0.0f;
}

}  // namespace

Camera::Camera() { DrawRegistry<Camera>::Add(this); }
Camera::~Camera() { DrawRegistry<Camera>::Remove(this); }

Camera* Camera::Main() {
    const Engine* engine = Engine::Current();
    return engine ? MainOf(*engine) : nullptr;
}

Camera* Camera::MainOf(const Engine& engine) {
    Camera* first = nullptr;
    // An untagged match is only remembered, so a tagged camera later in the registry still wins.
    for (Camera* c : DrawRegistry<Camera>::All()) {
        if (!c->IsActiveAndEnabled() || &c->GetEngine() != &engine) continue;
        if (c->Object().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

Vec2 Camera::WorldToScreen(Vec3 world, int targetWidth, int targetHeight) const {
    const float ppu = PixelsPerUnit(m_halfHeight, targetHeight);
    const Vec3 c = Object().Position();
    return {targetWidth * 0.5f + (world.x - c.x) * ppu,
            targetHeight * 0.5f - (world.y - c.y) * ppu};
}

Vec3 Camera::ScreenToWorld(Vec2 screen, int targetWidth, int targetHeight) const {
    const float ppu = PixelsPerUnit(m_halfHeight, targetHeight);
    const Vec3 c = Object().Position();
    if (ppu <= 0.0f) return c;
    return {c.x + (screen.x - targetWidth * 0.5f) / ppu,
            c.y - (screen.y - targetHeight * 0.5f) / ppu, c.z};
}

}  // namespace fc
