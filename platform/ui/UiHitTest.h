// Which interface controls lie under a point of the screen.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/input/Input.h"

namespace fc {

class Button;
class Engine;
class GameObject;

/// Points are render pixels (top-left origin, y down), as Input reports touches. A control
/// is an active element that takes touches: an enabled Image with RaycastTarget, or an
/// enabled Button; a mask above it must also contain the point.
class UiHitTest final {
public:
    /// The touch at `screenPoint` lies over a control (so the game should not treat it as a
    /// tap on the play field).
    static bool IsTouchOverControl(const Engine& engine, Vec2 screenPoint);
    /// The control drawn last (on top) at the point, or nullptr.
    static GameObject* TopControlAt(const Engine& engine, Vec2 screenPoint);
    /// The button a touch at the point presses: the enabled, interactable Button on the top
    /// control or its nearest parent with one. nullptr when a non-button covers the point.
    static Button* ButtonAt(const Engine& engine, Vec2 screenPoint);
    /// The enabled button with this control name on an active object (the one drawn on top
    /// when several match), or nullptr.
    static Button* FindButtonByName(const Engine& engine, const std::string& name);
    /// The enabled, interactable button with this shortcut on an active object, the one drawn
    /// on top when several have it; nullptr for none or Key::None.
    static Button* FindButtonByShortcut(const Engine& engine, Key key);
    /// Centre of an element's rectangle in render pixels; nullopt when it is not under a
    /// canvas.
    static std::optional<Vec2> ScreenCenter(const GameObject& element);
};

}  // namespace fc
