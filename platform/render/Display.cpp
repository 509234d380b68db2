/*
 * Draws an engine's world, interface and host overlays into one frame of render pixels, shows that
 * frame in an SDL window or keeps it in memory when headless, and turns SDL events into touches
 * and keys. One frame goes from event polling to drawing to presenting, and presenting also paces
 * the loop. A windowed frame is a texture that follows its size on the window, while all drawing
 * code keeps using render pixels through a scale. Textures, text and overlay pictures are uploaded
 * on first use into caches tied to the renderer, so a new frame size drops them and starts a new
 * generation. Screenshots read the frame back at render size.
 */
#include "platform/render/Display.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>
#include <unordered_map>

#include <SDL.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/host/HostOverlays.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/OverlayLayout.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRasterizer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiTree.h"

namespace fc {
namespace {

// Bounds each side of the frame, of the host screen and of the first window. At this limit a row
// of four-byte pixels is 32768 bytes, well within the int pitches handed to SDL.
constexpr int MAX_SIDE = 8192;
// Counted in drawn frames, not in time: at 60 frames a second it is ten seconds.
constexpr int PRUNE_EVERY_FRAMES = 600;
// Overlay pictures use this limit as well as overlay texts. At 60 frames a second an entry
// outlives its last use by about two seconds, so an overlay that closes and soon reopens needs no
// new upload.
constexpr int OVERLAY_TEXT_KEEP_FRAMES = 120;
constexpr Color OVERLAY_BACKDROP{0.0f, 0.0f, 0.0f, 0.6f};
constexpr Color OVERLAY_BOX{0.97f, 0.97f, 0.97f, 1.0f};
constexpr Color OVERLAY_INK{0.12f, 0.12f, 0.14f, 1.0f};
constexpr Color OVERLAY_BUTTON{0.16f, 0.42f, 0.78f, 1.0f};
constexpr Color OVERLAY_BUTTON_INK{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color OVERLAY_LINK{0.10f, 0.36f, 0.80f, 1.0f};
constexpr Color OVERLAY_ROW_STRIPE{0.0f, 0.0f, 0.0f, 0.05f};
constexpr Color OVERLAY_ROW_MARKED{1.0f, 0.86f, 0.45f, 1.0f};
constexpr Color OVERLAY_FULL_SCREEN{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Color OVERLAY_CLOSE_PLATE{0.0f, 0.0f, 0.0f, 0.65f};
// Beside a frame narrower than the window: the frame's own picture blurred to a few dozen
// pixels and dimmed, so the scene's colours and the heights of its lines carry on into the
// sides without drawing the eye; a soft shadow marks the frame's edges.
constexpr int BLUR_SMALLEST_SIDE = 32;
// A share of the blurred picture's width for the left and right bands and of its height for the
// top and bottom ones.
constexpr int SIDE_BAND_PERCENT = 15;
// Red, green and blue multipliers out of 255, so 92 keeps about 36 percent of the red, and the
// blue is kept a little more.
constexpr Uint8 SIDE_DIM[3] = {92, 96, 110};
// One strip per value, from the frame's edge outwards. Adding a value widens the shadow by one
// more strip.
constexpr float SIDE_SHADOW_ALPHAS[] = {0.45f, 0.3f, 0.18f, 0.08f};

// Renderer generations are never reused, so a texture's cached upload from a renderer that
// is gone can never be mistaken for a live one.
std::atomic<uint64_t> s_nextGeneration{1};

// Starts only what is not yet running. SDL counts each start of a subsystem, and a call that finds
// all the flags set adds nothing to that count.
bool EnsureSubsystem(Uint32 flags) {
    if (SDL_WasInit(flags) == flags) return true;
    if (SDL_InitSubSystem(flags) != 0) {
        std::fprintf(stderr, "display: SDL init failed: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

// A window a person can see: SDL's video started on a desktop display. Without one SDL falls
// back to a windowless driver, and the game would run unseen; that driver only when asked.
bool DesktopVideo() {
    // Starts video itself when needed, because the driver's name is known only afterwards. On a
    // false result video may therefore be left running, and the caller has to shut it down.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // A windowless driver counts as wanted when the environment or the hint names one; an empty
    // setting is the same as none.
    return (asked && *asked) || (hint && *hint);
}

// Clamped before scaling, so that 1.2 gives 255 instead of wrapping round in eight bits. Rounding
// is to the nearest, so 0.5 becomes 128.
Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Corner and size are rounded apart, so a picture drawn at its own size is never stretched by
// a pixel wherever it lands (stretching is also the software renderer's slow path).
SDL_Rect Snap(float x0, float y0, float x1, float y1) {
    // From 10.4 to 20.6 the width is 10.2 and becomes 10. Rounding the two edges instead would
    // give 10 and 21, a width of 11.
    return {static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
            static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
}

SDL_Rect Snap(const Rect& r) { return Snap(r.x, r.y, r.x + r.width, r.y + r.height); }

// The part above the next lower whole number, so -0.25 gives 0.75 and a negative offset wraps the
// same way as a positive one. For a tiny negative input float rounding can make the result exactly
// 1, which callers must allow for.
float Frac(float v) { return v - std::floor(v); }

// The frame `frame` (frameW x frameH) into `dst` of the renderer's current output of
// outW x outH, with the sides around it drawn (see SIDE_DIM). `blur` holds the halving
// textures, made on first use for this frame size and renderer.
void DrawFrameInWindow(SDL_Renderer* renderer, std::vector<SDL_Texture*>& blur, SDL_Texture* frame,
                       int frameW, int frameH, int outW, int outH, const SDL_Rect& dst) {
    // True as soon as the frame leaves some of the output uncovered; otherwise the whole blur is
    // skipped.
    const bool sides = dst.x > 0 || dst.y > 0 || dst.w < outW || dst.h < outH;
    // The blur passes below switch the render target, so the caller's target is kept and set again
    // before anything visible is drawn.
    SDL_Texture* saved = SDL_GetRenderTarget(renderer);
    SDL_Texture* blurred = nullptr;
    if (sides) {
        // An empty list means the chain has to be made for the present frame size. A 640 x 1136
        // frame gives 320 x 568, 160 x 284, 80 x 142 and 40 x 71, and the next width, 20, is under
        // the limit. Whoever changes the frame's size or its renderer must destroy and clear the
        // list, or the old sizes stay in use.
        if (blur.empty()) {
            for (int w = frameW / 2, h = frameH / 2;
                 w >= BLUR_SMALLEST_SIDE && h >= BLUR_SMALLEST_SIDE; w /= 2, h /= 2) {
                SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_TARGET, w, h);
                // The textures made so far still serve as a shorter chain with a weaker blur.
                if (!t) break;
                SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
                blur.push_back(t);
            }
        }
        // Each halving with linear filtering averages 2 x 2 pixels: a box blur, cheap.
        SDL_Texture* from = frame;
        // Blending is off for the copies, so the frame's alpha cannot let old contents of the blur
        // textures show through.
        SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
        for (SDL_Texture* t : blur) {
            // Each texture is filled from the one before it, so the order of the list, largest
            // first, is what makes every step a halving.
            SDL_SetRenderTarget(renderer, t);
            SDL_SetTextureColorMod(from, 255, 255, 255);
            SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer, from, nullptr, nullptr);
            from = t;
        }
        // With no blur texture, for instance for a frame under 64 pixels on one side, this stays
        // null and the sides remain the black of the clear below.
        if (from != frame) blurred = from;
    }
    SDL_SetRenderTarget(renderer, saved);
    // The clear and the bands need the whole output, whatever viewport or clip the drawing before
    // has left.
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (blurred) {
        // Each side is the frame's outer band next to it, mirrored at the edge and stretched:
        // the backdrop and the rows of lines carry on at their heights, what happens in the
        // middle of the frame stays there.
        int bw = 0, bh = 0;
        SDL_QueryTexture(blurred, nullptr, nullptr, &bw, &bh);
        // For a blurred picture of 40 x 71 the bands are 6 columns wide and 10 rows high. The
        // lower bound keeps the source rectangle from becoming empty.
        const int bandW = std::max(1, bw * SIDE_BAND_PERCENT / 100);
        const int bandH = std::max(1, bh * SIDE_BAND_PERCENT / 100);
        SDL_SetTextureColorMod(blurred, SIDE_DIM[0], SIDE_DIM[1], SIDE_DIM[2]);
        SDL_SetTextureBlendMode(blurred, SDL_BLENDMODE_NONE);
        // In order left, right, top and bottom. The flip puts the frame's outermost column or row
        // right beside its edge, so the colours meet there. With a 640 x 1136 frame on a 1920 x
        // 1080 output the frame takes 608 pixels from x = 656, and the left and right bands are
        // 656 wide each.
        const struct {
            SDL_Rect src, dst;
            SDL_RendererFlip flip;
        } bands[4] = {
            {{0, 0, bandW, bh}, {0, 0, dst.x, outH}, SDL_FLIP_HORIZONTAL},
            {{bw - bandW, 0, bandW, bh},
             {dst.x + dst.w, 0, outW - dst.x - dst.w, outH},
             SDL_FLIP_HORIZONTAL},
            {{0, 0, bw, bandH}, {0, 0, outW, dst.y}, SDL_FLIP_VERTICAL},
            {{0, bh - bandH, bw, bandH},
             {0, dst.y + dst.h, outW, outH - dst.y - dst.h},
             SDL_FLIP_VERTICAL},
        };
        // A frame that fills the output in one direction has empty bands there, and these are
        // skipped.
        for (const auto& band : bands)
            if (band.dst.w > 0 && band.dst.h > 0)
                SDL_RenderCopyEx(renderer, blurred, &band.src, &band.dst, 0.0, nullptr, band.flip);
        SDL_SetTextureColorMod(blurred, 255, 255, 255);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        // The shadow grows with the output: at 1080 pixels of height a strip is 3 pixels and the
        // four strips reach 12 pixels out. Below 720 it stays at 1 pixel.
        const int strip = std::max(1, outH / 360);
        int i = 0;
        for (float alpha : SIDE_SHADOW_ALPHAS) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, static_cast<Uint8>(std::lround(alpha * 255)));
            // Rectangles are placed by their top-left corner, so the left and top strips start at
            // the far distance and the right and bottom ones at the near distance. For the second
            // strip at 3 pixels that is 6 before the frame and 3 after it.
            const int in = strip * i, out = strip * (i + 1);
            const SDL_Rect shadows[4] = {{dst.x - out, dst.y, strip, dst.h},
                                         {dst.x + dst.w + in, dst.y, strip, dst.h},
                                         {dst.x, dst.y - out, dst.w, strip},
                                         {dst.x, dst.y + dst.h + in, dst.w, strip}};
            for (const SDL_Rect& r : shadows) SDL_RenderFillRect(renderer, &r);
            ++i;
        }
    }
    // The frame goes on last, untinted and without blending, so its pixels replace the clear below
    // them whatever their alpha is.
    SDL_SetTextureColorMod(frame, 255, 255, 255);
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer, frame, nullptr, &dst);
}

// One thing to draw in a world pass, with its sorting keys copied out. Exactly one of the two
// pointers is set. They are plain pointers and good only for the pass that collected them.
struct WorldItem {
    int order;
    float z;
    uint64_t sequence;
    SpriteRenderer* sprite;
    ParticleSystem* particles;
};

}  // namespace

// Holds the SDL objects and the caches made from them. Everything that belongs to a renderer must
// be destroyed before that renderer, which is why the caches are emptied in one place.
struct Display::Impl {
    bool headless = false;
    SDL_Window* window = nullptr;
    // Windowed it exists from creation on; headless it is null until EnsureFrame makes it, so
    // headless paths must ask for that first.
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // headless frame
    SDL_Texture* target = nullptr;   // windowed frame, shown letterboxed
    std::optional<SDL_Rect> uiClip;  // the list the interface item being drawn is cut to
    std::vector<SDL_Texture*> blur;  // the sides' blur of the frame (DrawFrameInWindow)
    // The windowed frame's own pixels: its size on the window (FitTarget), drawn in render
    // pixels through a scale, so that it is sharp at any window height.
    int targetWidth = 0;
    int targetHeight = 0;
    // The render resolution, each side from 1 to MAX_SIDE. The drawing methods place things in
    // these units, also when the target texture has another size.
    int width = 0;
    int height = 0;
    // The host screen (Screen::HostWidth/Height when made): headless screenshots of a screen
    // wider than tall show all of it, the frame with its sides.
    int hostWidth = 0;
    int hostHeight = 0;
    // The window in its own units (touches) and in drawable pixels, read again whenever it
    // changes; a window manager may never tell, and SDL's guess is then all there is.
    int windowWidth = 0;
    int windowHeight = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    // What ToggleFullScreen last did, not what the window manager made of it.
    bool fullScreen = false;
    SDL_Rect windowedPlace{0, 0, 0, 0};  // where the window was before full screen
    // Compared with the owner in a texture's slot. A new value makes the handles cached there
    // count as foreign.
    uint64_t generation = 0;
    // Taken from what the renderer reports, as asking for it does not mean getting it. Pace relies
    // on it to hold the loop back.
    bool vsync = false;
    // Paces by the clock even when the renderer waits for the display, and is the one way a
    // headless run is paced at all.
    bool timerPacing = false;
    bool frameFailed = false;  // the headless frame could not be made; said once
    // Empty until the first Present. With clock pacing it holds the time a frame was due rather
    // than the time it really came, so small delays do not add up.
    std::optional<std::chrono::steady_clock::time_point> lastPresent;
    uint64_t frame = 0;

