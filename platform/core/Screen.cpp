/*
 * Keeps the screen sizes in file-level statics shared by the calls: the device size, the host
 * size, and the resolution and frame rate asked for. SetDeviceSize makes the first two equal,
 * while SetHostScreen derives the device size from the host size through FrameIn. Requests are
 * only stored here, to be read back through the getters.
 */
#include "platform/core/Screen.h"

#include <algorithm>
#include <cstdint>

namespace fc {
namespace {
int s_width = 640;
int s_height = 1136;
int s_renderWidth = 640;
int s_renderHeight = 1136;
int s_hostWidth = 640;
int s_hostHeight = 1136;
int s_requests = 0;

// The design screen, the shape of the phone the game was made for.
constexpr int DESIGN_WIDTH = 640;
constexpr int DESIGN_HEIGHT = 1136;
int s_fps = 60;
}  // namespace

int Screen::Width() { return s_width; }
int Screen::Height() { return s_height; }
void Screen::SetDeviceSize(int width, int height) {
    s_width = s_hostWidth = width;
    s_height = s_hostHeight = height;
}

Screen::Frame Screen::FrameIn(int width, int height) {
    if (width <= height || height <= 0) return {0, 0, width, height};
    // Rounded up, so that the resolution rule keeps the design width 640 on the frame.
    const int64_t w =
        (static_cast<int64_t>(height) * DESIGN_WIDTH + DESIGN_HEIGHT - 1) / DESIGN_HEIGHT;
    const int frameWidth = static_cast<int>(std::min<int64_t>(w, width));
    // A 1920 x 1080 host screen gives a width of 609 (608.45 rounded up) and x = 1311 / 2 = 655.
    return {(width - frameWidth) / 2, 0, frameWidth, height};
}

void Screen::SetHostScreen(int width, int height) {
    const Frame frame = FrameIn(width, height);
    s_width = frame.width;
    s_height = frame.height;
    s_hostWidth = width;
    s_hostHeight = height;
}

int Screen::HostWidth() { return s_hostWidth; }
int Screen::HostHeight() { return s_hostHeight; }
Screen::Frame Screen::HostFrame() { return FrameIn(s_hostWidth, s_hostHeight); }
void Screen::SetResolution(int width, int height, bool) {
    s_renderWidth = width;
    s_renderHeight = height;
    // Counts a repeated request for the same size too.
    ++s_requests;
}
int Screen::RenderWidth() { return s_renderWidth; }
int Screen::RenderHeight() { return s_renderHeight; }
int Screen::ResolutionRequests() { return s_requests; }
void Screen::SetTargetFrameRate(int fps) { s_fps = fps; }
int Screen::TargetFrameRate() { return s_fps; }

}  // namespace fc
