// One offscreen frame of the game's size through the display, against the same copies issued
// to SDL by hand: the cost of the component walk, sorting and layout on top of the drawing.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/Material.h"
#include "platform/render/Picture.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRasterizer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 1136;
// With the background and three texts, a frame comes to 224 copies.
constexpr int SPRITES = 200;
constexpr int IMAGES = 20;
constexpr int SPRITE_PX = 51;  // one block
constexpr int IMAGE_W = 160;
constexpr int IMAGE_H = 60;
constexpr int TEXT_SIZE = 40;
const char* const TEXTS[] = {"BEST 128", "42", "TOP 12.34%"};

// Builds rows of RGBA bytes, top row first: red grows with x, green with y. With `translucentEdge`
// a border 3 pixels wide gets alpha 96, so drawing it needs real blending; the rest is opaque.
fc::Picture Gradient(int w, int h, bool translucentEdge) {
    fc::Picture p{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four bytes a pixel: at width 51, pixel (2, 1) starts at byte (51 + 2) * 4 = 212.
            std::uint8_t* px = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
            px[0] = static_cast<std::uint8_t>(x * 255 / w);
            px[1] = static_cast<std::uint8_t>(y * 255 / h);
            px[2] = 160;
            const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
            px[3] = translucentEdge && edge ? 96 : 255;
        }
    return p;
}

// Where the i-th sprite and image go, in world units and canvas pixels: spread over the view.
fc::Vec2 SpriteAt(int i) {
    // 37 and 53 share no factor with 200, so indices 0 to 199 take each of the 200 steps once on
    // both axes, in scattered order. Index 1 lands at (1.373, 3.15).
    return {0.3f + 0.029f * static_cast<float>((i * 37) % 200), 0.5f + 0.05f * ((i * 53) % 200)};
}
// Five columns, filled row by row from the bottom; `i / 5` is meant as whole-number division.
// Image 7 is column 2, row 1: (0, -230).
fc::Vec2 ImageAt(int i) { return {-200.0f + 100.0f * (i % 5), -450.0f + 220.0f * (i / 5)}; }

// The source pixels for both benchmarks; each builds its own set, so they draw the same content
// without sharing textures.
struct Pictures {
    std::shared_ptr<fc::Texture> background =
        fc::Texture::FromPicture(Gradient(WIDTH, HEIGHT, false), "bg");
    std::shared_ptr<fc::Texture> block =
        fc::Texture::FromPicture(Gradient(SPRITE_PX, SPRITE_PX, true), "block");
    std::shared_ptr<fc::Texture> panel =
        fc::Texture::FromPicture(Gradient(IMAGE_W, IMAGE_H, true), "panel");
};

void BM_RenderFrame(benchmark::State& state) {
    auto display = fc::Display::Create(true, WIDTH, HEIGHT, "bench");
    if (!display) {
        state.SkipWithError("no display");
        return;
    }
    // Locals are destroyed in reverse order: the engine with its scene first, then these pictures,
    // then the display.
    Pictures pics;
    fc::Engine engine;
    fc::GameObject* cam = engine.CreateObject("Main Camera");
    // The middle of a view of 6.4 by 11.36 units, which is 640 by 1136 pixels at 100 pixels a
    // unit.
    cam->SetLocalPosition({3.2f, 5.68f, -10.0f});
    cam->AddComponent<fc::Camera>();

    fc::GameObject* bg = engine.CreateObject("Background");
    bg->SetLocalPosition({3.2f, 5.68f, 0.0f});
    auto* bgRenderer = bg->AddComponent<fc::SpriteRenderer>();
    bgRenderer->SetSprite(fc::Sprite::FromTexture(pics.background));
    bgRenderer->SetSharedMaterial(fc::Material::Create(pics.background));
    // Below the blocks' orders of 0 to 2, so the background is drawn first.
    bgRenderer->SetSortingOrder(-100);

    auto block = fc::Sprite::FromTexture(pics.block);
    for (int i = 0; i < SPRITES; ++i) {
        fc::GameObject* o = engine.CreateObject("Block");
        const fc::Vec2 at = SpriteAt(i);
        o->SetLocalPosition({at.x, at.y, 0.0f});
        auto* sr = o->AddComponent<fc::SpriteRenderer>();
        sr->SetSprite(block);
        // Orders run 0, 1, 2, 0, 1, 2 in order of creation, so the list is not already sorted by
        // them.
        sr->SetSortingOrder(i % 3);
    }

    fc::GameObject* canvasObj = engine.CreateObject("Canvas");
    canvasObj->AddComponent<fc::Canvas>();
    auto panel = fc::Sprite::FromTexture(pics.panel);
    for (int i = 0; i < IMAGES; ++i) {
        fc::GameObject* o = engine.CreateObject("Image", canvasObj);
        auto* rt = o->AddComponent<fc::RectTransform>();
        rt->SetSizeDelta({static_cast<float>(IMAGE_W), static_cast<float>(IMAGE_H)});
        rt->SetAnchoredPosition(ImageAt(i));
        o->AddComponent<fc::Image>()->SetSprite(panel);
    }
    for (int i = 0; i < 3; ++i) {
        fc::GameObject* o = engine.CreateObject("Text", canvasObj);
        auto* rt = o->AddComponent<fc::RectTransform>();
        rt->SetSizeDelta({400.0f, 60.0f});
        // Heights 500, 430 and 360 keep the texts clear of the top row of images, which ends at
        // 240.
        rt->SetAnchoredPosition({0.0f, 500.0f - 70.0f * i});
        auto* text = o->AddComponent<fc::Text>();
        text->SetText(TEXTS[i]);
        text->SetFontSize(TEXT_SIZE);
        text->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    }

    // The scene is stepped this once. The timed loop draws the same unchanged scene again, so no
    // engine step is in the figure.
    engine.Step(fc::Time::FIXED_FRAME);
    display->DrawFrame(engine);  // uploads and text pictures made once, outside the timing
    for (auto _ : state) {
        display->DrawFrame(engine);
        display->Present();
    }
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

// The surface borrows the picture's pixels without copying or changing them, hence the const_cast.
// Creating the texture copies them, so afterwards neither the surface nor the picture is needed.
// The caller destroys the texture, before its renderer.
SDL_Texture* Upload(SDL_Renderer* r, const fc::Picture& p) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba.data()), p.width,
                                           p.height, 32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// Does by hand what the display works out from the scene: positions are computed before the