    // The texture is held weakly, so the cache does not keep it alive. A null SDL texture records
    // an upload that failed.
    struct Upload {
        std::weak_ptr<Texture> texture;
        SDL_Texture* sdl = nullptr;
    };
    std::unordered_map<uint64_t, Upload> uploads;

    // The pictures made for one Text, together with the inputs they were made from; RasterOf
    // compares these to decide whether they still hold.
    struct TextRaster {
        // The map is keyed by address, and a later Text may be made at the address of one that is
        // gone. The token tells the two apart.
        std::weak_ptr<char> owner;
        uint64_t version = 0;
        int pixelSize = 0;
        int wrap = 0;
        float outlinePixels = 0.0f;
        SDL_Texture* sdl = nullptr;
        int w = 0;
        int h = 0;
        SDL_Texture* outline = nullptr;  // Pad(outlinePixels) larger on each side
        int pad = 0;
    };
    std::unordered_map<const Text*, TextRaster> texts;

    // A rendered overlay string. A null texture is kept too, so a string that cannot be rendered
    // is not tried again each frame.
    struct OverlayText {
        SDL_Texture* sdl = nullptr;
        int w = 0;
        int h = 0;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<std::string, OverlayText> overlayTexts;

    // Uploads of overlay pictures, by the picture they came from (which may be freed while the
    // overlay is gone, and its address reused: the weak owner tells).
    struct OverlayPicture {
        std::weak_ptr<const Picture> owner;
        SDL_Texture* sdl = nullptr;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<const Picture*, OverlayPicture> overlayPictures;

    // Refilled by each world pass and kept as a member so that its storage is reused.
    std::vector<WorldItem> items;

    // The order matters: textures go before the renderer that made them, and the renderer goes
    // before the surface or window it draws on.
    ~Impl() {
        DropRendererResources();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
    }

    // Destroys what was made with the renderer but not the renderer itself, and leaves the caches
    // empty so that a second call finds nothing. Slots in the textures may still hold handles
    // destroyed here. Code that goes on drawing must call MakeTarget next, whose new generation
    // makes Get pass over them.
    void DropRendererResources() {
        for (auto& [id, u] : uploads)
            if (u.sdl) SDL_DestroyTexture(u.sdl);
        uploads.clear();
        for (auto& [t, r] : texts) DestroyRaster(r);
        texts.clear();
        for (auto& [k, o] : overlayTexts)
            if (o.sdl) SDL_DestroyTexture(o.sdl);
        overlayTexts.clear();
        for (auto& [k, o] : overlayPictures)
            if (o.sdl) SDL_DestroyTexture(o.sdl);
        overlayPictures.clear();
        if (target) SDL_DestroyTexture(target);
        target = nullptr;
        for (SDL_Texture* t : blur) SDL_DestroyTexture(t);
        blur.clear();
    }

    // Remakes the windowed frame at w x h pixels; the old one stays when that fails.
    void FitTarget(int w, int h) {
        // Does nothing without a target, for an empty size such as a minimised window can give, or
        // when the size already fits. The last check matters because Present calls this after each
        // windowed frame.
        if (!target || w <= 0 || h <= 0 || (w == targetWidth && h == targetHeight)) return;
        SDL_Texture* fitted =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!fitted) return;
        SDL_SetTextureScaleMode(fitted, SDL_ScaleModeLinear);
        // The old texture must not be the current target when it is destroyed.
        if (SDL_GetRenderTarget(renderer) == target) SDL_SetRenderTarget(renderer, nullptr);
        SDL_DestroyTexture(target);
        target = fitted;
        targetWidth = w;
        targetHeight = h;
        // The blur chain was sized from the old frame; emptied, it is made anew the next time
        // sides are drawn.
        for (SDL_Texture* t : blur) SDL_DestroyTexture(t);
        blur.clear();
    }

    // Draws into the frame in render pixels.
    void DrawIntoTarget() {
        // Headless, and where SDL letterboxes by itself, there is no target and drawing already
        // goes to the right place.
        if (!target) return;
        SDL_SetRenderTarget(renderer, target);
        // Set after the target, because SDL starts a texture target at scale 1. The axes are
        // scaled apart since the fitted sides are rounded: 640 x 1136 shown at 608 x 1080 gives
        // 0.95 across and about 0.9507 down.
        SDL_RenderSetScale(renderer, static_cast<float>(targetWidth) / width,
                           static_cast<float>(targetHeight) / height);
    }

    void ReadWindowSize() {
        if (!window) return;
        // Window units and drawable pixels can differ on dense displays. Touches are reckoned in
        // the first and the frame is placed with the second.
        SDL_GetWindowSize(window, &windowWidth, &windowHeight);
        // The renderer answers with its target's size while one is set.
        SDL_Texture* drawingTo = SDL_GetRenderTarget(renderer);
        if (drawingTo) SDL_SetRenderTarget(renderer, nullptr);
        if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0)
            SDL_GL_GetDrawableSize(window, &outputWidth, &outputHeight);
        // Setting the target again does not bring back the scale it had; DrawIntoTarget sets that
        // at the start of the next frame.
        if (drawingTo) SDL_SetRenderTarget(renderer, drawingTo);
    }

