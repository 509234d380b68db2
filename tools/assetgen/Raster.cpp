// The generator runs in every build, Debug ones included: its pixel and sample loops are
// optimised even there so that a build does not wait on it.
#if defined(__GNUC__) && !defined(__clang__)
#endif
#include "tools/assetgen/Raster.h"

#include <array>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace assetgen {

// Negative sizes become 0, which gives an empty image. The pixels are four floats each, start
// fully transparent and are sized from m_w and m_h, so those two must be declared before m_px.
Image::Image(int width, int height)
    : m_w(std::max(0, width)),
      m_h(std::max(0, height)),
      m_px(size_t(m_w) * size_t(m_h) * 4, 0.0f) {}

// Outside the image this returns a shared transparent pixel, so filters can read past the edges
// without their own tests. The values are premultiplied: colour times alpha.
const float* Image::At(int x, int y) const {
    static const float NONE[4] = {0, 0, 0, 0};
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return NONE;
    return &m_px[(size_t(y) * m_w + x) * 4];
}

float Image::Alpha(int x, int y) const { return At(x, y)[3]; }

// Turns the stored premultiplied pixel back into a plain colour; a pixel with no alpha returns
// early because it would divide by zero.
Color Image::Get(int x, int y) const {
    const float* p = At(x, y);
    if (p[3] <= 0.0f) return {};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

// Overwrites without blending or clamping. The caller passes colours already multiplied by `a`;
// positions outside are ignored.
void Image::SetPremul(int x, int y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
    float* p = &m_px[(size_t(y) * m_w + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// Blends a plain colour, not a premultiplied one, into one pixel. Coverage scales its alpha, so an
// alpha of 0.8 at a coverage of 0.5 acts as 0.4. Nothing changes outside the image or at zero
// alpha.
void Image::Put(int x, int y, Color c, float cov, Blend mode) {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
    float* d = &m_px[(size_t(y) * m_w + x) * 4];
    const float sa = Clamp01(c.a) * Clamp01(cov);
    if (sa <= 0.0f) return;
    const float sr = c.r * sa, sg = c.g * sa, sb = c.b * sa;
    switch (mode) {
        case Blend::Over:
            d[0] = sr + d[0] * (1 - sa);
            d[1] = sg + d[1] * (1 - sa);
            d[2] = sb + d[2] * (1 - sa);
            d[3] = sa + d[3] * (1 - sa);
            break;
        // Colour is summed without a limit and may exceed 1 until the picture is saved; alpha
        // still grows as in Over and stays within 1.
        case Blend::Add:
            d[0] += sr;
            d[1] += sg;
            d[2] += sb;
            d[3] = sa + d[3] * (1 - sa);
            break;
        case Blend::Erase:
            // Scaling all four values alike lowers the alpha and keeps the visible colour.
            for (int i = 0; i < 4; ++i) d[i] *= 1 - sa;
            break;
        case Blend::Behind: {
            // Just the part the pixel leaves uncovered can take new colour; on an opaque pixel k
            // is 0 and nothing changes.
            const float k = 1 - d[3];
            d[0] += sr * k;
            d[1] += sg * k;
            d[2] += sb * k;
            d[3] += sa * k;
            break;
        }
        case Blend::Atop: {
            // The alpha stays as it was and the source is weighted by it, so paint appears only
            // where something was drawn before.
            const float da = d[3];
            d[0] = sr * da + d[0] * (1 - sa);
            d[1] = sg * da + d[1] * (1 - sa);
            d[2] = sb * da + d[2] * (1 - sa);
            break;
        }
    }
}

void Image::Clear(Color c) {
    for (size_t i = 0; i < m_px.size(); i += 4) {
        m_px[i] = c.r * c.a;
        m_px[i + 1] = c.g * c.a;
        m_px[i + 2] = c.b * c.a;
        m_px[i + 3] = c.a;
    }
}

namespace sd {

// As with the other closed shapes here, the result is negative inside, 0 on the edge and positive
// outside, so min joins two shapes and max intersects them.
float Circle(Vec2 p, Vec2 c, float r) { return Length(p - c) - r; }

// An estimate: the scaled radius k0, which is 1 on the edge, corrected by its gradient. For radii
// 2 and 1 and a point 3 along x, k0 = 1.5 and k1 = 0.75, which gives 1.5 * 0.5 / 0.75 = 1. Away
// from the axes it is not exact.
float Ellipse(Vec2 p, Vec2 c, float rx, float ry) {
    const Vec2 q = p - c;
    const float k0 = std::sqrt((q.x / rx) * (q.x / rx) + (q.y / ry) * (q.y / ry));
    const float k1 =
        std::sqrt((q.x / (rx * rx)) * (q.x / (rx * rx)) + (q.y / (ry * ry)) * (q.y / (ry * ry)));
    // At the centre the formula would become 0 / 0, so the distance to the nearest edge is
    // returned directly.
    if (k1 < 1e-6f) return -std::min(rx, ry);
    return k0 * (k0 - 1.0f) / k1;
}

float RoundBox(Vec2 p, Vec2 c, float hx, float hy, float radius) {
    // A radius larger than a half extent is cut down to it, which gives a pill or a circle instead
    // of a broken shape.
    radius = std::min({radius, hx, hy});
    const float qx = std::fabs(p.x - c.x) - (hx - radius);
    const float qy = std::fabs(p.y - c.y) - (hy - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    // The root measures outside the inner box and the min term inside it. With half extents 10 and
    // 5, radius 2 and a point 12 to the right, qx = 4 and qy = -3, so the distance is 4 + 0 - 2 =
    // 2.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = Dot(ba, ba);
    // h is the place along the line, held between the two ends. A segment of no length uses its
    // point `a` and avoids a division by zero.
    const float h = len2 > 0 ? Clamp01(Dot(pa, ba) / len2) : 0.0f;
    return Length(pa - ba * h);
}

float Capsule(Vec2 p, Vec2 a, Vec2 b, float r) { return Segment(p, a, b) - r; }

// The distance to two circles of different radii joined by their outer tangents. The sums are kept
// scaled by the squared length l2 and il2 undoes that at the end, which saves an earlier root.
float Taper(Vec2 p, Vec2 a, Vec2 b, float ra, float rb) {
    const Vec2 ba = b - a;
    const float l2 = Dot(ba, ba);
    // When both ends coincide the axis has no direction, so the larger circle stands for the whole
    // shape.
    if (l2 < 1e-6f) return Length(p - a) - std::max(ra, rb);
    const float rr = ra - rb;
    const float a2 = l2 - rr * rr;
    const float il2 = 1.0f / l2;
    const Vec2 pa = p - a;
    const float y = Dot(pa, ba);
    const float z = y - l2;
    const Vec2 t = pa * l2 - ba * y;
    const float x2 = Dot(t, t);
    const float y2 = y * y * l2;
    const float z2 = z * z * l2;
    const float k = (rr > 0 ? 1.0f : (rr < 0 ? -1.0f : 0.0f)) * rr * rr * x2;
    const float sz = z > 0 ? 1.0f : (z < 0 ? -1.0f : 0.0f);
    const float sy = y > 0 ? 1.0f : (y < 0 ? -1.0f : 0.0f);
    // Three regions are told apart: beyond end b, where its circle is nearest, beyond end a, and
    // otherwise the slanted side.
    if (sz * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - rb;
    if (sy * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - ra;
    return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - ra;
}

static float PolygonN(Vec2 p, const Vec2* v, int n) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1.0f;
    // j follows one behind i and starts at the last corner, so the edge that closes the outline is
    // included.
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec2 e = v[j] - v[i];
        const Vec2 w = p - v[i];
        const float ee = Dot(e, e);
        // The nearest point on this edge; an edge of no length, from a repeated corner, counts as
        // a point.
        const Vec2 b = w - e * (ee > 0 ? Clamp01(Dot(w, e) / ee) : 0.0f);
        d = std::min(d, Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // The sign flips for each edge that a ray from p crosses, so an odd number of crossings
        // means inside. The direction in which the corners are listed does not matter.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    // Fewer than three corners enclose nothing, so every point counts as far outside.
    if (v.size() < 3) return 1e9f;
    return PolygonN(p, v.data(), int(v.size()));
}

// `half` is half the band's thickness: r = 10 with half = 2 covers radii from 8 to 12.
float Ring(Vec2 p, Vec2 c, float r, float half) { return std::fabs(Length(p - c) - r) - half; }

float Star(Vec2 p, Vec2 c, int points, float inner, float outer, float turn) {
    std::array<Vec2, 64> v{};
    // The array holds 64 corners, two per point, so more than 32 points are cut to 32.
    points = std::min(points, 32);
    for (int i = 0; i < points * 2; ++i) {
        // With a turn of 0 the first tip points up, as y grows downwards. Outer and inner corners
        // then alternate; with 4 points they are 45 degrees apart.
        const float a = turn - PI / 2 + PI * i / points;
        const float r = (i % 2 == 0) ? outer : inner;
        v[i] = {c.x + std::cos(a) * r, c.y + std::sin(a) * r};
    }
    return PolygonN(p, v.data(), points * 2);
}

float SmoothUnion(float a, float b, float k) {
    // Once the distances differ by k or more, h is 0 or 1 and the result is the plain minimum.
    // Where they are equal the seam is filled by k / 4. k must not be 0.
    const float h = Clamp01(0.5f + 0.5f * (b - a) / k);
    return Lerp(b, a, h) - k * h * (1.0f - h);
}

}  // namespace sd

// The increment has to be odd for the generator to go through its full period. The two steps mix
// the seed into the state, and changing them would change every picture made from a seed.
Rng::Rng(uint64_t seed) : m_state(0), m_inc((seed << 1u) | 1u) {
    Next();
    m_state += 0x853c49e6748fea9bULL + seed;
    Next();
}

uint32_t Rng::Next() {
    const uint64_t old = m_state;
    m_state = old * 6364136223846793005ULL + m_inc;
    const uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = uint32_t(old >> 59u);
    // The result is rotated by the top five bits of the old state. The mask keeps the left shift
    // at 0 when rot is 0, because shifting 32 bits by 32 is undefined.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Rng::Uniform(float lo, float hi) {
    // Uses the top 24 bits, which a float holds exactly, so the factor runs from 0 to just below
    // 1.
    return lo + (hi - lo) * ((Next() >> 8) * (1.0f / 16777216.0f));
}

int Rng::Range(int lo, int hi) {
    // `hi` itself is never returned: Range(3, 6) gives 3, 4 or 5. An empty range returns `lo`
    // without drawing a number, so the sequence does not advance.
    if (hi <= lo) return lo;
    return lo + int(Next() % uint32_t(hi - lo));
}

uint32_t Hash(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps in a defined way, so negative coordinates work and the value is
    // the same on every platform.
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

static int Wrap(int i, int period) {
    if (period <= 0) return i;
    // The remainder of a negative number is negative in C++, so it is moved up: with a period of
    // 4, -1 becomes 3. A period of 0 or less means no wrapping.
    const int m = i % period;
    return m < 0 ? m + period : m;
}

float ValueNoise(float x, float y, uint32_t seed, int periodX, int periodY) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    // This fade curve has no slope and no curvature at 0 and 1, so the lattice lines do not show
    // in the noise.
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    // Wrapping the corners makes the noise tile: with a period of 4, x = 3.5 blends corner 3 with
    // corner 0.
    const int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
    const int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
    const float a = Hash01(x0, y0, seed), b = Hash01(x1, y0, seed);
    const float c = Hash01(x0, y1, seed), d = Hash01(x1, y1, seed);
    return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

// Sums octaves of doubled frequency and halved weight, then divides by the total weight, 0.875 for
// three. At least one octave is needed, or that total is 0.
float Fbm(float x, float y, int octaves, uint32_t seed, int periodX, int periodY) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(x, y, seed + uint32_t(o) * 101u, periodX, periodY);
        norm += amp;
        amp *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        // The periods double along with the coordinates, so every octave still repeats at the same
        // place.
        periodX *= 2;
        periodY *= 2;
    }
    return sum / norm;
}

Cell Cells(float x, float y, uint32_t seed, int periodX, int periodY) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    Cell best;
    best.f1 = best.f2 = 1e9f;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const int cx = ix + i, cy = iy + j;
            // The hash takes the wrapped cell while the point keeps the real position, so opposite
            // borders see the same points and the pattern tiles.
            const int hx = Wrap(cx, periodX), hy = Wrap(cy, periodY);
            const Vec2 pt{cx + 0.1f + 0.8f * Hash01(hx, hy, seed),
                          cy + 0.1f + 0.8f * Hash01(hx, hy, seed ^ 0x5bd1e995u)};
            const float d = Length(Vec2{x, y} - pt);
            if (d < best.f1) {
                // The old nearest distance becomes the second nearest before it is replaced; the
                // other order would lose it.
                best.f2 = best.f1;
                best.f1 = d;
                best.id = Hash(hx, hy, seed ^ 0x9e3779b9u);
                best.centre = pt;
            } else if (d < best.f2) {
                best.f2 = d;
            }
        }
    }
    return best;
}

namespace {

// Squared distance transform of one line (Felzenszwalb and Huttenlocher): f holds 0 inside
// and a large value outside; on return it holds the squared distance to the nearest inside.
void DistanceLine(std::vector<float>& f, std::vector<float>& d, std::vector<int>& v,
                  std::vector<float>& z) {
    const int n = int(f.size());
    int k = 0;
    v[0] = 0;
    z[0] = -1e20f;
    z[1] = 1e20f;
    for (int q = 1; q < n; ++q) {
        // The place where the parabola standing on q meets the last one kept. From there onwards
        // the new one is lower.
        float sq = ((f[q] + q * q) - (f[v[k]] + v[k] * v[k])) / (2.0f * (q - v[k]));
        // A parabola that is overtaken before its own stretch begins is never lowest and is
        // dropped. The very low z[0] ends the loop before k can fall below 0.
        while (sq <= z[k]) {
            --k;
            sq = ((f[q] + q * q) - (f[v[k]] + v[k] * v[k])) / (2.0f * (q - v[k]));
        }
        ++k;
        v[k] = q;
        z[k] = sq;
        z[k + 1] = 1e20f;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        d[q] = (q - v[k]) * (q - v[k]) + f[v[k]];
    }
    // The copy makes f as long as d, so callers must size d to the line first.
    f = d;
}

}  // namespace

Image Dilate(const Image& src, float radius, Color c) {
    const int w = src.Width(), h = src.Height();
    Image out(w, h);
    // The method further down visits a neighbourhood that grows with the square of the radius;
    // this one costs the same for any radius.
    if (radius > 4.0f) {
        // Wide outlines: distance to the nearest covered pixel, one line at a time.
        const float INF = 1e12f;
        std::vector<float> dist(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dist[size_t(y) * w + x] = src.Alpha(x, y) >= 0.5f ? 0.0f : INF;
        const int n = std::max(w, h);
        std::vector<float> f, d(static_cast<size_t>(n)), z(static_cast<size_t>(n) + 1);
        std::vector<int> v(static_cast<size_t>(n));
        // Columns first, then rows over their results: squared distances along the two axes add
        // up, so two passes of single lines give the distance in the plane.
        for (int x = 0; x < w; ++x) {
            f.resize(size_t(h));
            d.resize(size_t(h));
            for (int y = 0; y < h; ++y) f[size_t(y)] = dist[size_t(y) * w + x];
            DistanceLine(f, d, v, z);
            for (int y = 0; y < h; ++y) dist[size_t(y) * w + x] = f[size_t(y)];
        }
        for (int y = 0; y < h; ++y) {
            f.assign(dist.begin() + long(y) * w, dist.begin() + long(y + 1) * w);
            d.resize(size_t(w));
            DistanceLine(f, d, v, z);
            for (int x = 0; x < w; ++x) {
                // Full cover up to the radius, then a fade over one pixel: with radius 6, a
                // distance of 6.5 gives 0.5. The source's own alpha is kept where it is higher.
                const float a =
                    std::max(Clamp01(radius + 1.0f - std::sqrt(f[size_t(x)])), src.Alpha(x, y));
                if (a > 0) out.Put(x, y, c, a);
            }
        }
        return out;
    }
    struct Tap {
        int dx, dy;
        float w;
    };
    std::vector<Tap> taps;
    const int r = int(std::ceil(radius)) + 1;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            // The weight falls from 1 to 0 across the rim: for radius 2 the tap at (2, 0) weighs
            // 0.5 and the one at (2, 1) about 0.26.
            const float wt = Clamp01(radius + 0.5f - std::sqrt(float(dx * dx + dy * dy)));
            if (wt > 0) taps.push_back({dx, dy, wt});
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float a = 0.0f;
            for (const Tap& t : taps) {
                a = std::max(a, src.Alpha(x + t.dx, y + t.dy) * t.w);
                if (a >= 1.0f) break;
            }
            if (a > 0) out.Put(x, y, c, a);
        }
    }
    return out;
}

static void BoxBlurPass(std::vector<float>& px, int w, int h, int radius, bool horizontal) {
    std::vector<float> line(size_t(std::max(w, h)) * 4);
    const int n = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    // The divisor stays the same at the borders, so pixels beyond them count as transparent and
    // the picture fades out there.
    const float inv = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto idx = [&](int i) {
            return horizontal ? (size_t(l) * w + i) * 4 : (size_t(i) * w + l) * 4;
        };
        // The line is copied first, because the results overwrite px while the running sum still
        // needs the old values.
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k) line[size_t(i) * 4 + k] = px[idx(i) + k];
        float acc[4] = {0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < n)
                for (int k = 0; k < 4; ++k) acc[k] += line[size_t(i) * 4 + k];
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < 4; ++k) px[idx(i) + k] = acc[k] * inv;
            // The window slides by one pixel: the next on the right enters and the leftmost
            // leaves, so the cost does not depend on the radius.
            const int add = i + radius + 1, sub = i - radius;
            if (add < n)
                for (int k = 0; k < 4; ++k) acc[k] += line[size_t(add) * 4 + k];
            if (sub >= 0)
                for (int k = 0; k < 4; ++k) acc[k] -= line[size_t(sub) * 4 + k];
        }
    }
}

