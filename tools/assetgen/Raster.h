// Small raster toolkit of the asset generator: float RGBA images, anti-aliased shapes given as
// signed distance functions, value noise and cells with fixed seeds, a few filters, text and PNG.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct _TTF_Font;

namespace assetgen {

constexpr float PI = 3.14159265358979f;

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
/// Rotates `p` by `angle` radians around the origin (y grows downwards, so positive turns
/// clockwise on screen).
inline Vec2 Rotate(Vec2 p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}
/// Maps a pixel position into the frame of a part placed at `origin` turned by `angle`.
inline Vec2 ToLocal(Vec2 p, Vec2 origin, float angle) { return Rotate(p - origin, -angle); }

inline float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
inline float Smooth(float e0, float e1, float v) {
    const float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

/// Straight (not premultiplied) colour, components in 0..1.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};
/// 0xRRGGBB with the given alpha.
constexpr Color Hex(uint32_t rgb, float a = 1.0f) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}
inline Color Mix(Color a, Color b, float t) {
    t = Clamp01(t);
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
inline Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
inline Color Lighter(Color c, float t) { return Mix(c, Color{1, 1, 1, c.a}, t); }
inline Color Darker(Color c, float t) { return Mix(c, Color{0, 0, 0, c.a}, t); }

enum class Blend {
    Over,    ///< normal painting
    Add,     ///< glow: adds light, keeps the alpha at least as high
    Erase,   ///< cuts holes: removes coverage
    Behind,  ///< paints only where the picture is not yet opaque
    Atop,    ///< paints only inside what is already there (keeps its alpha)
};

/// Premultiplied float RGBA picture, top row first.
class Image final {
public:
    Image() = default;
    Image(int width, int height);

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    bool Empty() const { return m_w == 0 || m_h == 0; }

    /// Premultiplied components of a pixel; out-of-range reads give transparent.
    const float* At(int x, int y) const;
    float Alpha(int x, int y) const;
    /// Straight colour of a pixel.
    Color Get(int x, int y) const;
    void SetPremul(int x, int y, float r, float g, float b, float a);
    /// Paints colour `c` with the coverage `cov` (0..1) onto a pixel.
    void Put(int x, int y, Color c, float cov, Blend mode = Blend::Over);
    void Clear(Color c);

private:
    int m_w = 0;
    int m_h = 0;
    std::vector<float> m_px;
};

/// Pixel rectangle, half-open [x0, x1) × [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline Box Around(Vec2 c, float rx, float ry) {
    return {int(std::floor(c.x - rx - 2)), int(std::floor(c.y - ry - 2)),
            int(std::ceil(c.x + rx + 2)), int(std::ceil(c.y + ry + 2))};
}
inline Box Around(Vec2 c, float r) { return Around(c, r, r); }
inline Box Whole(const Image& img) { return {0, 0, img.Width(), img.Height()}; }

/// Paints the shape whose signed distance (pixels, negative inside) `sdf(p)` gives, with the
/// colour `shader(p, d)`, over the pixels of `box`. Edges get one pixel of anti-aliasing.
/// With `cull`, tiles whose centre lies far outside the shape are skipped; that needs `sdf` to
/// grow no faster than the distance (true of the shapes in `sd` and their unions and cuts).
template <class Sdf, class Shader>
void Paint(Image& img, Box box, Sdf&& sdf, Shader&& shader, Blend mode = Blend::Over,
           bool cull = true) {
    box.x0 = std::max(box.x0, 0);
    box.y0 = std::max(box.y0, 0);
    box.x1 = std::min(box.x1, img.Width());
    box.y1 = std::min(box.y1, img.Height());
    constexpr int TILE = 8;
    constexpr float REACH =
        TILE * 0.7072f * 1.5f + 2.0f;  // half diagonal, with room for inexact shapes
    for (int ty = box.y0; ty < box.y1; ty += TILE) {
        for (int tx = box.x0; tx < box.x1; tx += TILE) {
            const int x1 = std::min(tx + TILE, box.x1), y1 = std::min(ty + TILE, box.y1);
            if (cull && sdf(Vec2{tx + TILE * 0.5f, ty + TILE * 0.5f}) > REACH) continue;
            for (int y = ty; y < y1; ++y) {
                for (int x = tx; x < x1; ++x) {
                    const Vec2 p{x + 0.5f, y + 0.5f};
                    const float d = sdf(p);
                    if (d >= 0.5f) continue;
                    const float cov = std::min(1.0f, 0.5f - d);
                    img.Put(x, y, shader(p, d), cov, mode);
                }
            }
        }
    }
}
template <class Sdf>
void Fill(Image& img, Box box, Sdf&& sdf, Color c, Blend mode = Blend::Over) {
    Paint(
        img, box, sdf, [c](Vec2, float) { return c; }, mode);
}
/// The shape with an outline of `width` pixels around it in `line`.
template <class Sdf, class Shader>
void PaintOutlined(Image& img, Box box, Sdf&& sdf, Shader&& shader, Color line, float width) {
    box.x0 -= int(width) + 1;
    box.y0 -= int(width) + 1;
    box.x1 += int(width) + 1;
    box.y1 += int(width) + 1;
    Fill(
        img, box, [&](Vec2 p) { return sdf(p) - width; }, line);
    Paint(img, box, sdf, shader);
}

Image Downsample(const Image& src, int f);

/// A drawing surface in final pixels that is stored `scale` times larger: shapes are given in
/// final pixel units and Result() averages the samples back down, which smooths thin details
/// and overlapping edges far better than one sample per pixel.
class Canvas final {
public:
    Canvas(int width, int height, int scale = 1)
        : m_img(width * scale, height * scale), m_scale(scale) {}

