// The interface's touch step: host overlays first, then the game's buttons.
#pragma once

namespace fc {

class Engine;
class Input;

/// Called by the host once a frame, after input is read (PollEvents and any injected taps)
/// and before Engine::Step, so button handlers run within the frame whose touch pressed them.
class UiEventSystem final {
public:
    /// While a host overlay is up it takes input first (RouteOverlayTouch, RouteOverlayKeys)
    /// and nothing reaches the interface. Otherwise each touch beginning this frame presses
    /// the button under it (UiHitTest::ButtonAt), then each key that went down this frame
    /// presses the top button with that shortcut (UiHitTest::FindButtonByShortcut); the game
    /// still sees those keys. Call once a frame, after the frame's injected input.
    static void Process(Engine& engine, Input& input);

    /// Only the overlay part of Process; safe to call more than once a frame (the display
    /// calls it from PollEvents). Returns whether an overlay took a touch.
    static bool RouteOverlayTouch(Input& input);
    /// While a host overlay is up, the frame's keys answer the top overlay as a desktop
    /// dialog does: Enter with its first button (the confirming one), the back key (Escape)
    /// with its last (the refusing one, or the only "Close"); an overlay without buttons is
    /// not answered by keys. Either way every key and the back key are hidden from the game
    /// (Input::ConsumeKeys), so Escape over a dialog never reaches the game's own back
    /// handling. Keys answer at most one overlay a frame. Returns whether an overlay was up.
    static bool RouteOverlayKeys(Input& input);
};

}  // namespace fc