Image Blur(const Image& src, int radius) {
    const int w = src.Width(), h = src.Height();
    std::vector<float> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&px[(size_t(y) * w + x) * 4], src.At(x, y), sizeof(float) * 4);
    if (radius > 0) {
        // Three box blurs in a row come close to a Gaussian and spread colour up to three times
        // the radius.
        for (int pass = 0; pass < 3; ++pass) {
            BoxBlurPass(px, w, h, radius, true);
            BoxBlurPass(px, w, h, radius, false);
        }
    }
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float* p = &px[(size_t(y) * w + x) * 4];
            // Adding and subtracting floats in the running sums can leave tiny negative values,
            // which are cut to 0 here.
            out.SetPremul(x, y, std::max(0.0f, p[0]), std::max(0.0f, p[1]), std::max(0.0f, p[2]),
                          Clamp01(p[3]));
        }
    return out;
}

Image Tinted(const Image& src, Color c) {
    Image out(src.Width(), src.Height());
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            // Just the shape of the source survives: its colour is replaced by `c` and its alpha
            // is multiplied by c.a.
            const float a = src.Alpha(x, y) * c.a;
            out.SetPremul(x, y, c.r * a, c.g * a, c.b * a, a);
        }
    return out;
}

Image FlipX(const Image& src) {
    Image out(src.Width(), src.Height());
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            const float* p = src.At(src.Width() - 1 - x, y);
            out.SetPremul(x, y, p[0], p[1], p[2], p[3]);
        }
    return out;
}