// timing, and the loop holds SDL calls alone. The layout numbers repeat those of BM_RenderFrame
// and must change with them.
void BM_RawSDLRenderFrame(benchmark::State& state) {
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    Pictures pics;
    SDL_Texture* bg = Upload(r, pics.background->Pixels());
    SDL_Texture* block = Upload(r, pics.block->Pixels());
    SDL_Texture* panel = Upload(r, pics.panel->Pixels());
    struct Label {
        SDL_Texture* tex;
        SDL_Rect dst;
    };
    std::vector<Label> labels;
    for (int i = 0; i < 3; ++i) {
        std::optional<fc::Picture> p =
            fc::TextRasterizer::Render(TEXTS[i], fc::TextStyle{TEXT_SIZE});
        // Canvas y runs up from the centre, SDL's y down from the top. Text 0 has its box centred
        // at 500 and is 60 high, so its top is 568 - 500 - 30 = 38; the next are 108 and 178. The
        // left edge, 120, is 320 less half the box width of 400.
        const int y = HEIGHT / 2 - (500 - 70 * i) - 30;
        labels.push_back({Upload(r, *p), {120, y, p->width, p->height}});
    }
    // The same rectangles the display computes.
    std::vector<SDL_Rect> sprites;
    for (int i = 0; i < SPRITES; ++i) {
        const fc::Vec2 at = SpriteAt(i);
        // 0.255 is half a block in units. Index 1, at x = 1.373, gives 320 - 208.2 = 111.8,
        // rounded to 112.
        const int x = static_cast<int>(std::lround(320.0f + (at.x - 3.2f - 0.255f) * 100.0f));
        // Here the half block is added, because the top edge is the higher one in the world and y
        // flips on the way to pixels.
        const int y = static_cast<int>(std::lround(568.0f - (at.y - 5.68f + 0.255f) * 100.0f));
        sprites.push_back({x, y, SPRITE_PX, SPRITE_PX});
    }
    std::vector<SDL_Rect> images;
    for (int i = 0; i < IMAGES; ++i) {
        const fc::Vec2 at = ImageAt(i);
        // From centre to top left corner: image 7, at (0, -230), gives x = 320 - 80 = 240 and y =
        // 568 + 230 - 30 = 768.
        images.push_back({static_cast<int>(320 + at.x - IMAGE_W / 2),
                          static_cast<int>(568 - at.y - IMAGE_H / 2), IMAGE_W, IMAGE_H});
    }
    const SDL_Rect full{0, 0, WIDTH, HEIGHT};
    for (auto _ : state) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        // 255 leaves colour and alpha as they are. The calls are repeated for each copy, so their
        // cost is part of the figure.
        SDL_SetTextureColorMod(bg, 255, 255, 255);
        SDL_SetTextureAlphaMod(bg, 255);
        SDL_RenderCopy(r, bg, nullptr, &full);
        // Drawn in index order, with no sorting by layer; the number and size of the copies match,
        // not which block lies on top.
        for (const SDL_Rect& d : sprites) {
            SDL_SetTextureColorMod(block, 255, 255, 255);
            SDL_SetTextureAlphaMod(block, 255);
            SDL_RenderCopy(r, block, nullptr, &d);
        }
        for (const SDL_Rect& d : images) {
            SDL_SetTextureColorMod(panel, 255, 255, 255);
            SDL_SetTextureAlphaMod(panel, 255);
            SDL_RenderCopy(r, panel, nullptr, &d);
        }
        for (const Label& l : labels) {
            SDL_SetTextureColorMod(l.tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(l.tex, 255);
            SDL_RenderCopy(r, l.tex, nullptr, &l.dst);
        }
        // SDL queues draw calls and runs them at the latest here, so leaving this out of the loop
        // would time little more than the queueing.
        SDL_RenderPresent(r);
    }
    // Textures go before the renderer that owns them, and the surface last, since the renderer
    // draws into it.
    for (const Label& l : labels) SDL_DestroyTexture(l.tex);
    SDL_DestroyTexture(bg);
    SDL_DestroyTexture(block);
    SDL_DestroyTexture(panel);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_RawSDLRenderFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
