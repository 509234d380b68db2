// The device screen and the rendering resolution the game asks for.
#pragma once

namespace fc {

/// Set by the host (the device screen, from --screen) and by the game (the rendering
/// resolution and frame-rate target); the host applies the game's requests to the display.
class Screen final {
public:
    /// The device screen in pixels.
    static int Width();
    static int Height();
    static void SetDeviceSize(int width, int height);

    /// Asks for a rendering resolution in pixels (full screen when `fullScreen`).
    static void SetResolution(int width, int height, bool fullScreen);
    static int RenderWidth();
    static int RenderHeight();
    /// Counts SetResolution calls, so the host can tell a new request.
    static int ResolutionRequests();

    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();
};

}  // namespace fc