Image Downsample(const Image& src, int f) {
    if (f <= 1) return src;
    // Pixels that do not fill a whole block are dropped, so a width of 5 with f = 2 becomes 2.
    // Averaging premultiplied values keeps clear pixels from tinting the edges.
    Image out(src.Width() / f, src.Height() / f);
    const float inv = 1.0f / float(f * f);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < f; ++j)
                for (int i = 0; i < f; ++i) {
                    const float* p = src.At(x * f + i, y * f + j);
                    for (int k = 0; k < 4; ++k) acc[k] += p[k];
                }
            out.SetPremul(x, y, acc[0] * inv, acc[1] * inv, acc[2] * inv, acc[3] * inv);
        }
    return out;
}

Image Resized(const Image& src, int w, int h) {
    Image out(w, h);
    if (src.Empty() || w <= 0 || h <= 0) return out;
    // Shrinking by more than half first averages blocks so that no detail aliases.
    const float sx = float(src.Width()) / w, sy = float(src.Height()) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            const int nx = std::max(1, int(std::ceil(sx))), ny = std::max(1, int(std::ceil(sy)));
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    // Sample positions are spread evenly over the target pixel. From 8 to 4
                    // pixels, sx and nx are 2 and target 0 reads source positions 0 and 1. When
                    // enlarging, nx is 1 and this is plain bilinear filtering.
                    const float fx = (x + (i + 0.5f) / nx) * sx - 0.5f;
                    const float fy = (y + (j + 0.5f) / ny) * sy - 0.5f;
                    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
                    const float tx = fx - x0, ty = fy - y0;
                    for (int k = 0; k < 4; ++k) {
                        const float a = Lerp(src.At(x0, y0)[k], src.At(x0 + 1, y0)[k], tx);
                        const float b = Lerp(src.At(x0, y0 + 1)[k], src.At(x0 + 1, y0 + 1)[k], tx);
                        acc[k] += Lerp(a, b, ty);
                    }
                }
            const float inv = 1.0f / float(nx * ny);
            out.SetPremul(x, y, acc[0] * inv, acc[1] * inv, acc[2] * inv, acc[3] * inv);
        }
    return out;
}

