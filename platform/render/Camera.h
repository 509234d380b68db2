// The orthographic camera that world sprites are drawn through.
#pragma once

#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {

class Engine;

/// Its object's world position is the centre of the view. The view is 2 x HalfHeight world
/// units tall and as wide as the render target's aspect makes it, so one unit is
/// renderHeight / (2 x HalfHeight) pixels (100 at 1136 pixels and the default 5.68).
class Camera final : public Behaviour {
public:
    static constexpr float DEFAULT_HALF_HEIGHT = 5.68f;

    Camera();
    ~Camera() override;

    /// The active and enabled camera of the current engine drawn with: the first one tagged
    /// "MainCamera", else the first one made. nullptr when there is none.
    static Camera* Main();
    /// The same for a given engine.
    static Camera* MainOf(const Engine& engine);

    /// Half the view's height in world units (the orthographic size).
    float HalfHeight() const { return m_halfHeight; }
    void SetHalfHeight(float halfHeight) { m_halfHeight = halfHeight; }
    /// The colour the view is cleared to before the world is drawn.
    fc::Color BackgroundColor() const { return m_background; }
    void SetBackgroundColor(fc::Color color) { m_background = color; }

    /// World point to render pixels (top-left origin, y down) for a target of the given size.
    Vec2 WorldToScreen(Vec3 world, int targetWidth, int targetHeight) const;
    /// Render pixels to a world point on the plane of the camera.
    Vec3 ScreenToWorld(Vec2 screen, int targetWidth, int targetHeight) const;

private:
    float m_halfHeight = DEFAULT_HALF_HEIGHT;
    fc::Color m_background{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace fc
