/*
 * Holds two independent sizes, the device's and the requested rendering one, both starting at 640
 * x 1136. Nothing here touches the display: each SetResolution call raises a counter, even for an
 * unchanged size, which marks a new request.
 */
#include "platform/core/Screen.h"

namespace fc {
namespace {
int s_width = 640;
int s_height = 1136;
int s_renderWidth = 640;
int s_renderHeight = 1136;
int s_requests = 0;
int s_fps = 60;
}  // namespace

int Screen::Width() { return s_width; }
int Screen::Height() { return s_height; }
void Screen::SetDeviceSize(int width, int height) {
    s_width = width;
    s_height = height;
}
void Screen::SetResolution(int width, int height, bool) {
    s_renderWidth = width;
    s_renderHeight = height;
    ++s_requests;
}
int Screen::RenderWidth() { return s_renderWidth; }
int Screen::RenderHeight() { return s_renderHeight; }
int Screen::ResolutionRequests() { return s_requests; }
void Screen::SetTargetFrameRate(int fps) { s_fps = fps; }
int Screen::TargetFrameRate() { return s_fps; }

}  // namespace fc