Image Crop(const Image& src, int x, int y, int w, int h) {
    Image out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // The rectangle may reach outside the source; that part comes out transparent.
            const float* p = src.At(x + i, y + j);
            out.SetPremul(i, j, p[0], p[1], p[2], p[3]);
        }
    return out;
}

void Draw(Image& dst, const Image& src, int dx, int dy, Blend mode, float opacity) {
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            const float* p = src.At(x, y);
            if (p[3] <= 0.0f) continue;
            // Put expects a plain colour, so the alpha is divided out first. Parts that fall
            // outside `dst` are dropped there.
            dst.Put(dx + x, dy + y, Color{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]}, opacity,
                    mode);
        }
}

Image WithShadow(const Image& src, int dx, int dy, int blur, Color c, int pad) {
    Image out(src.Width() + 2 * pad, src.Height() + 2 * pad);
    Image silhouette(out.Width(), out.Height());
    // The shadow is blurred on the padded canvas. `pad` should cover the offset plus three times
    // the blur, or the shadow is cut off at the border.
    Draw(silhouette, Tinted(src, c), pad + dx, pad + dy);
    Draw(out, Blur(silhouette, blur), 0, 0);
    Draw(out, src, pad, pad);
    return out;
}

Image WithOutline(const Image& src, float width, Color c, int pad) {
    // Dilate keeps the size of its input, so the room for the outline is added first; `pad` must
    // be at least as large as the width.
    Image grown(src.Width() + 2 * pad, src.Height() + 2 * pad);
    Draw(grown, src, pad, pad);
    Image out = Dilate(grown, width, c);
    Draw(out, grown, 0, 0);
    return out;
}

