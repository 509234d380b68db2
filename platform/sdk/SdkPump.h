// Hands SDK results to the game on the frame loop.
#pragma once

#include <cstddef>
#include <functional>

namespace fc {

/// The point of the frame where SDK results reach the game. SDK calls made by the game return
/// at once; their callbacks and notifications are queued here and run by `Update` on the
/// frame-loop thread, never inside the call that asked for them.
class SdkPump final {
public:
    /// Main calls this once a frame, right after `Engine::Step`. In order: waits until the
    /// host's user-interface thread has run what was posted to it (so a dialog asked for in a
    /// frame is up before the next one, and runs repeat exactly); advances the ads by the
    /// current engine's unscaled time; then runs the results queued so far, oldest first.
    /// Results queued while these run wait for the next `Update`.
    static void Update();
    /// Queues `result` for the next `Update`. Thread-safe.
    static void Post(std::function<void()> result);
    /// Count of queued results.
    static size_t Pending();
    /// At application end (and between tests): stops the user-interface and analytics
    /// threads after they have run what was posted to them, and drops queued results.
    /// Threads start again on next use.
    static void Shutdown();
};

}  // namespace fc
