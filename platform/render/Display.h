// The screen the game is drawn on: a window, or an offscreen picture when headless.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Picture.h"
#include "platform/render/Rect.h"

namespace fc {

class Engine;
class Input;
class Texture;

/// Draws the engine's loaded scenes at a fixed rendering resolution (render pixels, top-left
/// origin). Windowed: a resizable window with an accelerated, vsynced renderer, opened in the
/// shape of the host screen (Screen::HostWidth/Height) as large as fits the desktop
/// (InitialWindowSize); the frame is drawn at the rendering resolution and shown as large as
/// fits with its aspect, the sides around it filled with the frame's own picture blurred and
/// dimmed; F11 toggles desktop full screen. Headless: SDL's software renderer drawing into an
/// offscreen RGBA picture with the same drawing code; no window and no video device are used.
///
/// The host calls, each frame:
///   events = display.PollEvents(Input::Get());  // starts the input frame, reads the platform
///   ... harness taps (Input::InjectTap), UiEventSystem::Process(engine, Input::Get()) ...
///   engine.Step(dt);
///   display.DrawFrame(engine);
///   display.SaveScreenshot(path);              // when wanted: the frame as drawn
///   display.Present();                         // shows it; paces the loop
/// and SetRenderResolution when the game asks for one (Screen::ResolutionRequests changes).
///
/// Order of drawing: the main camera's background colour; world sprites and particles through
/// Camera::Main by sorting order; canvases by sorting order, each tree in sibling order; the
/// host overlays (HostOverlays::Snapshot, bottom first) as OverlayLayout places them: a dimmed
/// backdrop and a centred box with title, message, thumbnail, link, rows and buttons, or a
/// full-screen picture, scaled to fit the rendering, with its buttons at the top right.
/// Frame-loop thread only.
class Display final {
public:
    /// What the platform reported since the last poll, for the host to act on.
    struct Events {
        bool quit = false;  ///< the window was closed: call engine.Quit()
        /// Focus changes in order: true when focus was lost (engine.SendApplicationPaused(true)),
        /// false when it came back.
        std::vector<bool> pauseChanges;
    };

    /// nullptr (with a line on stderr) when no window or renderer can be made; nullptr with
    /// no line when there is no desktop display to put a window on (no video device, or only
    /// SDL's windowless offscreen or dummy driver where SDL_VIDEODRIVER did not ask for it),
    /// which the caller reports. Sizes are clamped to 1..8192 render pixels.
    static std::unique_ptr<Display> Create(bool headless, int renderWidth, int renderHeight,
                                           std::string title);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool Headless() const;
    /// Changes the rendering resolution (and the canvas size, Canvas::SetTargetSize).
    void SetRenderResolution(int width, int height);
    int RenderWidth() const;
    int RenderHeight() const;

    /// Starts the input frame (Input::BeginFrame), feeds it the platform's touches, mouse
    /// and keys (positions mapped to render pixels through the letterbox; Space is a touch
    /// off every control, Escape and Android back the back key, Return and keypad Enter
    /// Key::Enter, P Key::P; auto-repeats are ignored), lets a host
    /// overlay take a beginning touch (UiEventSystem::RouteOverlayTouch), and reports
    /// window events.
    Events PollEvents(Input& input);
    /// Draws one frame of the engine's loaded scenes (see the class comment).
    void DrawFrame(Engine& engine);
    /// Uploads `texture` now, as its first draw would (and lets its pixels go), so that the
    /// frame that first shows it has no upload to make.
    void Preload(const std::shared_ptr<Texture>& texture);
    /// Shows the drawn frame. Windowed it waits for vsync, or keeps to Screen's target frame
    /// rate with a timer when the renderer has none; headless it returns at once unless timer
    /// pacing is switched on (--realtime).
    void Present();
    void SetTimerPacing(bool on);

    /// Writes the last drawn screen (ReadScreen) as a PNG file; false when reading or writing
    /// fails.
    bool SaveScreenshot(const std::string& path);
    /// What the screen shows: headless on a host screen wider than tall (Screen::FrameIn cuts a
    /// frame from it), the whole host screen with the frame as large as fits in the middle and
    /// its sides drawn as a window draws them; otherwise the frame (ReadPixels).
    std::optional<Picture> ReadScreen();
    /// The last drawn frame, RGBA, render resolution; nullopt when it cannot be read.
    std::optional<Picture> ReadPixels();
    /// One pixel of the last drawn frame; transparent black outside the frame.
    Color ReadPixel(int x, int y);

    /// The part of an output of outWidth x outHeight that shows a frame of renderWidth x
    /// renderHeight: as large as fits with the frame's aspect, centred; the bars are the rest.
    static PixelRect Letterbox(int outWidth, int outHeight, int renderWidth, int renderHeight);
    /// The window a device screen of screenWidth x screenHeight opens in on a desktop whose
    /// usable area is usableWidth x usableHeight: that shape, scaled up or down to 90 % of the
    /// area in its tighter direction. Without a usable area (or with a bad screen size) the
    /// screen size itself, clamped to 1..8192.
    static std::pair<int, int> InitialWindowSize(int screenWidth, int screenHeight, int usableWidth,
                                                 int usableHeight);
    /// A point of the window to render pixels through the letterbox; a point beside the frame
    /// is the nearest point of its edge, as every touch on a phone lands on its screen.
    static Vec2 WindowToRender(Vec2 windowPoint, int windowWidth, int windowHeight, int renderWidth,
                               int renderHeight);

private:
    struct Impl;
    explicit Display(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace fc
