// The bare libraries beneath the game, started and ended as the game is: the yardstick for
// bench/start (launch to exit) and bench/memory (peak resident memory).
//
//   frostclimb_bare                 offscreen software renderer, one font, one text, exit
//   frostclimb_bare --window        the same in a window with the game's renderer flags
//   frostclimb_bare --window --frames N   a bare window loop of N frames at 60 Hz
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/render/TextRasterizer.h"

namespace {

constexpr int RENDER_WIDTH = 640;
constexpr int RENDER_HEIGHT = 1136;

// Returns the exit status for main to pass on. SDL_ttf reports through SDL's error text too, so
// this also serves the font steps.
int Fail(const char* what) {
    std::fprintf(stderr, "frostclimb_bare: %s: %s\n", what, SDL_GetError());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool window = false;
    long frames = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            window = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            // `*end` rejects trailing characters, as in "60x"; text without digits gives 0 or
            // leaves `*end` set. A `--frames` with nothing after it falls through to the usage
            // message.
            if (!end || *end || frames < 1) {
                std::fprintf(stderr, "frostclimb_bare: --frames needs a count of 1 or more\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: frostclimb_bare [--window] [--frames N]\n");
            return 2;
        }
    }

    // The software renderer draws into a surface in memory, so without a window the event
    // subsystem is enough; SDL_PollEvent below needs that one.
    if (SDL_Init(window ? SDL_INIT_VIDEO : SDL_INIT_EVENTS) != 0) return Fail("SDL init");
    SDL_Window* win = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (window) {
        // Shaped as the game's first window: the device screen fitted into 90 % of the desktop.
        SDL_Rect usable{0, 0, RENDER_WIDTH, RENDER_HEIGHT};
        SDL_GetDisplayUsableBounds(0, &usable);
        // The smaller ratio wins, which keeps the aspect. For a usable area of 1920 by 1080 the
        // ratios are 2.7 and about 0.856, giving a window of about 547 by 972.
        const double fit = std::min(0.9 * usable.w / RENDER_WIDTH, 0.9 * usable.h / RENDER_HEIGHT);
        win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(RENDER_WIDTH * fit),
                               static_cast<int>(RENDER_HEIGHT * fit),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!win) return Fail("window");
        renderer = SDL_CreateRenderer(
            win, -1,
            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        // Without an accelerated renderer the window still runs, drawn in software and without the
        // vsync flag.
        if (!renderer) renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    } else {
        surface = SDL_CreateRGBSurfaceWithFormat(0, RENDER_WIDTH, RENDER_HEIGHT, 32,
                                                 SDL_PIXELFORMAT_RGBA32);
        if (!surface) return Fail("surface");
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    if (!renderer) return Fail("renderer");

    if (TTF_Init() != 0) return Fail("font library");
    TTF_Font* font = TTF_OpenFont(fc::TextRasterizer::LATIN_FONT, 48);
    if (!font) return Fail("font");
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, "Frostclimb 0123", SDL_Color{255, 255, 255, 255});
    if (!glyphs) return Fail("text");
    SDL_Texture* text = SDL_CreateTextureFromSurface(renderer, glyphs);
    if (!text) return Fail("texture");
    const SDL_Rect at{40, 40, glyphs->w, glyphs->h};

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / 60);
    // Each deadline is the one before plus 16,666,666 ns, not the time of waking plus a period, so
    // late wake-ups do not add up over the run.
    Clock::time_point due = Clock::now();
    for (long frame = 0; frame < frames; ++frame) {
        SDL_Event e;
        // Events are drained and dropped, a quit request included: the loop ends by its frame
        // count.
        while (SDL_PollEvent(&e)) {
        }
        SDL_SetRenderDrawColor(renderer, 20, 40, 80, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, text, nullptr, &at);
        SDL_RenderPresent(renderer);
        // No wait follows the last frame, so the default run of one frame goes straight to the
        // teardown and N frames sleep N - 1 times.
        if (frame + 1 < frames) {
            due += period;
            std::this_thread::sleep_until(due);
        }
    }

    // The order matters: the texture belongs to the renderer, and the renderer draws into the
    // surface or window, so those go after it.
    SDL_DestroyTexture(text);
    SDL_FreeSurface(glyphs);
    TTF_CloseFont(font);
    TTF_Quit();
    SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (win) SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