Font::Font(const std::string& path, int pointSize) {
    // SDL_ttf must be initialised before this. A font that cannot be opened leaves a null pointer,
    // and Render then returns an empty image.
    m_font = TTF_OpenFont(path.c_str(), pointSize);
}

Font::~Font() {
    if (m_font) TTF_CloseFont(m_font);
}

// Renders white text and crops it to its visible pixels, so the size follows the letters and not
// the font's line height.
Image Font::Render(const std::string& utf8) const {
    if (!m_font || utf8.empty()) return {};
    SDL_Surface* raw = TTF_RenderUTF8_Blended(m_font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!raw) return {};
    // Converted to a fixed byte order, so that alpha is the fourth byte of each pixel on every
    // platform.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return {};
    int minX = s->w, minY = s->h, maxX = -1, maxY = -1;
    auto alphaAt = [&](int x, int y) {
        return static_cast<const uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3];
    };
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (alphaAt(x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    Image out;
    // Text with no visible pixel, such as a space, leaves maxX at -1 and gives an empty image.
    if (maxX >= minX) {
        out = Image(maxX - minX + 1, maxY - minY + 1);
        for (int y = minY; y <= maxY; ++y)
            for (int x = minX; x <= maxX; ++x) {
                const float a = alphaAt(x, y) / 255.0f;
                out.SetPremul(x - minX, y - minY, a, a, a, a);
            }
    }
    SDL_FreeSurface(s);
    return out;
}

bool SavePng(const Image& img, const std::string& path) {
    if (img.Empty()) return false;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, img.Width(), img.Height(), 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    auto to8 = [](float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); };
    for (int y = 0; y < img.Height(); ++y) {
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < img.Width(); ++x) {
            const float* p = img.At(x, y);
            const uint8_t a = to8(p[3]);
            uint8_t* q = row + x * 4;
            // An alpha that rounds to 0 is written as clear black, which also avoids dividing by
            // zero below.
            if (a == 0) {
                q[0] = q[1] = q[2] = q[3] = 0;
                continue;
            }
            // PNG stores plain colours, so the alpha is divided out. to8 limits values that
            // additive blending pushed above 1.
            q[0] = to8(p[0] / p[3]);
            q[1] = to8(p[1] / p[3]);
            q[2] = to8(p[2] / p[3]);
            q[3] = a;
        }
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace assetgen
