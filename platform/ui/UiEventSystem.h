// The interface's touch step: host overlays first, then the game's buttons.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Math.h"

namespace fc {

class Engine;
class Input;

/// Called by the host once a frame, after input is read (PollEvents and any injected taps)
/// and before Engine::Step, so button handlers run within the frame whose touch pressed them.
class UiEventSystem final {
public:
    /// While a host overlay is up it takes input first (RouteOverlayTouch, RouteOverlayKeys)
    /// and nothing reaches the interface. Otherwise each touch beginning this frame presses
    /// the button under it (UiHitTest::ButtonAt) — inside a ScrollRect on release instead, and
    /// only if the touch moved at most ScrollRect::DRAG_THRESHOLD — then each key that went down this frame
    /// presses the top button with that shortcut (UiHitTest::FindButtonByShortcut); the game
    /// still sees those keys. Call once a frame, after the frame's injected input.
    static void Process(Engine& engine, Input& input);

    /// Only the overlay part of Process; safe to call more than once a frame (the display
    /// calls it from PollEvents). While an overlay is up, every touch beginning this frame is
    /// taken from the game; the first one presses the top overlay's button under it, if any.
    /// Returns whether an overlay took a touch.
    static bool RouteOverlayTouch(Input& input);
    /// While a host overlay is up, the frame's keys answer the top overlay as a desktop
    /// dialog does: Enter with its first button (the confirming one), the back key (Escape,
    /// the harness's `back`) with its cancel button (HostOverlay::CancelIndex: a dialog's
    /// refusing button, a screen's "Close"); an overlay without buttons is not answered by
    /// keys. Either way every key and the back key are hidden from the game
    /// (Input::ConsumeKeys), so Escape over a dialog never reaches the game's own back
    /// handling. Keys answer at most one overlay a frame. Returns whether an overlay was up.
    static bool RouteOverlayKeys(Input& input);
    /// The centre, in render pixels of the current canvas target, of the top overlay's button
    /// whose control name is `name` (HostOverlay::ControlName); nullopt when no overlay is up
    /// or it has no such control. A tap there presses it through RouteOverlayTouch.
    static std::optional<Vec2> OverlayControlCenter(const std::string& name);
};

}  // namespace fc