    int Width() const { return m_img.Width() / m_scale; }
    int Height() const { return m_img.Height() / m_scale; }
    int Scale() const { return m_scale; }
    Box All() const { return {0, 0, Width(), Height()}; }
    Image& Samples() { return m_img; }
    Image Result() const { return Downsample(m_img, m_scale); }

    /// As the free Paint, with `box`, `p` and `d` in final pixel units.
    template <class Sdf, class Shader>
    void Paint(Box box, Sdf&& sdf, Shader&& shader, Blend mode = Blend::Over, bool cull = true) {
        const float k = float(m_scale), inv = 1.0f / k;
        const Box big{box.x0 * m_scale, box.y0 * m_scale, box.x1 * m_scale, box.y1 * m_scale};
        assetgen::Paint(
            m_img, big, [&](Vec2 p) { return sdf(p * inv) * k; },
            [&](Vec2 p, float d) { return shader(p * inv, d * inv); }, mode, cull);
    }
    template <class Sdf>
    void Fill(Box box, Sdf&& sdf, Color c, Blend mode = Blend::Over) {
        Paint(
            box, sdf, [c](Vec2, float) { return c; }, mode);
    }
    template <class Sdf, class Shader>
    void PaintOutlined(Box box, Sdf&& sdf, Shader&& shader, Color line, float width) {
        const int g = int(width) + 2;
        Fill(
            Box{box.x0 - g, box.y0 - g, box.x1 + g, box.y1 + g},
            [&](Vec2 p) { return sdf(p) - width; }, line);
        Paint(box, sdf, shader);
    }

private:
    Image m_img;
    int m_scale;
};

/// Signed distances, in pixels, negative inside.
namespace sd {
float Circle(Vec2 p, Vec2 c, float r);
float Ellipse(Vec2 p, Vec2 c, float rx, float ry);
float RoundBox(Vec2 p, Vec2 c, float hx, float hy, float radius);
float Capsule(Vec2 p, Vec2 a, Vec2 b, float r);
/// Capsule whose radius goes from `ra` at `a` to `rb` at `b`.
float Taper(Vec2 p, Vec2 a, Vec2 b, float ra, float rb);
float Polygon(Vec2 p, const std::vector<Vec2>& v);
/// Distance to a segment (unsigned), for strokes.
float Segment(Vec2 p, Vec2 a, Vec2 b);
/// Ring of radius `r` and half thickness `half`.
float Ring(Vec2 p, Vec2 c, float r, float half);
/// A star with `points` tips between radii `inner` and `outer`, first tip pointing up.
float Star(Vec2 p, Vec2 c, int points, float inner, float outer, float turn = 0.0f);
inline float Union(float a, float b) { return std::min(a, b); }
inline float Cut(float a, float b) { return std::max(a, -b); }
inline float Both(float a, float b) { return std::max(a, b); }
float SmoothUnion(float a, float b, float k);
}  // namespace sd

/// Fixed-seed PCG32 generator: the same seed always gives the same sequence.
class Rng final {
public:
    explicit Rng(uint64_t seed);
    uint32_t Next();
    float Uniform(float lo = 0.0f, float hi = 1.0f);
    int Range(int lo, int hi);  ///< lo inclusive, hi exclusive

private:
    uint64_t m_state;
    uint64_t m_inc;
};

uint32_t Hash(int x, int y, uint32_t seed);
inline float Hash01(int x, int y, uint32_t seed) {
    return (Hash(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}
/// Smooth value noise in 0..1 on a lattice of unit cells. A period > 0 wraps the lattice, so
/// the noise repeats every `periodX` (or `periodY`) units.
float ValueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
/// Sum of octaves of value noise, 0..1; each octave doubles the frequency and the periods.
float Fbm(float x, float y, int octaves, uint32_t seed, int periodX = 0, int periodY = 0);

struct Cell {
    float f1 = 0.0f;  ///< distance to the nearest cell point (in cells)
    float f2 = 0.0f;  ///< distance to the second nearest
    uint32_t id = 0;  ///< identifies the nearest cell
    Vec2 centre;      ///< nearest cell point, in cells
};
/// Cellular (Voronoi) pattern on unit cells, with optional wrapping like ValueNoise.
Cell Cells(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);

// Filters. All return new images of the same size unless they say otherwise.
/// The shape of `src` grown by `radius` pixels (anti-aliased), filled with `c`.
Image Dilate(const Image& src, float radius, Color c);
/// Three box blurs of `radius`, close to a Gaussian.
Image Blur(const Image& src, int radius);
/// `src` recoloured with `c`, alpha times c.a.
Image Tinted(const Image& src, Color c);
Image FlipX(const Image& src);
/// Averages `f`×`f` blocks (draw at f times the size, then shrink for smooth detail).
Image Downsample(const Image& src, int f);
/// Bilinear resize to the given size.
Image Resized(const Image& src, int w, int h);
Image Crop(const Image& src, int x, int y, int w, int h);
/// Paints `src` onto `dst` with its top-left corner at (dx, dy).
void Draw(Image& dst, const Image& src, int dx, int dy, Blend mode = Blend::Over,
          float opacity = 1.0f);
/// Replaces the colour of every pixel of `img` by `shader(p)`, keeping each pixel's alpha.
template <class Shader>
void Recolor(Image& img, Shader&& shader) {
    for (int y = 0; y < img.Height(); ++y) {
        for (int x = 0; x < img.Width(); ++x) {
            const float a = img.Alpha(x, y);
            if (a <= 0.0f) continue;
            const Color c = shader(Vec2{x + 0.5f, y + 0.5f});
            img.SetPremul(x, y, c.r * a, c.g * a, c.b * a, a);
        }
    }
}
/// `src` with a soft drop shadow: blurred silhouette in `c` offset by (dx, dy), on a canvas
/// grown by `pad` on every side.
Image WithShadow(const Image& src, int dx, int dy, int blur, Color c, int pad);
/// `src` on a canvas grown by `pad` on every side with an outline of `width` in `c`.
Image WithOutline(const Image& src, float width, Color c, int pad);

/// A TrueType font at one size; Valid() is false when the file could not be opened.
class Font final {
public:
    Font(const std::string& path, int pointSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool Valid() const { return m_font != nullptr; }
    /// White text with anti-aliased alpha, cropped to its ink; empty when the font is invalid.
    Image Render(const std::string& utf8) const;

private:
    _TTF_Font* m_font = nullptr;
};

/// Writes `img` as an 8-bit RGBA PNG; false on failure.
bool SavePng(const Image& img, const std::string& path);

}  // namespace assetgen
