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
    /// Sets the device screen; the host screen is then the same (no frame is cut from it).
    static void SetDeviceSize(int width, int height);

    /// A part of the host screen in pixels, top-left origin.
    struct Frame {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Frame&) const = default;
    };
    /// The frame the game runs in on a host screen: the whole screen unless it is wider than
    /// tall, then the full-height portrait frame of the design shape (640 x 1136), centred. A
    /// screen wider than tall makes no playable field for the game, so the host stands in for a
    /// phone of the design shape there.
    static Frame FrameIn(int width, int height);
    /// The screen the host shows the game on (--screen, the window's shape). The device screen
    /// becomes its frame (FrameIn), so the game's resolution rule runs on a phone's shape.
    static void SetHostScreen(int width, int height);
    static int HostWidth();
    static int HostHeight();
    /// FrameIn(HostWidth(), HostHeight()).
    static Frame HostFrame();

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
