// frostclimb-icon IN.png SIZE OUT.png: the generated picture IN resampled to a SIZE x SIZE PNG
// for the desktop's icon theme (which looks for the standard sizes only; the game's own picture
// is 160 x 160). Each output pixel averages 4 x 4 bilinear samples of its footprint, on
// premultiplied colour so that the see-through corners leave no dark fringe.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Colour is 0 to 255 already multiplied by alpha, while alpha itself runs from 0 to 1.
struct Pixel {
    float r = 0, g = 0, b = 0, a = 0;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "frostclimb-icon: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: frostclimb-icon IN.png SIZE OUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    // atoi gives 0 for text that does not start with a number, so such a word is refused here as
    // well.
    if (size < 1 || size > 1024) return Fail(std::string("bad size ") + argv[2]);
    SDL_Surface* loaded = IMG_Load(argv[1]);
    if (!loaded) return Fail(std::string(argv[1]) + ": " + IMG_GetError());
    // RGBA32 puts the bytes in the order r, g, b, a on any machine, which the p[0] to p[3]
    // accesses rely on.
    SDL_Surface* in = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!in) return Fail(SDL_GetError());

    const int w = in->w, h = in->h;
    std::vector<Pixel> src(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by pitch, in bytes, since a surface may pad them beyond w * 4.
        const Uint8* row = static_cast<const Uint8*>(in->pixels) + y * in->pitch;
        for (int x = 0; x < w; ++x) {
            const Uint8* p = row + x * 4;
            const float a = p[3] / 255.0f;
            src[size_t(y) * w + x] = {p[0] * a, p[1] * a, p[2] * a, a};
        }
    }
    SDL_FreeSurface(in);
    // Takes a position in source pixels, whose centres lie at .5, hence the shift. At x = 2.0 it
    // becomes 1.5, an even mix of pixels 1 and 2. Clamping repeats the border pixels beyond the
    // edges.
    auto at = [&](float x, float y) {
        x = std::clamp(x - 0.5f, 0.0f, float(w - 1));
        y = std::clamp(y - 0.5f, 0.0f, float(h - 1));
        const int x0 = int(x), y0 = int(y);
        const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const float fx = x - x0, fy = y - y0;
        auto mix = [](const Pixel& p, const Pixel& q, float t) {
            return Pixel{p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
                         p.a + (q.a - p.a) * t};
        };
        return mix(mix(src[size_t(y0) * w + x0], src[size_t(y0) * w + x1], fx),
                   mix(src[size_t(y1) * w + x0], src[size_t(y1) * w + x1], fx), fy);
    };

    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return Fail(SDL_GetError());
    constexpr int TAPS = 4;
    const float sx = float(w) / size, sy = float(h) / size;
    for (int y = 0; y < size; ++y) {
        Uint8* row = static_cast<Uint8*>(out->pixels) + y * out->pitch;
        for (int x = 0; x < size; ++x) {
            Pixel sum;
            for (int j = 0; j < TAPS; ++j) {
                for (int i = 0; i < TAPS; ++i) {
                    // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the output pixel. From 160 to 48 the
                    // scale is 3.33, so pixel 0 reads the source at about 0.42, 1.25, 2.08 and
                    // 2.92.
                    const Pixel p = at((x + (i + 0.5f) / TAPS) * sx, (y + (j + 0.5f) / TAPS) * sy);
                    sum.r += p.r, sum.g += p.g, sum.b += p.b, sum.a += p.a;
                }
            }
            const float a = sum.a / (TAPS * TAPS);
            auto channel = [&](float premultiplied) {
                // Dividing by the mean alpha undoes the premultiplying. With 8 of 16 samples
                // opaque white and 8 clear, the mean is 127.5 at alpha 0.5, which gives 255 again:
                // still white, only half see-through. Where alpha is 0 the colour is set to 0
                // instead of dividing by it.
                const float c = a > 0 ? premultiplied / (TAPS * TAPS) / a : 0.0f;
                return Uint8(std::clamp(c + 0.5f, 0.0f, 255.0f));
            };
            Uint8* p = row + x * 4;
            p[0] = channel(sum.r), p[1] = channel(sum.g), p[2] = channel(sum.b);
            // Adding 0.5 rounds to nearest, as the cast cuts off: alpha 0.5 gives 128.
            p[3] = Uint8(std::clamp(a * 255.0f + 0.5f, 0.0f, 255.0f));
        }
    }
    const bool ok = IMG_SavePNG(out, argv[3]) == 0;
    SDL_FreeSurface(out);
    return ok ? 0 : Fail(std::string(argv[3]) + ": " + IMG_GetError());
}