    // F11. Full screen is asked of the window manager, and the window is also placed over the
    // whole display itself: without a window manager the request changes nothing on the
    // screen while SDL takes the window for full size. Going back puts the window where it
    // was, which SDL alone leaves at the display's size there.
    void ToggleFullScreen() {
        if (!fullScreen) {
            // Read before the border and size change, as this is the one record of where the
            // window has to return to.
            SDL_GetWindowPosition(window, &windowedPlace.x, &windowedPlace.y);
            SDL_GetWindowSize(window, &windowedPlace.w, &windowedPlace.h);
            SDL_Rect bounds{0, 0, 0, 0};
            const int index = SDL_GetWindowDisplayIndex(window);
            // With no known display index the first display is taken. If the bounds cannot be
            // read, the window is left as it is and only the full-screen request is made.
            if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) == 0 && bounds.w > 0) {
                SDL_SetWindowBordered(window, SDL_FALSE);
                SDL_SetWindowPosition(window, bounds.x, bounds.y);
                SDL_SetWindowSize(window, bounds.w, bounds.h);
            }
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            fullScreen = true;
        } else {
            SDL_SetWindowFullscreen(window, 0);
            SDL_SetWindowBordered(window, SDL_TRUE);
            // A saved size of zero would mean there is no place to go back to, so the window keeps
            // what SDL gives it.
            if (windowedPlace.w > 0 && windowedPlace.h > 0) {
                SDL_SetWindowSize(window, windowedPlace.w, windowedPlace.h);
                SDL_SetWindowPosition(window, windowedPlace.x, windowedPlace.y);
            }
            fullScreen = false;
        }
        // Read at once, not just on a size event, so the next touch and the next frame use the new
        // size.
        ReadWindowSize();
    }

    // Clears the pointers as well, so the entry can be filled again or destroyed twice without
    // harm.
    static void DestroyRaster(TextRaster& r) {
        if (r.sdl) SDL_DestroyTexture(r.sdl);
        if (r.outline) SDL_DestroyTexture(r.outline);
        r.sdl = r.outline = nullptr;
    }

