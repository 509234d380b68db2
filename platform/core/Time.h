// The engine's clocks, advanced once a frame by the engine.
#pragma once

#include <cstdint>

namespace fc {

/// Frame clocks. Game time is the frame's step x timeScale, one frame's share capped at
/// MAX_DELTA_TIME; unscaled time ignores the scale (fades and popups run on it). The host gives
/// every logic frame FIXED_FRAME, so that a frame is the same at any display rate.
struct Time {
    static constexpr float MAX_DELTA_TIME = 1.0f / 3.0f;
    /// The step of every logic frame the host runs.
    static constexpr float FIXED_FRAME = 1.0f / 60.0f;

    float deltaTime = 0.0f;          ///< game seconds of this frame
    float unscaledDeltaTime = 0.0f;  ///< real seconds of this frame
    /// The game seconds of this frame as a climb at an even pace reads them: the frames are
    /// steps of equal length, so nothing is left to smooth and this is deltaTime.
    float smoothDeltaTime = 0.0f;
    float timeScale = 1.0f;          ///< 0 pauses game time; set by the game
    double time = 0.0;               ///< game seconds since start
    double unscaledTime = 0.0;       ///< real seconds since start
    int64_t frameCount = 0;          ///< frames begun, the current one included

    /// Advances the clocks by one frame of `realDelta` seconds.
    void Advance(float realDelta);
};

}  // namespace fc
