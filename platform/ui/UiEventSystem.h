// The interface's touch step: host overlays first, then the game's buttons.
#pragma once

namespace fc {

class Engine;
class Input;

/// Called by the host once a frame, after input is read (PollEvents and any injected taps)
/// and before Engine::Step, so button handlers run within the frame whose touch pressed them.
class UiEventSystem final {
public:
    /// While a host overlay is up, a first touch beginning this frame is taken from the game
    /// and, when it lies on a button of the top overlay, answers it (HostOverlays::Press);
    /// nothing else reaches the interface. Otherwise each touch beginning this frame presses
    /// the button under it (UiHitTest::ButtonAt). Call once a frame.
    static void Process(Engine& engine, Input& input);

    /// Only the overlay part of Process; safe to call more than once a frame (the display
    /// calls it from PollEvents). Returns whether an overlay took a touch.
    static bool RouteOverlayTouch(Input& input);
};

}  // namespace fc