    // The surface only wraps the picture's pixels, and the texture gets a copy of them, so the
    // picture may go after the call. It must hold width x height x 4 bytes in red, green, blue,
    // alpha order. Returns null on failure, and callers cache that null as they would a texture.
    SDL_Texture* FromPicture(const Picture& p) {
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba.data()), p.width,
                                               p.height, 32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!s) return nullptr;
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }

    SDL_Texture* Get(const std::shared_ptr<Texture>& t) {
        Texture::RendererSlot& slot = t->Slot();
        // The usual path: the slot was filled by this renderer, so no map is searched. The handle
        // may be null when the upload failed.
        if (slot.owner == generation) return static_cast<SDL_Texture*>(slot.handle);
        // Another display drew it last: look in this display's own uploads first.
        auto it = uploads.find(t->Id());
        SDL_Texture* sdl = nullptr;
        // Two displays that draw the same texture in turn overwrite each other's slot. Each then
        // finds its own upload here instead of making another.
        if (it != uploads.end()) {
            sdl = it->second.sdl;
        } else {
            sdl = FromPicture(t->Pixels());
            if (!sdl)
                std::fprintf(stderr, "display: cannot upload texture %s: %s\n", t->Name().c_str(),
                             SDL_GetError());
            // The renderer keeps its own copy; a file's pixels decode again if ever needed.
            t->ReleasePixels();
            uploads.emplace(t->Id(),
                            Upload{t, sdl});  // a failure is kept so it is not retried every frame
        }
        // From now on the check at the top answers for this texture, until another display draws
        // it or the generation changes.
        slot.owner = generation;
        slot.handle = sdl;
        return sdl;
    }

    // Drops uploads and text pictures whose owners are gone. They hold their owners weakly and
    // hear nothing of their end, so this runs from time to time; overlay caches are cleaned after
    // each drawing of the overlays instead.
    void Prune() {
        for (auto it = uploads.begin(); it != uploads.end();) {
            if (std::shared_ptr<Texture> texture = it->second.texture.lock()) {
                // Pixels decoded again since the upload (to encode the share picture) go too.
                texture->ReleasePixels();
                ++it;
            } else {
                if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
                it = uploads.erase(it);
            }
        }
        // The key may point to a Text that no longer exists, so it is not followed here and only
        // the token is asked.
        for (auto it = texts.begin(); it != texts.end();) {
            if (it->second.owner.expired()) {
                DestroyRaster(it->second);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Starts a generation for the current width and height. The earlier textures must already be
    // dropped: the target pointer is overwritten without being freed, and headless the renderer
    // itself is destroyed here.
    bool MakeTarget() {
        generation = s_nextGeneration++;
        targetWidth = width;
        targetHeight = height;
        if (headless) {
            // Made when first drawn or read: most headless runs never draw a frame.
            if (renderer) SDL_DestroyRenderer(renderer);
            if (surface) SDL_FreeSurface(surface);
            renderer = nullptr;
            surface = nullptr;
            return true;
        }
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   width, height);
        if (target) {
            SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
            // Switches SDL's own letterboxing off, since Present places the frame itself and draws
            // beside it.
            SDL_RenderSetLogicalSize(renderer, 0, 0);
            SDL_SetRenderTarget(renderer, target);
        } else {
            // No render targets: let SDL letterbox the window itself.
            SDL_RenderSetLogicalSize(renderer, width, height);
        }
        return true;
    }

    // The headless frame, made on first use. False (with one line) when it cannot be made.
    bool EnsureFrame() {
        // A windowed display passes here at once, as its renderer is made on creation.
        if (renderer) return true;
        if (!headless) return false;
        if (!surface)
            surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        // The software renderer draws straight into the surface's memory. If it fails the surface
        // is kept, so a later call tries just the renderer again; the message is still printed
        // once.
        if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer && !frameFailed) {
            std::fprintf(stderr, "display: cannot make the frame: %s\n", SDL_GetError());
            frameFailed = true;
        }
        return renderer != nullptr;
    }

    // Draws `src` of `tex` into `dst`, the picture shifted by `offset` (in sizes of the
    // region, y up as texture coordinates go) with wrapping: up to four pieces.
    void CopyWrapped(SDL_Texture* tex, const PixelRect& src, const SDL_Rect& dst, Vec2 offset,
                     SDL_RendererFlip flip) {
        // The shift is in whole texels. For a region 64 wide an offset of 0.25, or 1.25, gives 16,
        // and -0.25 gives 48. The clamp holds the result inside the region when Frac rounds up to
        // 1.
        const int su =
            std::clamp(static_cast<int>(std::lround(Frac(offset.x) * src.width)), 0, src.width);
        const int sv =
            std::clamp(static_cast<int>(std::lround(Frac(offset.y) * src.height)), 0, src.height);
        // Columns: the region from su to its right edge first, then its start.
        const int dxSplit = static_cast<int>(
            std::lround(static_cast<double>(dst.w) * (src.width - su) / src.width));
        // Rows (top-down): the bottom sv texel rows of the region land on the top of the view.
        const int dySplit =
            static_cast<int>(std::lround(static_cast<double>(dst.h) * sv / src.height));
        // Source texels from s0 up to but not including s1, and view pixels from d0 to d1 counted
        // from the view's own corner.
        struct Span {
            int s0, s1, d0, d1;
        };
        const Span cols[2] = {{src.x + su, src.x + src.width, 0, dxSplit},
                              {src.x, src.x + su, dxSplit, dst.w}};
        // With 32 texel rows, a shift of 8 and a view 64 high, rows 24 to 31 land on the top 16
        // pixels and rows 0 to 23 below them.
        const Span rows[2] = {{src.y + src.height - sv, src.y + src.height, 0, dySplit},
                              {src.y, src.y + src.height - sv, dySplit, dst.h}};
        for (const Span& r : rows) {
            // A shift of zero along an axis leaves one of its spans empty, so the four pieces
            // become two or one.
            if (r.s1 <= r.s0 || r.d1 <= r.d0) continue;
            for (const Span& c : cols) {
                if (c.s1 <= c.s0 || c.d1 <= c.d0) continue;
                const SDL_Rect s{c.s0, r.s0, c.s1 - c.s0, r.s1 - r.s0};
                SDL_Rect d{dst.x + c.d0, dst.y + r.d0, c.d1 - c.d0, r.d1 - r.d0};
                // Flipping a piece mirrors only its inside, so its place must be mirrored too. In
                // a view 128 wide the piece from 0 to 96 moves to start at 32, and the one from 96
                // to 128 moves to 0.
                if (flip & SDL_FLIP_HORIZONTAL) d.x = dst.x + (dst.w - c.d1);
                if (flip & SDL_FLIP_VERTICAL) d.y = dst.y + (dst.h - r.d1);
                if (flip == SDL_FLIP_NONE)
                    SDL_RenderCopy(renderer, tex, &s, &d);
                else
                    SDL_RenderCopyEx(renderer, tex, &s, &d, 0.0, nullptr, flip);
            }
        }
    }

    void Fill(const SDL_Rect& r, Color c) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        SDL_RenderFillRect(renderer, &r);
    }

    // A picture region into a rect, tinted. Solid white textures become plain fills.
    void Blit(const std::shared_ptr<Texture>& texture, const PixelRect& region, const SDL_Rect& dst,
              Color tint, SDL_RendererFlip flip, const Vec2* wrapOffset) {
        // The cases below run from cheap to costly: nothing visible, a plain fill, then an upload
        // with a wrapped, a cut or a simple copy. Later steps divide by the sides of the
        // destination, so empty ones must end here.
        if (dst.w <= 0 || dst.h <= 0 || tint.a <= 0.0f) return;
        // White multiplied by the tint is the tint, so no texture needs to be uploaded.
        if (texture->IsSolidWhite()) {
            Fill(dst, tint);
            return;
        }
        SDL_Texture* tex = Get(texture);
        if (!tex) return;
        // The modulation stays on the SDL texture, which other sprites may share, so it is set
        // anew for each copy.
        SDL_SetTextureColorMod(tex, ToByte(tint.r), ToByte(tint.g), ToByte(tint.b));
        SDL_SetTextureAlphaMod(tex, ToByte(tint.a));
        // Wrapping comes before the interface clip. Only world sprites pass an offset, and the
        // clip is not set while they are drawn.
        if (wrapOffset && (wrapOffset->x != 0.0f || wrapOffset->y != 0.0f)) {
            CopyWrapped(tex, region, dst, *wrapOffset, flip);
            return;
        }
        // The cut by triangles is kept for pictures that cross the clip's edge; one wholly inside
        // takes the plain copy.
        if (uiClip && !Inside(dst, *uiClip)) {
            CopyCut(tex, texture->Width(), texture->Height(), region, dst, *uiClip, tint, flip);
            return;
        }
        const SDL_Rect src{region.x, region.y, region.width, region.height};
        if (flip == SDL_FLIP_NONE)
            SDL_RenderCopy(renderer, tex, &src, &dst);
        else
            SDL_RenderCopyEx(renderer, tex, &src, &dst, 0.0, nullptr, flip);
    }

    // Shared edges count as inside, so a picture exactly as large as the clip is not cut.
    static bool Inside(const SDL_Rect& r, const SDL_Rect& clip) {
        return r.x >= clip.x && r.y >= clip.y && r.x + r.w <= clip.x + clip.w &&
               r.y + r.h <= clip.y + clip.h;
    }

    // The part of `dst` inside `clip`, its picture cut at the same place in texture
    // coordinates: SDL's own clipping cuts the source in whole texels, and a picture of few
    // texels (a 1x1 colour) then loses the texel it is made of. Drawn as a fan of four
    // triangles: the software renderer turns two triangles that make a rectangle back into a
    // copy of whole texels.
    void CopyCut(SDL_Texture* tex, int texW, int texH, const PixelRect& region,
                 const SDL_Rect& dst, const SDL_Rect& clip, Color tint, SDL_RendererFlip flip) {
        SDL_Rect part;
        // A picture wholly outside the clip ends here, and the texture's sides are checked because
        // the coordinates below divide by them.
        if (!SDL_IntersectRect(&dst, &clip, &part) || texW <= 0 || texH <= 0) return;
        // Turns a pixel column into a texture coordinate. With the destination at 100 and 50 wide,
        // and a region of the first 10 columns in a texture of 20, column 125 lies halfway and
        // gives 5 / 20 = 0.25. Flipped, column 110 lies at 0.8 and gives 0.4.
        auto u = [&](int x) {
            float f = static_cast<float>(x - dst.x) / static_cast<float>(dst.w);
            if (flip & SDL_FLIP_HORIZONTAL) f = 1.0f - f;
            return (static_cast<float>(region.x) + f * static_cast<float>(region.width)) /
                   static_cast<float>(texW);
        };
        auto v = [&](int y) {
            float f = static_cast<float>(y - dst.y) / static_cast<float>(dst.h);
            if (flip & SDL_FLIP_VERTICAL) f = 1.0f - f;
            return (static_cast<float>(region.y) + f * static_cast<float>(region.height)) /
                   static_cast<float>(texH);
        };
        const SDL_Color c{ToByte(tint.r), ToByte(tint.g), ToByte(tint.b), ToByte(tint.a)};
        const float x0 = static_cast<float>(part.x), x1 = static_cast<float>(part.x + part.w);
        const float y0 = static_cast<float>(part.y), y1 = static_cast<float>(part.y + part.h);
        const float xm = (x0 + x1) * 0.5f, ym = (y0 + y1) * 0.5f;
        // Texture coordinates run evenly across the part, so the mean of the edges is the right
        // value for the centre and the picture is not bent there.
        const float um = (u(part.x) + u(part.x + part.w)) * 0.5f;
        const float vm = (v(part.y) + v(part.y + part.h)) * 0.5f;
        const SDL_Vertex corners[5] = {
            {{x0, y0}, c, {u(part.x), v(part.y)}},
            {{x1, y0}, c, {u(part.x + part.w), v(part.y)}},
            {{x1, y1}, c, {u(part.x + part.w), v(part.y + part.h)}},
            {{x0, y1}, c, {u(part.x), v(part.y + part.h)}},
            {{xm, ym}, c, {um, vm}},
        };
        // Each group of three is the centre, corner 4, with two neighbouring corners, going once
        // round the rectangle.
        static constexpr int TRIANGLES[12] = {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0};
        // The tint goes with the corners.
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_RenderGeometry(renderer, tex, corners, 5, TRIANGLES, 12);
    }

    void DrawSprite(const SpriteRenderer& sr, const Vec3& cam, float ppu) {
        const std::shared_ptr<Sprite>& sprite = sr.Sprite();
        const std::shared_ptr<Material>& material = sr.SharedMaterial();
        std::shared_ptr<Texture> texture;
        PixelRect region;
        Vec2 size, pivot{0.5f, 0.5f};
        // A material's texture replaces the sprite's picture and is shown whole, but a sprite that
        // is also set still decides size and pivot. With neither a material texture nor a sprite
        // there is nothing to draw.
        if (material && material->MainTexture()) {
            texture = material->MainTexture();
            region = {0, 0, texture->Width(), texture->Height()};
            size = {texture->Width() / Sprite::DEFAULT_PIXELS_PER_UNIT,
                    texture->Height() / Sprite::DEFAULT_PIXELS_PER_UNIT};
            if (sprite) {
                size = sprite->WorldSize();
                pivot = sprite->Pivot();
            }
        } else if (sprite) {
            texture = sprite->Texture();
            region = sprite->Region();
            size = sprite->WorldSize();
            pivot = sprite->Pivot();
        } else {
            return;
        }
        const GameObject& o = sr.Object();
        const Vec3 pos = o.Position();
        const Vec3 scale = o.LossyScale();
        // A flip mirrors about the pivot, as a negative scale does.
        const float w = size.x * scale.x * (sr.FlipX() ? -1.0f : 1.0f);
        const float h = size.y * scale.y * (sr.FlipY() ? -1.0f : 1.0f);
        const float x0 = pos.x - pivot.x * w, x1 = x0 + w;
        const float y0 = pos.y - pivot.y * h, y1 = y0 + h;
        // The edges are put in order because a mirrored sprite has them swapped; the sign of the
        // width and height survives as the flip flags.
        const float left = std::min(x0, x1), right = std::max(x0, x1);
        const float bottom = std::min(y0, y1), top = std::max(y0, y1);
        const float cx = width * 0.5f, cy = height * 0.5f;
        // World y goes up and pixel y goes down, so the top edge is subtracted from the middle. At
        // 1136 pixels of height and 100 pixels per unit, an edge one unit above the camera lands
        // on row 468.
        const SDL_Rect dst = Snap(cx + (left - cam.x) * ppu, cy - (top - cam.y) * ppu,
                                  cx + (right - cam.x) * ppu, cy - (bottom - cam.y) * ppu);
        // Sprites wholly outside the frame stop here, before their texture would be uploaded.
        if (dst.x >= width || dst.y >= height || dst.x + dst.w <= 0 || dst.y + dst.h <= 0) return;
        int flip = SDL_FLIP_NONE;
        if (w < 0.0f) flip |= SDL_FLIP_HORIZONTAL;
        if (h < 0.0f) flip |= SDL_FLIP_VERTICAL;
        const Vec2 offset = material ? material->MainTextureOffset() : Vec2{};
        Blit(texture, region, dst, sr.Color(), static_cast<SDL_RendererFlip>(flip),
             material ? &offset : nullptr);
    }

    void DrawParticles(const ParticleSystem& ps, const Vec3& cam, float ppu) {
        const std::shared_ptr<Sprite>& configured = ps.Settings().sprite;
        const std::shared_ptr<Sprite>& sprite = configured ? configured : Sprite::WhiteSquare();
        // Particles are sized by their width, and the height follows from the sprite's region. A
        // region without width counts as square, which avoids dividing by zero.
        const float aspect = sprite->Region().width > 0
                                 ? static_cast<float>(sprite->Region().height) /
                                       static_cast<float>(sprite->Region().width)
                                 : 1.0f;
        const float cx = width * 0.5f, cy = height * 0.5f;
        for (const ParticleSystem::Particle& p : ps.Particles()) {
            const float w = ps.SizeAt(p) * ppu;
            const float h = w * aspect;
            const float sx = cx + (p.position.x - cam.x) * ppu;
            const float sy = cy - (p.position.y - cam.y) * ppu;
            // A particle's position is its middle, whatever pivot its sprite has.
            const SDL_Rect dst = Snap(sx - w * 0.5f, sy - h * 0.5f, sx + w * 0.5f, sy + h * 0.5f);
            Blit(sprite->Texture(), sprite->Region(), dst, p.color, SDL_FLIP_NONE, nullptr);
        }
    }

    // The world in two passes: what lies behind the interface, then (front = true) the sprites
    // ordered at or above SpriteRenderer::IN_FRONT_OF_INTERFACE, such as the scene fader.
    void DrawWorld(const Engine& engine, bool front) {
        Camera* camera = Camera::MainOf(engine);
        // Just the first pass clears. The second runs over the finished world and interface, which
        // a clear would wipe out.
        if (!front) {
            const Color bg = camera ? camera->BackgroundColor() : Color{0.0f, 0.0f, 0.0f, 1.0f};
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b),
                                   ToByte(bg.a));
            SDL_RenderClear(renderer);
        }
        // Without a camera the frame keeps the background alone. A half height of zero would make
        // the scale below divide by zero.
        if (!camera || camera->HalfHeight() <= 0.0f) return;

        items.clear();
        for (SpriteRenderer* sr : DrawRegistry<SpriteRenderer>::All()) {
            // Renderers of other engines are passed over, so engines can draw in one process
            // without showing each other's objects.
            if (!sr->IsActiveAndEnabled() || &sr->GetEngine() != &engine) continue;
            if ((sr->SortingOrder() >= SpriteRenderer::IN_FRONT_OF_INTERFACE) != front) continue;
            items.push_back(
                {sr->SortingOrder(), sr->Object().Position().z, sr->DrawSequence(), sr, nullptr});
        }
        for (ParticleSystem* ps : DrawRegistry<ParticleSystem>::All()) {
            // Particle systems belong to the first pass whatever their sorting order is, so they
            // never cover the interface.
            if (front || ps->Particles().empty() || !ps->IsActiveAndEnabled() ||
                &ps->GetEngine() != &engine)
                continue;
            items.push_back({ps->Settings().sortingOrder, ps->Object().Position().z,
                             ps->DrawSequence(), nullptr, ps});
        }
        // Sorted by order, then depth, then draw sequence. The sequence settles ties, since
        // std::sort may put equal items in any order and they could change places from frame to
        // frame.
        std::sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
            if (a.order != b.order) return a.order < b.order;
            if (a.z != b.z) return a.z > b.z;  // farther first
            return a.sequence < b.sequence;
        });
        const Vec3 cam = camera->Object().Position();
        const float ppu = static_cast<float>(height) / (2.0f * camera->HalfHeight());
        for (const WorldItem& item : items) {
            if (item.sprite)
                DrawSprite(*item.sprite, cam, ppu);
            else
                DrawParticles(*item.particles, cam, ppu);
        }
    }

    // Returns the cached pictures for a text, made again when the text, its size, wrap or outline
    // width has changed. The entry stays at its address while other texts are added, but is gone
    // after Prune or a new render resolution, so callers use it at once.
    TextRaster* RasterOf(const Text& text, int pixelSize, int wrap, float outlinePixels) {
        TextRaster& r = texts[&text];
        const std::weak_ptr<char> token = text.Token();
        // Neither token ordered before the other means they share one owner. A new entry has an
        // empty owner and fails this test, as does an entry left by an earlier Text at the same
        // address.
        const bool sameOwner =
            !r.owner.owner_before(token) && !token.owner_before(r.owner) && !r.owner.expired();
        if (sameOwner && r.version == text.Version() && r.pixelSize == pixelSize &&
            r.wrap == wrap && r.outlinePixels == outlinePixels)
            return &r;
        DestroyRaster(r);
        // The new inputs are stored before rendering, so a text that cannot be rendered keeps null
        // pictures and is not tried again until one of them changes.
        r = TextRaster{token, text.Version(), pixelSize, wrap, outlinePixels};
        TextStyle style;
        style.pixelSize = pixelSize;
        style.bold = text.Bold();
        style.wrapWidth = wrap;
        style.align = text.HorizontalAlignment();
        style.lineSpacing = text.LineSpacing();
        if (std::optional<Picture> p = TextRasterizer::Render(text.GetText(), style)) {
            r.sdl = FromPicture(*p);
            r.w = p->width;
            r.h = p->height;
            // The outline is derived from the glyph picture and kept apart, so each can be drawn
            // in its own colour.
            if (std::optional<Picture> o = TextRasterizer::Outline(*p, outlinePixels)) {
                r.outline = FromPicture(*o);
                r.pad = TextRasterizer::Pad(outlinePixels);
            }
        }
        return &r;
    }

    // 0 is the start, 1 the middle and anything else the end: a size of 40 in a space of 100 from
    // 10 lands on 10, 40 or 70. The alignment enums are cast to these numbers, so their order must
    // match. Contents larger than the space stick out, evenly when centred.
    static float Aligned(float start, float space, float size, int where) {
        return where == 0   ? start
               : where == 1 ? start + (space - size) * 0.5f
                            : start + space - size;
    }

    void Tinted(SDL_Texture* tex, const SDL_Rect& dst, Color color) {
        if (!tex || color.a <= 0.0f) return;
        SDL_SetTextureColorMod(tex, ToByte(color.r), ToByte(color.g), ToByte(color.b));
        SDL_SetTextureAlphaMod(tex, ToByte(color.a));
        SDL_RenderCopy(renderer, tex, nullptr, &dst);
    }

    // The glyph picture aligned in `box`; an outline picture, `pad` pixels larger on each
    // side, under it at the same place.
    void DrawTextIn(SDL_Texture* tex, int w, int h, const Rect& box, float scaleX, float scaleY,
                    int hAlign, int vAlign, Color color, SDL_Texture* outline = nullptr,
                    int pad = 0, Color outlineColor = {}) {
        if (!tex) return;
        const float dw = w * scaleX, dh = h * scaleY;
        const float x = Aligned(box.x, box.width, dw, hAlign);
        const float y = Aligned(box.y, box.height, dh, vAlign);
        if (outline) {
            // The padding is scaled like the glyphs, so the outline keeps surrounding them at any
            // scale.
            const float px = pad * scaleX, py = pad * scaleY;
            Tinted(outline, Snap(x - px, y - py, x + dw + px, y + dh + py), outlineColor);
        }
        Tinted(tex, Snap(x, y, x + dw, y + dh), color);
    }

    // Draws the nodes in the order the walk visits them, so later ones cover earlier ones, and on
    // one object the text covers the image.
    void DrawUi(const Engine& engine) {
        bool clipped = false;
        UiTree::Walk(engine, [&](const UiNode& n) {
            const auto* image = n.object->GetComponent<Image>();
            const auto* text = n.object->GetComponent<Text>();
            const bool drawsImage = image && image->Enabled();
            const bool drawsText = text && text->Enabled() && !text->GetText().empty();
            if (!drawsImage && !drawsText) return;
            // The clip is set in two places: SDL's own cuts fills and text, and uiClip tells Blit
            // when a picture needs the finer cut.
            if (n.clip) {
                const SDL_Rect c = Snap(*n.clip);
                SDL_RenderSetClipRect(renderer, &c);
                uiClip = c;
                clipped = true;
            } else if (clipped) {
                SDL_RenderSetClipRect(renderer, nullptr);
                uiClip.reset();
                clipped = false;
            }
            if (drawsImage) DrawImage(*image, n);
            if (drawsText) DrawText(*text, n);
        });
        // The last node may have been clipped, and the clip must not reach the world sprites and
        // overlays drawn next.
        if (clipped) SDL_RenderSetClipRect(renderer, nullptr);
        uiClip.reset();
    }

    void DrawImage(const Image& image, const UiNode& n) {
        Rect box = n.screenRect;
        const std::shared_ptr<Sprite>& sprite = image.Sprite();
        // An image without a sprite is a plain rectangle of its colour.
        if (!sprite) {
            Fill(Snap(box), image.Color());
            return;
        }
        // The picture shrinks to fit and is centred: in a box of 200 x 100 a region of 50 x 100
        // has aspect 0.5, so it becomes 50 x 100 and starts 75 further right.
        if (image.PreserveAspect() && sprite->Region().width > 0 && sprite->Region().height > 0) {
            const float aspect = static_cast<float>(sprite->Region().width) /
                                 static_cast<float>(sprite->Region().height);
            const float w = std::min(box.width, box.height * aspect);
            const float h = w / aspect;
            box = {box.x + (box.width - w) * 0.5f, box.y + (box.height - h) * 0.5f, w, h};
        }
        int flip = SDL_FLIP_NONE;
        if (n.mirroredX) flip |= SDL_FLIP_HORIZONTAL;
        if (n.mirroredY) flip |= SDL_FLIP_VERTICAL;
        Blit(sprite->Texture(), sprite->Region(), Snap(box), image.Color(),
             static_cast<SDL_RendererFlip>(flip), nullptr);
    }

    // A window's frame drawn larger than its render pixels gets its text made at that size,
    // so that it is not blown up; smaller or headless, text is made at render pixels.
    float TextSharpening() const {
        return target && targetHeight > height ? static_cast<float>(targetHeight) / height
                                               : 1.0f;
    }

    void DrawText(const Text& text, const UiNode& n) {
        const float sharp = TextSharpening();
        // Raster sizes include the sharpening, and the drawing below divides it out again. Font
        // size 20 at canvas scale 1.5 with sharpening 2 is made at 60 pixels, placed as 30 render
        // pixels and enlarged to 60 by the target's scale, so the glyphs keep their own pixels.
        const float canvasScale = n.canvas->ScaleFactor() * sharp;
        const int pixelSize =
            std::max(1, static_cast<int>(std::lround(text.FontSize() * canvasScale)));
        // Zero stands for no wrapping, so a wrapping text is given at least 1 even when its frame
        // is narrower.
        const int wrap =
            text.Wrap()
                ? std::max(1, static_cast<int>(std::lround(n.frame.rect.width * canvasScale)))
                : 0;
        const float outlinePixels = text.OutlineWidth() * canvasScale;
        TextRaster* r = RasterOf(text, pixelSize, wrap, outlinePixels);
        // The sign of the scale is dropped, so text in a mirrored node stays readable.
        DrawTextIn(r->sdl, r->w, r->h, n.screenRect, std::abs(n.frame.scale.x) / sharp,
                   std::abs(n.frame.scale.y) / sharp, static_cast<int>(text.HorizontalAlignment()),
                   static_cast<int>(text.VerticalAlignment()), text.Color(), r->outline, r->pad,
                   text.OutlineColor());
    }

    // The key holds everything that shapes the picture: size 24, bold, wrapped at 300 is "24b300|"
    // and then the string. The colour is left out because it is applied when drawing. The result
    // stays valid until DrawOverlays clears old entries after the last overlay.
    OverlayText* OverlayTextOf(const std::string& s, int size, bool bold, int wrap) {
        const std::string key =
            std::to_string(size) + (bold ? "b" : "r") + std::to_string(wrap) + "|" + s;
        auto it = overlayTexts.find(key);
        if (it == overlayTexts.end()) {
            OverlayText t;
            TextStyle style;
            style.pixelSize = size;
            style.bold = bold;
            style.wrapWidth = wrap;
            style.align = HorizontalAlign::Center;
            if (std::optional<Picture> p = TextRasterizer::Render(s, style)) {
                t.sdl = FromPicture(*p);
                t.w = p->width;
                t.h = p->height;
            }
            it = overlayTexts.emplace(key, t).first;
        }
        it->second.lastUsed = frame;
        return &it->second;
    }

    SDL_Texture* PictureTexture(const std::shared_ptr<const Picture>& picture) {
        auto it = overlayPictures.find(picture.get());
        // An expired owner means that the entry belongs to an earlier picture at the same address.
        // Its texture is destroyed and a new one made.
        if (it != overlayPictures.end() && !it->second.owner.expired()) {
            it->second.lastUsed = frame;
            return it->second.sdl;
        }
        if (it != overlayPictures.end()) {
            if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
            overlayPictures.erase(it);
        }
        // An invalid picture is remembered with a null texture and then draws nothing.
        OverlayPicture o{picture, picture->IsValid() ? FromPicture(*picture) : nullptr, frame};
        overlayPictures.emplace(picture.get(), o);
        return o.sdl;
    }

    // The picture as large as fits `into`, centred, keeping its aspect.
    void DrawPictureIn(const std::shared_ptr<const Picture>& picture, const Rect& into) {
        SDL_Texture* tex = PictureTexture(picture);
        if (!tex || picture->width <= 0 || picture->height <= 0) return;
        // The smaller ratio decides: 400 x 200 into 300 x 300 gives 0.75, so 300 x 150 with 75
        // pixels free above and below. Small pictures are enlarged in the same way.
        const float k = std::min(into.width / static_cast<float>(picture->width),
                                 into.height / static_cast<float>(picture->height));
        const float pw = picture->width * k, ph = picture->height * k;
        const float x = into.x + (into.width - pw) * 0.5f, y = into.y + (into.height - ph) * 0.5f;
        const SDL_Rect dst = Snap(x, y, x + pw, y + ph);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_RenderCopy(renderer, tex, nullptr, &dst);
    }

    void OverlayLine(const std::string& s, int size, bool bold, const Rect& in, int hAlign,
                     Color ink) {
        // Draws one unwrapped line, centred vertically; only the horizontal alignment is the
        // caller's.
        if (s.empty()) return;
        OverlayText* t = OverlayTextOf(s, size, bold, 0);
        DrawTextIn(t->sdl, t->w, t->h, in, 1.0f, 1.0f, hAlign, 1, ink);
    }

    void DrawOverlay(const HostOverlay& overlay) {
        // The layout is worked out from the render size on each drawing, so an overlay follows a
        // change of resolution without being told.
        const OverlayLayout l = OverlayLayout::For(width, height, overlay);
        if (overlay.fullScreen) {
            Fill(SDL_Rect{0, 0, width, height}, OVERLAY_FULL_SCREEN);
        } else {
            Fill(SDL_Rect{0, 0, width, height}, OVERLAY_BACKDROP);
            Fill(Snap(l.box), OVERLAY_BOX);
        }
        const bool pictureShown = overlay.picture && overlay.picture->IsValid();
        if (pictureShown) DrawPictureIn(overlay.picture, l.picture);
        const Color ink = overlay.fullScreen ? OVERLAY_BUTTON_INK : OVERLAY_INK;
        // A full-screen overlay with a valid picture shows it in place of title and message;
        // without one the two are drawn instead.
        if (!overlay.fullScreen || !pictureShown) {
            if (!overlay.title.empty()) {
                OverlayText* t = OverlayTextOf(overlay.title, l.titleSize, true, l.titleWrap);
                DrawTextIn(t->sdl, t->w, t->h, l.title, 1.0f, 1.0f, 1, 1, ink);
            }
            if (!overlay.message.empty() && !l.message.Empty()) {
                OverlayText* t =
                    OverlayTextOf(overlay.message, l.messageSize, false, l.messageWrap);
                // A box cut to the screen clips its message rather than cover the buttons.
                const SDL_Rect clip = Snap(l.message);
                SDL_RenderSetClipRect(renderer, &clip);
                DrawTextIn(t->sdl, t->w, t->h, l.message, 1.0f, 1.0f, 1, 0, ink);
                SDL_RenderSetClipRect(renderer, nullptr);
            }
        }
        if (!overlay.link.empty()) {
            OverlayText* t = OverlayTextOf(overlay.link, l.linkSize, false, l.linkWrap);
            DrawTextIn(t->sdl, t->w, t->h, l.link, 1.0f, 1.0f, 1, 1, OVERLAY_LINK);
        }
        // Stops at the shorter of the two lists, so rows the layout had no room for are left out.
        for (size_t i = 0; i < l.rows.size() && i < overlay.rows.size(); ++i) {
            const HostOverlayRow& row = overlay.rows[i];
            const Rect& r = l.rows[i];
            if (row.marked)
                Fill(Snap(r), OVERLAY_ROW_MARKED);
            else if (i % 2 == 1)
                Fill(Snap(r), OVERLAY_ROW_STRIPE);
            // The columns follow the row's height: at 40 pixels the inset is 12 and the rank 56
            // wide, so the name starts at 68. The value is aligned to the right edge, less the
            // inset.
            const float inset = r.height * 0.3f;
            const float rankWidth = r.height * 1.4f;
            OverlayLine(row.rank, l.rowSize, true, {r.x + inset, r.y, rankWidth, r.height}, 0, ink);
            OverlayLine(row.name, l.rowSize, row.marked,
                        {r.x + inset + rankWidth, r.y, r.width * 0.6f, r.height}, 0, ink);
            OverlayLine(row.value, l.rowSize, true, {r.x, r.y, r.width - inset, r.height}, 2, ink);
        }
        for (size_t i = 0; i < l.buttons.size(); ++i) {
            if (i < l.inPicture.size() && l.inPicture[i]) continue;  // the picture draws it
            Fill(Snap(l.buttons[i]), overlay.fullScreen ? OVERLAY_CLOSE_PLATE : OVERLAY_BUTTON);
            // The overlay's captions are read by the layout's index, so the layout must not hold
            // more buttons than the overlay.
            OverlayText* t = OverlayTextOf(overlay.buttons[i], l.buttonSize, true,
                                           static_cast<int>(l.buttons[i].width));
            DrawTextIn(t->sdl, t->w, t->h, l.buttons[i], 1.0f, 1.0f, 1, 1, OVERLAY_BUTTON_INK);
        }
    }

    void DrawOverlays() {
        // Works on a copy of the overlays, drawn in order, so the last one lies on top.
        const std::vector<HostOverlay> stack = HostOverlays::Snapshot();
        for (const HostOverlay& overlay : stack) DrawOverlay(overlay);
        for (auto it = overlayTexts.begin(); it != overlayTexts.end();) {
            // Cleaning comes after the drawing, when the entries just used carry this frame's
            // number and are kept.
            if (frame - it->second.lastUsed > OVERLAY_TEXT_KEEP_FRAMES) {
                if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
                it = overlayTexts.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = overlayPictures.begin(); it != overlayPictures.end();) {
            // A picture whose owner is gone leaves at once, as its address may come back with
            // other contents.
            if (frame - it->second.lastUsed > OVERLAY_TEXT_KEEP_FRAMES ||
                it->second.owner.expired()) {
                if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
                it = overlayPictures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Holds the loop to the target rate and is called at the end of Present.
    void Pace() {
        using Clock = std::chrono::steady_clock;
        // A window is timed by the clock when the renderer does not wait for the display or when
        // timer pacing is on. A headless run without timer pacing goes as fast as it can.
        const bool timed = headless ? timerPacing : (timerPacing || !vsync);
        const Clock::time_point now = Clock::now();
        if (timed && lastPresent) {
            // A target rate of zero or less means 60, which makes a period of 16,666,666
            // nanoseconds and keeps the division valid.
            const int fps = Screen::TargetFrameRate() > 0 ? Screen::TargetFrameRate() : 60;
            const auto period = std::chrono::nanoseconds(1'000'000'000LL / fps);
            const Clock::time_point due = *lastPresent + period;
            // Asleep until the frame is due: the kernel wakes the loop, nothing spins.
            if (now < due) std::this_thread::sleep_until(due);
            const Clock::time_point woke = Clock::now();
            // A frame that ran late does not make the next ones rush to catch up.
            lastPresent = woke - *lastPresent > 2 * period ? woke : due;
            return;
        }
        lastPresent = now;
    }
};

Display::Display(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here because the unique pointer needs the complete Impl to destroy it.
Display::~Display() = default;

// Returns null when a needed part cannot be made; what exists by then is released with the Impl.
std::unique_ptr<Display> Display::Create(bool headless, int renderWidth, int renderHeight,
                                         std::string title) {
    auto impl = std::make_unique<Impl>();
    impl->headless = headless;
    impl->width = std::clamp(renderWidth, 1, MAX_SIDE);
    impl->height = std::clamp(renderHeight, 1, MAX_SIDE);
    // The host screen counts only when both its sides are set; otherwise the render size stands in
    // for it, and screenshots show the frame alone.
    const bool host = Screen::HostWidth() > 0 && Screen::HostHeight() > 0;
    impl->hostWidth = host ? std::clamp(Screen::HostWidth(), 1, MAX_SIDE) : impl->width;
    impl->hostHeight = host ? std::clamp(Screen::HostHeight(), 1, MAX_SIDE) : impl->height;
    // Headless displays need events as well, since tests deliver their input through SDL's queue.
    if (!EnsureSubsystem(SDL_INIT_EVENTS)) return nullptr;
    if (!headless) {
        if (!DesktopVideo()) {
            // The check may have started video with a windowless driver, which must not be left
            // running after the refusal.
            if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        // The host screen's shape, not the first rendering resolution's: the game may ask for
        // another resolution later, and the player sees the screen being emulated.
        SDL_Rect usable{0, 0, 0, 0};
        // An unknown desktop size is passed on as zero, and InitialWindowSize then takes the
        // screen's own size.
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
        const auto [w, h] =
            InitialWindowSize(impl->hostWidth, impl->hostHeight, usable.w, usable.h);
        impl->window =
            SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!impl->window) {
            std::fprintf(stderr, "display: cannot open a window: %s\n", SDL_GetError());
            return nullptr;
        }
        // Accelerated with display sync and render targets is tried first, then the software
        // renderer, so a machine without a usable graphics driver still gets a window.
        impl->renderer = SDL_CreateRenderer(
            impl->window, -1,
            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (!impl->renderer)
            impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
        if (!impl->renderer) {
            std::fprintf(stderr, "display: cannot make a renderer: %s\n", SDL_GetError());
            return nullptr;
        }
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(impl->renderer, &info) == 0)
            impl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        // Needs the renderer, and has to come before the first touch or Present, which both use
        // these sizes.
        impl->ReadWindowSize();
    }
    if (!impl->MakeTarget()) {
        std::fprintf(stderr, "display: cannot make the frame: %s\n", SDL_GetError());
        return nullptr;
    }
    Canvas::SetTargetSize(impl->width, impl->height);
    return std::unique_ptr<Display>(new Display(std::move(impl)));
}

bool Display::Headless() const { return m_impl->headless; }
int Display::RenderWidth() const { return m_impl->width; }
int Display::RenderHeight() const { return m_impl->height; }
void Display::SetTimerPacing(bool on) { m_impl->timerPacing = on; }

// Changes the frame's size while running. The uploads go with it, and each texture is uploaded
// again the next time it is drawn.
void Display::SetRenderResolution(int width, int height) {
    width = std::clamp(width, 1, MAX_SIDE);
    height = std::clamp(height, 1, MAX_SIDE);
    // Told even when this display's size stays the same, because the canvas size is shared and may
    // have been set for another display.
    Canvas::SetTargetSize(width, height);
    if (width == m_impl->width && height == m_impl->height) return;
    Impl& d = *m_impl;
    // The frame texture is destroyed in the next step and must not be the current target then.
    // Headless there may be no renderer yet.
    if (!d.headless) SDL_SetRenderTarget(d.renderer, nullptr);
    d.DropRendererResources();
    const int oldW = d.width, oldH = d.height;
    d.width = width;
    d.height = height;
    if (!d.MakeTarget()) {
        // Keep drawing at the old size rather than not at all.
        std::fprintf(stderr, "display: cannot resize the frame to %dx%d: %s\n", width, height,
                     SDL_GetError());
        d.width = oldW;
        d.height = oldH;
        d.MakeTarget();
        Canvas::SetTargetSize(oldW, oldH);
    }
}

PixelRect Display::Letterbox(int outWidth, int outHeight, int renderWidth, int renderHeight) {
    if (outWidth <= 0 || outHeight <= 0 || renderWidth <= 0 || renderHeight <= 0)
        return {0, 0, 0, 0};
    // The smaller ratio fits both sides. A 400 x 400 frame on 800 x 600 gets scale 1.5, so 600 x
    // 600 at x = 100. The clamps hold a very thin frame at one pixel or more and keep rounding
    // from going past the output. An empty size gives an empty rectangle, which callers test for.
    const double scale = std::min(static_cast<double>(outWidth) / renderWidth,
                                  static_cast<double>(outHeight) / renderHeight);
    const int w = std::clamp(static_cast<int>(std::lround(renderWidth * scale)), 1, outWidth);
    const int h = std::clamp(static_cast<int>(std::lround(renderHeight * scale)), 1, outHeight);
    return {(outWidth - w) / 2, (outHeight - h) / 2, w, h};
}

std::pair<int, int> Display::InitialWindowSize(int screenWidth, int screenHeight, int usableWidth,
                                               int usableHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return {1, 1};
    if (usableWidth <= 0 || usableHeight <= 0)
        return {std::clamp(screenWidth, 1, MAX_SIDE), std::clamp(screenHeight, 1, MAX_SIDE)};
    // Takes 90 percent of the usable desktop and keeps the screen's shape: 1000 x 2000 on 1600 x
    // 1000 gives the smaller of 1.44 and 0.45, so 450 x 900. A small screen is enlarged by the
    // same rule.
    const double fit = std::min(0.9 * usableWidth / screenWidth, 0.9 * usableHeight / screenHeight);
    return {std::clamp(static_cast<int>(std::lround(screenWidth * fit)), 1, MAX_SIDE),
            std::clamp(static_cast<int>(std::lround(screenHeight * fit)), 1, MAX_SIDE)};
}

Vec2 Display::WindowToRender(Vec2 p, int windowWidth, int windowHeight, int renderWidth,
                             int renderHeight) {
    // The inverse of the placement in Present, in window units instead of drawable pixels. With a
    // 400 x 400 frame in an 800 x 600 window, (400, 300) becomes (200, 200), x = 50 lies left of
    // the frame and becomes 0, and x = 790 becomes 399.5.
    const PixelRect vp = Letterbox(windowWidth, windowHeight, renderWidth, renderHeight);
    if (vp.width <= 0 || vp.height <= 0) return {0.0f, 0.0f};
    // A phone's touches all land on its screen: one beside the frame is the nearest point of
    // its edge (the middle of the edge pixel).
    const float x = (p.x - vp.x) * static_cast<float>(renderWidth) / vp.width;
    const float y = (p.y - vp.y) * static_cast<float>(renderHeight) / vp.height;
    return {std::clamp(x, 0.0f, renderWidth - 0.5f), std::clamp(y, 0.0f, renderHeight - 0.5f)};
}

Display::Events Display::PollEvents(Input& input) {
    Impl& d = *m_impl;
    // Comes before the queue is read, so that what the events below report is counted to the new
    // frame.
    input.BeginFrame();
    Events events;
    // Headless, events come from tests and are in render pixels already.
    const int& winW = d.window ? d.windowWidth : d.width;
    // References, not copies: a size event handled earlier in the loop changes the mapping of the
    // touches after it.
    const int& winH = d.window ? d.windowHeight : d.height;
    auto fromWindow = [&](float x, float y) {
        return d.window ? WindowToRender({x, y}, winW, winH, d.width, d.height) : Vec2{x, y};
    };
    // SDL gives finger positions as fractions of the window, so 0.5 across a window of 800 is 400
    // before the frame's placement is taken out.
    auto fromFinger = [&](float nx, float ny) { return fromWindow(nx * winW, ny * winH); };

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                events.quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // Changes are listed in order rather than merged, so losing and regaining
                    // focus between two frames still reports both.
                    events.pauseChanges.push_back(true);
                    // Without focus the matching releases may never arrive, and held touches would
                    // stay down.
                    input.ReleaseAll();
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    events.pauseChanges.push_back(false);
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) events.quit = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) d.ReadWindowSize();
                break;
            case SDL_KEYDOWN:
                // A held key repeats its down event; passing these over makes holding it count as
                // one press.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
                    input.InjectBack();
                // The space bar acts as a finger at a fixed position, held until the key comes up.
                if (e.key.keysym.sym == SDLK_SPACE)
                    input.PressTouch(Input::SPACE_FINGER, Input::SPACE_TAP_POSITION);
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                    input.InjectKey(Key::Enter);
                if (e.key.keysym.sym == SDLK_p) input.InjectKey(Key::P);
                if (e.key.keysym.sym == SDLK_F11 && d.window) d.ToggleFullScreen();
                break;
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_SPACE) input.ReleaseTouch(Input::SPACE_FINGER);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Touches also arrive as mouse events; take them once, as fingers.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                    input.PressTouch(
                        Input::MOUSE_FINGER,
                        fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                // Motion counts only while the left button is held, since a hovering mouse is no
                // touch.
                if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
                    input.MoveTouch(
                        Input::MOUSE_FINGER,
                        fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                    input.ReleaseTouch(
                        Input::MOUSE_FINGER,
                        fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_FINGERDOWN:
                input.PressTouch(static_cast<int64_t>(e.tfinger.fingerId),
                                 fromFinger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                input.MoveTouch(static_cast<int64_t>(e.tfinger.fingerId),
                                fromFinger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                input.ReleaseTouch(static_cast<int64_t>(e.tfinger.fingerId),
                                   fromFinger(e.tfinger.x, e.tfinger.y));
                break;
            default:
                break;
        }
    }
    // Runs after the queue is empty, so it sees all touches of this frame together.
    UiEventSystem::RouteOverlayTouch(input);
    return events;
}

void Display::DrawFrame(Engine& engine) {
    Impl& d = *m_impl;
    // Counted even if the frame cannot be made; the caches measure age by this number and the
    // clean-up interval is taken from it.
    ++d.frame;
    // The canvas size is shared between displays, so it is set again before each frame is laid
    // out.
    Canvas::SetTargetSize(d.width, d.height);
    if (!d.EnsureFrame()) return;
    d.DrawIntoTarget();
    SDL_RenderSetClipRect(d.renderer, nullptr);
    // The order is the picture's depth: the world, the interface over it, the sprites meant to
    // cover the interface, and the host's overlays on top.
    d.DrawWorld(engine, false);
    d.DrawUi(engine);
    d.DrawWorld(engine, true);
    d.DrawOverlays();
    if (d.frame % PRUNE_EVERY_FRAMES == 0) d.Prune();
}

void Display::Preload(const std::shared_ptr<Texture>& texture) {
    // Uploads now what the first drawing would upload, so that it causes no delay then. Headless
    // this also makes the frame, as there is no renderer to upload to before.
    if (texture && m_impl->EnsureFrame()) m_impl->Get(texture);
}

void Display::Present() {
    Impl& d = *m_impl;
    // Without a target texture the frame is already on the surface, or SDL letterboxes it, so it
    // just has to be presented.
    if (d.headless || !d.target) {
        if (d.renderer) SDL_RenderPresent(d.renderer);
        d.Pace();
        return;
    }
    // Switches from the frame to the window, where the frame and its sides are drawn next.
    SDL_SetRenderTarget(d.renderer, nullptr);
    const PixelRect vp = Letterbox(d.outputWidth, d.outputHeight, d.width, d.height);
    const SDL_Rect dst{vp.x, vp.y, vp.width, vp.height};
    DrawFrameInWindow(d.renderer, d.blur, d.target, d.targetWidth, d.targetHeight,
                      d.outputWidth, d.outputHeight, dst);
    SDL_RenderPresent(d.renderer);
    // Comes after the frame is shown, because a resized target is a new texture with none of the
    // old pixels.
    d.FitTarget(vp.width, vp.height);  // for the next frame, when the window changed
    SDL_SetRenderTarget(d.renderer, d.target);
    d.Pace();
}

// Returns the frame at the render size whatever size it has on the window, so a reader sees the
// same dimensions either way.
std::optional<Picture> Display::ReadPixels() {
    Impl& d = *m_impl;
    Picture p;
    p.width = d.width;
    p.height = d.height;
    p.rgba.resize(static_cast<size_t>(d.width) * d.height * 4);
    if (!d.EnsureFrame()) return std::nullopt;
    if (d.target) SDL_SetRenderTarget(d.renderer, d.target);
    // Headless the sizes agree and the pixels are read straight into the result; otherwise they go
    // through a second buffer of the target's size.
    const bool fitted = d.target && (d.targetWidth != d.width || d.targetHeight != d.height);
    std::vector<std::uint8_t> drawn(
        fitted ? static_cast<size_t>(d.targetWidth) * d.targetHeight * 4 : 0);
    if (SDL_RenderReadPixels(d.renderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                             fitted ? drawn.data() : p.rgba.data(),
                             (fitted ? d.targetWidth : d.width) * 4) != 0) {
        std::fprintf(stderr, "display: cannot read the frame: %s\n", SDL_GetError());
        return std::nullopt;
    }
    // A window's frame is drawn at its size there: sampled back to render pixels.
    if (fitted)
        for (int y = 0; y < d.height; ++y) {
            // Takes the nearest drawn row above. For 1136 rows drawn at 1080, row 1135 reads row
            // 1079, the last one.
            const int sy = std::min(d.targetHeight - 1, y * d.targetHeight / d.height);
            for (int x = 0; x < d.width; ++x) {
                const int sx = std::min(d.targetWidth - 1, x * d.targetWidth / d.width);
                std::copy_n(&drawn[(static_cast<size_t>(sy) * d.targetWidth + sx) * 4], 4,
                            &p.rgba[(static_cast<size_t>(y) * d.width + x) * 4]);
            }
        }
    return p;
}

Color Display::ReadPixel(int x, int y) {
    Impl& d = *m_impl;
    // A point outside the frame gives transparent black, the same as a failed read.
    if (x < 0 || y < 0 || x >= d.width || y >= d.height) return {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint8_t px[4] = {0, 0, 0, 0};
    // Picks the target pixel that ReadPixels would sample for this point; headless the two sizes
    // agree and nothing moves.
    const SDL_Rect r{x * d.targetWidth / d.width, y * d.targetHeight / d.height, 1, 1};
    if (!d.EnsureFrame()) return {0.0f, 0.0f, 0.0f, 0.0f};
    if (d.target) SDL_SetRenderTarget(d.renderer, d.target);
    if (SDL_RenderReadPixels(d.renderer, &r, SDL_PIXELFORMAT_RGBA32, px, 4) != 0)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
}

std::optional<Picture> Display::ReadScreen() {
    Impl& d = *m_impl;
    std::optional<Picture> frame = ReadPixels();
    const Screen::Frame cut = Screen::FrameIn(d.hostWidth, d.hostHeight);
    // The frame alone is the answer for a window, and when it covers the whole host screen. The
    // sides are added only to headless frames that leave some of the screen free.
    if (!frame || !d.headless || cut == Screen::Frame{0, 0, d.hostWidth, d.hostHeight})
        return frame;
    Picture screen;
    screen.width = d.hostWidth;
    screen.height = d.hostHeight;
    screen.rgba.resize(static_cast<size_t>(screen.width) * screen.height * 4);
    // Wraps the result's own pixels, so the temporary renderer draws directly into the picture
    // that is returned.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(screen.rgba.data(), screen.width, screen.height, 32,
                                           screen.width * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    SDL_Surface* frameSurface =
        SDL_CreateRGBSurfaceWithFormatFrom(frame->rgba.data(), frame->width, frame->height, 32,
                                           frame->width * 4, SDL_PIXELFORMAT_RGBA32);
    // Each step needs the one before, and a failure passes on as null, so this one texture tells
    // whether all of them worked.
    SDL_Texture* frameTexture =
        renderer && frameSurface ? SDL_CreateTextureFromSurface(renderer, frameSurface) : nullptr;
    std::optional<Picture> result;
    if (frameTexture) {
        SDL_SetTextureScaleMode(frameTexture, SDL_ScaleModeLinear);
        // Belongs to the temporary renderer, so the display's own blur list cannot be used and
        // these textures are destroyed before that renderer.
        std::vector<SDL_Texture*> blur;
        const PixelRect vp = Letterbox(screen.width, screen.height, d.width, d.height);
        DrawFrameInWindow(renderer, blur, frameTexture, d.width, d.height, screen.width,
                          screen.height, {vp.x, vp.y, vp.width, vp.height});
        // SDL may hold drawing back until a present, so this must come before the pixels are
        // touched.
        SDL_RenderPresent(renderer);
        for (SDL_Texture* t : blur) SDL_DestroyTexture(t);
        SDL_DestroyTexture(frameTexture);
        // The software renderer leaves alpha as the blends made it: the screen is opaque.
        for (size_t i = 3; i < screen.rgba.size(); i += 4) screen.rgba[i] = 255;
        // Moving the vector leaves its buffer where it is, so the surface still points to valid
        // memory until it is freed below.
        result = std::move(screen);
    } else {
        std::fprintf(stderr, "display: cannot draw the screen around the frame: %s\n",
                     SDL_GetError());
    }
    if (frameSurface) SDL_FreeSurface(frameSurface);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    return result;
}

// Saves what ReadScreen shows, so a headless picture has its sides. False means that either the
// reading or the writing failed.
bool Display::SaveScreenshot(const std::string& path) {
    std::optional<Picture> p = ReadScreen();
    if (!p) return false;
    if (!p->SavePng(path)) {
        std::fprintf(stderr, "display: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace fc
