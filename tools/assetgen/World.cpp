// Pictures of the play field: backdrop, ice blocks, ground styles, floor, item, effects.
// The generator runs in every build, Debug ones included: its pixel and sample loops are
// optimised even there so that a build does not wait on it.
#if defined(__GNUC__) && !defined(__clang__)
#endif
#include <array>

#include "tools/assetgen/Art.h"

namespace assetgen {
namespace {

// The backdrop's size in pixels. SCREEN_H is also the length after which the picture repeats: each
// layer in Background() is built so that row 1135 runs on into row 0, and a new layer has to do
// the same or a seam will show.
constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 1136;

// Distance along y folded into [-h/2, h/2), so that shapes near one edge reappear at the other.
float WrapDelta(float d, float h) {
    // std::fmod keeps the sign of its first argument, so a negative remainder is lifted by h
    // before the half is taken off again. With h = 1136, a distance of 1000 becomes 1568, then
    // 432, then -136: the point is 136 rows above the shape's next copy, not 1000 below this one.
    d = std::fmod(d + h * 0.5f, h);
    if (d < 0) d += h;
    return d - h * 0.5f;
}

// Piecewise-linear jagged profile in 0..1 over v in 0..1 with `knots` segments, periodic.
float Jagged(float v, int knots, uint32_t seed) {
    // v is scaled so that each knot sits at a whole number; i is the knot at or before the point
    // and t the way from it to the next one.
    const float f = v * knots;
    const int i = int(std::floor(f));
    const float t = f - i;
    // The double modulo keeps the knot index in 0..knots-1 even for negative i. It also closes the
    // loop: with 23 knots the last segment, i = 22, runs from knot 22 to knot 0, so the profile at
    // v = 1 meets the one at v = 0. knots must not be zero.
    const float a = Hash01(((i % knots) + knots) % knots, 0, seed);
    const float b = Hash01((((i + 1) % knots) + knots) % knots, 0, seed);
    return Lerp(a, b, t);
}

// Paints back to front: sky, aurora, stars, cliffs, then snow specks over it all. Later layers
// blend onto what is already in the image, so the order decides what covers what. The random seeds
// are constants, so each run draws the same picture.
Image Background() {
    Image img(SCREEN_W, SCREEN_H);
    const float W = SCREEN_W, H = SCREEN_H;
    // Sky: deep blue at the seam, teal glow in the middle of the picture and of the width.
    for (int y = 0; y < SCREEN_H; ++y) {
        const float v = (y + 0.5f) / H;
        // A cosine over one full turn gives 0 at the top and bottom rows and 1 in the middle, so
        // both ends of the picture get the same colour.
        const float band = 0.5f - 0.5f * std::cos(2 * PI * v);
        for (int x = 0; x < SCREEN_W; ++x) {
            const float u = (x + 0.5f) / W;
            const float cx = (u - 0.5f) * 2.0f;
            const float glow = std::exp(-cx * cx * 2.0f);
            Color c = Mix(pal::NIGHT, pal::DUSK, 0.2f + 0.55f * band);
            c = Mix(c, pal::TEAL, glow * (0.18f + 0.42f * band));
            // The last argument, 7, is the noise period along y and equals the span of v * 7,
            // which makes the mist wrap. Change the two together. The 0 leaves x without a period,
            // as the picture does not repeat sideways.
            const float mist = Fbm(u * 4.0f, v * 7.0f, 4, 31, 0, 7);
            c = Mix(c, Hex(0x2f7fa6), Clamp01((mist - 0.45f) * 0.55f));
            // Cubing the distance from the middle keeps the darkening near the sides: halfway out
            // it is 0.28 * 0.125 = 0.035, at the very edge 0.28.
            const float edge = std::fabs(cx);
            c = Darker(c, 0.28f * edge * edge * edge);
            img.Put(x, y, c, 1.0f);
        }
    }
    // Aurora curtains: two wavy bands with rays rising from their lower edge.
    struct Band {
        // y is the row round which the lower edge swings; amp, f and ph are the height, turns per
        // picture width and phase of its two sine waves. Three noise seeds are used from seed on,
        // so the bands' seeds must lie at least three apart to stay unrelated.
        float y, amp1, f1, ph1, amp2, f2, ph2;
        uint32_t seed;
        Color low, high;
    };
    const std::array<Band, 2> bands{{
        {300, 46, 1.2f, 0.4f, 17, 3.3f, 1.9f, 51, Hex(0x3df2b4), Hex(0x7c6bff)},
        {820, 38, 0.9f, 2.2f, 22, 2.6f, 0.3f, 77, Hex(0x52e6ff), Hex(0xb06bff)},
    }};
    for (const Band& b : bands) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const float u = (x + 0.5f) / W;
            const float yc = b.y + b.amp1 * std::sin(2 * PI * u * b.f1 + b.ph1) +
                             b.amp2 * std::sin(2 * PI * u * b.f2 + b.ph2);
            // The noise depends on x alone, so a value holds for the whole column and shows as an
            // upright ray. Fine rays of 5.5 pixels are modulated by broader ones of 19, and patch
            // then dims whole stretches about 110 pixels wide.
            const float streak =
                0.45f + 0.55f * ValueNoise(x / 5.5f, 0.5f, b.seed) *
                            (0.5f + 0.5f * ValueNoise(x / 19.0f, 3.5f, b.seed + 1));
            const float patch =
                0.35f + 0.65f * Smooth(0.25f, 0.75f, ValueNoise(x / 110.0f, 7.5f, b.seed + 2));
            for (int y = 0; y < SCREEN_H; ++y) {
                // The upper band's edge can rise to row 300 - 46 - 17 = 237, while its rays go up
                // 260 rows. Wrapping the distance lets the part above row 0 continue at the bottom
                // of the picture.
                const float d = WrapDelta(y + 0.5f - yc, H);
                if (d > 40 || d < -260) continue;
                float k;
                // y grows downwards, so d > 0 lies below the edge, where the light dies off within
                // a few pixels; above it the rays fade slowly. Both formulas give 1 at d = 0,
                // which keeps the edge free of a step.
                if (d > 0)
                    k = std::exp(-(d / 9.0f) * (d / 9.0f));
                else
                    k = std::exp(d / 95.0f) *
                        (0.55f + 0.45f * std::exp(-(d / 14.0f) * (d / 14.0f)));
                const float a = 0.62f * k * streak * patch;
                if (a < 0.002f) continue;
                img.Put(x, y, Mix(b.low, b.high, Clamp01(-d / 170.0f)), a, Blend::Add);
            }
        }
    }
    // Stars, a few with a cross of light.
    Rng rng(11);
    for (int i = 0; i < 260; ++i) {
        // Each star takes its random numbers in a fixed order. Adding, removing or moving a draw
        // shifts the sequence and so rearranges the stars that follow.
        const float x = rng.Uniform(0, W), y = rng.Uniform(0, H);
        const float s = rng.Uniform();
        // Cubing s makes small stars common and large ones rare. s = 0.8 gives a radius of 1.17
        // and no cross; s = 0.9 gives 1.47, past the 1.3 limit below.
        const float r = 0.45f + s * s * s * 1.4f;
        const float a = rng.Uniform(0.3f, 1.0f);
        const Color c = Mix(pal::SNOW, pal::ICE_LIGHT, rng.Uniform());
        // The star is tried at three heights, one picture apart, so that one cut by the top or
        // bottom edge is completed at the other. A star at y = 5 is also drawn at 1141, and its
        // halo of radius 8 then reaches the last rows. The margin of 12 is wider than the halo, so
        // no visible copy is skipped.
        for (float oy : {-H, 0.0f, H}) {
            const Vec2 p{x, y + oy};
            if (p.y < -12 || p.y > H + 12) continue;
            if (r > 1.3f) {
                Paint(
                    img, Around(p, 9), [&](Vec2 q) { return sd::Circle(q, p, 8); },
                    [&](Vec2, float d) { return WithAlpha(c, 0.16f * Clamp01(-d / 8)); },
                    Blend::Add);
                for (Vec2 dir : {Vec2{1, 0}, Vec2{0, 1}}) {
                    Paint(
                        img, Around(p, 8),
                        [&](Vec2 q) {
                            return sd::Capsule(q, p - dir * 6.5f, p + dir * 6.5f, 0.45f);
                        },
                        [&](Vec2 q, float) {
                            // The ray fades from the star outwards: its tip is 6.5 + 0.45 = 6.95
                            // pixels away, where hardly any of the 0.55 is left.
                            return WithAlpha(c, 0.55f * (1 - Length(q - p) / 7));
                        },
                        Blend::Add);
                }
            }
            Fill(
                img, Around(p, r), [&](Vec2 q) { return sd::Circle(q, p, r); }, WithAlpha(c, a),
                Blend::Add);
        }
    }
    // Frozen cliffs at both sides: a far pale layer and a near dark one, jagged and faceted.
    struct Cliff {
        // The rock reaches base pixels in from the side, plus up to amp more from the jagged
        // profile and a little fine noise. The far layer comes first in the array because the
        // narrower near one is painted over it.
        float base, amp;
        int knots;
        uint32_t seed;
        Color fill, rim;
    };
    const std::array<Cliff, 2> layers{{
        {34, 58, 23, 101, Hex(0x1a4a7a, 0.92f), Hex(0x7ad3ee)},
        {10, 34, 17, 202, Hex(0x0a1a3c), Hex(0x3f96c8)},
    }};
    for (int side = 0; side < 2; ++side) {
        for (const Cliff& c : layers) {
            // The offset gives the right side its own profile, so the two walls are not mirror
            // images although both are computed from the left and flipped at the end.
            const uint32_t seed = c.seed + side * 1000;
            for (int y = 0; y < SCREEN_H; ++y) {
                const float v = (y + 0.5f) / H;
                // The roughness noise gets a period of 40 to match v * 40, and Jagged() closes on
                // itself, so the wall's outline meets at the top and bottom edges.
                const float width = c.base + c.amp * Jagged(v, c.knots, seed) +
                                    5 * Fbm(v * 40, 0.5f, 3, seed + 7, 40, 0);
                // This is the same segment number that Jagged() works out from v, so the shade
                // changes exactly at the knots where the outline bends, and each straight stretch
                // reads as one flat face.
                const int seg = int(std::floor(v * c.knots));
                const float facet = 0.86f + 0.22f * Hash01(seg % c.knots, 1, seed);
                for (int x = 0; x < SCREEN_W / 2; ++x) {
                    const float lx = x + 0.5f;
                    const float d = lx - width;
                    // d only grows with x, so the rest of the row is empty once the edge is
                    // passed.
                    if (d >= 0.5f) break;
                    // Softens the edge over one pixel. With a width of 50.3, column 49 has d =
                    // -0.8 and is fully covered, column 50 has d = 0.2 and gets 0.3.
                    const float cov = std::min(1.0f, 0.5f - d);
                    Color col = c.fill;
                    col = Mix(Darker(col, 0.25f), Lighter(col, 0.08f),
                              Clamp01(lx / std::max(width, 1.0f)) * facet);
                    const float strata = ValueNoise(lx / 2.5f, v * 60, seed + 3, 0, 60);
                    col = Lighter(col, 0.07f * strata);
                    col = Mix(col, c.rim, Smooth(-4.0f, 0.0f, d) * 0.75f);
                    const int px = side == 0 ? x : SCREEN_W - 1 - x;
                    img.Put(px, y, col, cov);
                }
            }
        }
    }
    // Drifting snow specks.
    Rng snow(23);
    // The specks have a generator of their own, so changing the number of stars leaves them where
    // they are. As with the stars, copies one picture height up and down carry them over the seam;
    // the margin of 6 exceeds the largest radius of 2.6.
    for (int i = 0; i < 190; ++i) {
        const float x = snow.Uniform(0, W), y = snow.Uniform(0, H);
        const float r = snow.Uniform(0.8f, 2.6f);
        const float a = snow.Uniform(0.12f, 0.5f);
        for (float oy : {-H, 0.0f, H}) {
            const Vec2 p{x, y + oy};
            if (p.y < -6 || p.y > H + 6) continue;
            Paint(
                img, Around(p, r + 1), [&](Vec2 q) { return sd::Circle(q, p, r); },
                [&](Vec2, float d) {
                    // d is negative inside the circle and reaches -r at its centre, so the speck
                    // goes from 35 percent of its strength at the rim to all of it in the middle.
                    return WithAlpha(pal::SNOW, a * (0.35f + 0.65f * Clamp01(-d / r)));
                });
        }
    }
    return img;
}

}  // namespace

// The sizes are mostly fractions of the side length, so the block scales with size; the outline,
// its margin and the cracks are in fixed pixels. The body is painted first, and each later shape
// lies over it.
Image IceBlock(int size) {
    const float s = float(size);
    Canvas cv(size, size, 4);
    const Vec2 c{s / 2, s / 2};
    // The 1.6 pixels left free on each side hold the 1.4 pixel outline. A thicker outline needs a
    // larger margin or it is cut off at the picture's edge.
    const float half = s / 2 - 1.6f;
    const auto body = [&](Vec2 p) { return sd::RoundBox(p, c, half, half, s * 0.13f); };
    const Vec2 light = Vec2{-0.7071f, -0.7071f};
    cv.PaintOutlined(
        cv.All(), body,
        [&](Vec2 p, float d) {
            const float t = (p.x + p.y) / (2 * s);
            Color col = Mix(Hex(0xd2f7ff), Hex(0x3aa2da), t);
            const Vec2 n = p - c;
            // The lower bound avoids a division by zero for a point right at the centre.
            const float ln = std::max(Length(n), 1e-3f);
            // The light vector points to the upper left, so facing is positive on that side and
            // negative on the lower right. Rim shading then lightens the one and darkens the
            // other, only within 12 percent of the size from the edge, about 6 pixels for a block
            // of 51.
            const float facing = Dot(n * (1 / ln), light);
            const float rim = Smooth(-s * 0.12f, 0.0f, d);
            col = facing > 0 ? Lighter(col, rim * facing * 0.75f)
                             : Darker(col, rim * -facing * 0.35f);
            return WithAlpha(col, 0.95f);
        },
        Hex(0x174f80), 1.4f);
    auto P = [&](float x, float y) { return Vec2{x * s, y * s}; };
    // A wide lighter facet across the face and a sharp highlight in the corner.
    const std::vector<Vec2> facet{P(0.1f, 0.58f), P(0.58f, 0.1f), P(0.8f, 0.1f), P(0.1f, 0.8f)};
    // Taking the larger of two distances intersects the shapes, so the facet is clipped to the
    // block's rounded outline.
    cv.Fill(
        cv.All(), [&](Vec2 p) { return std::max(sd::Polygon(p, facet), body(p)); },
        WithAlpha(pal::SNOW, 0.25f));
    const std::vector<Vec2> facet2{P(0.55f, 0.9f), P(0.9f, 0.55f), P(0.9f, 0.68f), P(0.68f, 0.9f)};
    cv.Fill(
        cv.All(), [&](Vec2 p) { return std::max(sd::Polygon(p, facet2), body(p)); },
        WithAlpha(pal::SNOW, 0.16f));
    cv.Fill(
        cv.All(), [&](Vec2 p) { return sd::Capsule(p, P(0.2f, 0.4f), P(0.4f, 0.2f), s * 0.035f); },
        WithAlpha(pal::SNOW, 0.9f));
    cv.Fill(
        cv.All(), [&](Vec2 p) { return sd::Circle(p, P(0.5f, 0.17f), s * 0.03f); },
        WithAlpha(pal::SNOW, 0.9f));
    // Hairline cracks.
    const Color crack = WithAlpha(Hex(0x1f6fa8), 0.55f);
    // The strokes share end points and form one branching crack: from (0.6, 0.52) it runs to
    // (0.74, 0.66), forks there in two, and a short piece goes upwards from the start. Move a
    // shared point in each stroke that uses it.
    const std::array<std::pair<Vec2, Vec2>, 4> cracks{{{P(0.6f, 0.52f), P(0.74f, 0.66f)},
                                                       {P(0.74f, 0.66f), P(0.71f, 0.86f)},
                                                       {P(0.74f, 0.66f), P(0.88f, 0.7f)},
                                                       {P(0.6f, 0.52f), P(0.62f, 0.4f)}}};
    for (const auto& [a, b] : cracks)
        cv.Fill(
            cv.All(), [&](Vec2 p) { return sd::Capsule(p, a, b, 0.45f); }, crack);
    // Frost along the top edge, where the ground's snow line continues.
    cv.Fill(
        cv.All(),
        [&](Vec2 p) { return sd::Capsule(p, P(0.18f, 0.075f), P(0.82f, 0.075f), s * 0.028f); },
        WithAlpha(pal::SNOW, 0.85f));
    return cv.Result();
}

Image IceGem(int size, bool glow) {
    const float s = float(size);
    Canvas cv(size, size, 4);
    const Vec2 c{s / 2, s / 2};
    // P() shrinks the gem about the centre by this factor, while the halo keeps the full radius.
    // At size 64 the gem's top corner moves from about y = 3.8 to 10.0.
    const float k = glow ? 0.78f : 1.0f;  // room for the halo
    auto P = [&](float x, float y) {
        return Vec2{c.x + (x - 0.5f) * s * k, c.y + (y - 0.5f) * s * k};
    };
    if (glow) {
        cv.Paint(
            cv.All(), [&](Vec2 p) { return sd::Circle(p, c, s * 0.5f); },
            [&](Vec2, float d) {
                const float t = Clamp01(-d / (s * 0.5f));
                return WithAlpha(Hex(0x8af0ff), 0.85f * t * t);
            });
    }
    // Corners run round the gem from the top, and inner lists them in the same order. The loop
    // below joins outer[i] and outer[i + 1] to the inner corners of the same index, so both lists
    // must keep matching.
    const std::array<Vec2, 6> outer{P(0.5f, 0.06f), P(0.84f, 0.32f), P(0.84f, 0.66f),
                                    P(0.5f, 0.94f), P(0.16f, 0.66f), P(0.16f, 0.32f)};
    const std::array<Vec2, 6> inner{P(0.5f, 0.27f), P(0.67f, 0.39f), P(0.67f, 0.6f),
                                    P(0.5f, 0.73f), P(0.33f, 0.6f),  P(0.33f, 0.39f)};
    const std::vector<Vec2> outline(outer.begin(), outer.end());
    const float lw = std::max(1.2f, s * 0.03f);
    // Subtracting lw from the distance grows the polygon by that much. The facets painted next
    // cover its inside and leave only the border visible.
    cv.Fill(
        cv.All(), [&](Vec2 p) { return sd::Polygon(p, outline) - lw; }, Hex(0x123f78));
    const Vec2 light{-0.6f, -0.8f};
    for (int i = 0; i < 6; ++i) {
        const int j = (i + 1) % 6;
        const std::vector<Vec2> quad{outer[i], outer[j], inner[j], inner[i]};
        const Vec2 mid = (outer[i] + outer[j]) * 0.5f - c;
        // The direction from the centre to the middle of the outer edge stands in for the facet's
        // normal. light has length 1, so facing stays within -1..1 and the mix weight below within
        // 0..1.
        const float facing = Dot(mid * (1 / std::max(Length(mid), 1e-3f)), light);
        const Color col = Mix(Hex(0x2c8fd6), Hex(0xdffaff), 0.5f + 0.5f * facing);
        cv.Fill(
            cv.All(), [&](Vec2 p) { return sd::Polygon(p, quad); }, col);
    }
    const std::vector<Vec2> table(inner.begin(), inner.end());
    cv.Paint(
        cv.All(), [&](Vec2 p) { return sd::Polygon(p, table); },
        [&](Vec2 p, float) {
            // 0.46 is the height of the inner hexagon, from 0.27 to 0.73, so the gradient runs
            // exactly from its top corner to its bottom one.
            return Mix(Hex(0xe9fdff), Hex(0x79d8f6), (p.y - P(0, 0.27f).y) / (s * k * 0.46f));
        });
    // Snowflake frozen inside.
    for (int a = 0; a < 3; ++a) {
        // Each bar passes through the centre, so three of them, 60 degrees apart, make six arms.
        const Vec2 dir = Rotate(Vec2{0, 1}, PI * a / 3);
        cv.Fill(
            cv.All(),
            [&](Vec2 p) {
                return sd::Capsule(p, c - dir * (s * k * 0.15f), c + dir * (s * k * 0.15f),
                                   s * 0.018f);
            },
            WithAlpha(Hex(0x3aa6e0), 0.75f));
    }
    cv.Fill(
        cv.All(), [&](Vec2 p) { return sd::Star(p, P(0.34f, 0.3f), 4, s * 0.025f, s * 0.1f); },
        pal::SNOW);
    cv.Fill(
        cv.All(), [&](Vec2 p) { return sd::Circle(p, P(0.62f, 0.78f), s * 0.025f); },
        WithAlpha(pal::SNOW, 0.8f));
    return cv.Result();
}

namespace {

// Ground pieces: snowy top, style texture, rounded end at the pivot side.
constexpr int GROUND_W = 680;
// The body fills rows 10 to 61. The rows above it take the snow and the outline, the 9 below take
// the icicles, the longest of which ends at 61 + 8.8 = 69.8, just inside the picture.
constexpr int GROUND_H = 70;
constexpr float GROUND_TOP = 10.0f;     // row of the block lines' top
constexpr float GROUND_BOTTOM = 61.0f;  // row of their bottom

struct GroundStyle {
    Color top, bottom;
    Color outline;
    bool icicles;
};

// The index is the style number that GroundTexture() switches on, so the order of the rows and the
// cases must agree. A style without a case of its own gets the last texture, through default.
const std::array<GroundStyle, 7> GROUND_STYLES{{
    {Hex(0x8d5d3b), Hex(0x4b2e1e), Hex(0x2a180f), true},   // 0 earth with pebbles
    {Hex(0x8293ab), Hex(0x3d4961), Hex(0x1c2233), true},   // 1 granite
    {Hex(0x9fe4fb), Hex(0x2b78bd), Hex(0x133e70), true},   // 2 glacier crystal
    {Hex(0x5a7c84), Hex(0x253b49), Hex(0x111f29), true},   // 3 mossy slate
    {Hex(0xc29be8), Hex(0x52317f), Hex(0x28163f), true},   // 4 amethyst
    {Hex(0x43405c), Hex(0x1b1727), Hex(0x0b0910), false},  // 5 frozen lava
    {Hex(0x2a3a6a), Hex(0x0f1432), Hex(0x070a1a), true},   // 6 aurora obsidian
}};

// style must be a valid index of GROUND_STYLES, as it is not checked. p is in picture pixels, t
// runs from 0 at the top of the body to 1 at the bottom, and the small numbers added to seed keep
// the noise layers of one piece apart.
Color GroundTexture(int style, Vec2 p, float t, uint32_t seed) {
    const GroundStyle& g = GROUND_STYLES[style];
    Color c = Mix(g.top, g.bottom, t);
    switch (style) {
        case 0: {
            const float strata =
                0.5f + 0.5f * std::sin(p.y * 0.55f + Fbm(p.x / 40, p.y / 12, 3, seed) * 7);
            c = Darker(c, 0.12f * strata);
            c = Lighter(c, 0.1f * (Fbm(p.x / 3, p.y / 3, 2, seed + 1) - 0.5f));
            const Cell cell = Cells(p.x / 15, p.y / 12, seed + 2);
            // Bits of the cell's id serve as random choices: the low four let 5 cells in 16 hold a
            // stone, the next two pick one of four sizes from 0.14 to 0.30, and two more pick the
            // tone.
            const float size = 0.14f + 0.16f * float((cell.id >> 4) & 3) / 3.0f;
            if ((cell.id & 15) < 5 && cell.f1 < size) {
                const float peb = Smooth(size, size - 0.06f, cell.f1);
                const Vec2 off = Vec2{p.x / 15, p.y / 12} - cell.centre;
                const Color tone =
                    Mix(Hex(0xa7a29a), Hex(0x8a96a6), float((cell.id >> 8) & 3) / 3.0f);
                Color stone = Mix(Lighter(tone, 0.2f), Darker(tone, 0.35f),
                                  Clamp01(0.5f + (off.x + off.y * 1.5f) / size * 0.6f));
                c = Mix(c, Darker(c, 0.4f),
                        Smooth(size + 0.05f, size, cell.f1) * 0.6f);  // a dent round the stone
                c = Mix(c, stone, peb);
            }
            break;
        }
        case 1: {
            const Cell cell = Cells(p.x / 17, p.y / 13, seed);
            c = Mix(c, Lighter(c, 0.25f), (cell.id & 255) / 255.0f * 0.6f);
            const Vec2 off = Vec2{p.x / 17, p.y / 13} - cell.centre;
            c = Lighter(c, Clamp01(-off.y * 0.6f) * 0.2f);
            // f2 - f1 falls to 0 on the border between two cells, so this darkens thin seams
            // between the grains. Styles 2, 4 and 5 use the same difference to light their seams
            // instead.
            c = Darker(c, Smooth(0.12f, 0.0f, cell.f2 - cell.f1) * 0.6f);
            // The hash takes whole pixel coordinates, so a speck fills a full pixel even when
            // several samples fall into it. About 7 percent of the pixels pass the threshold.
            c = Lighter(c, Hash01(int(p.x), int(p.y), seed) > 0.93f ? 0.25f : 0.0f);
            break;
        }
        case 2: {
            const Cell cell = Cells(p.x / 22, p.y / 15, seed);
            c = Mix(c, Lighter(c, 0.45f), (cell.id & 255) / 255.0f * 0.55f);
            c = Lighter(c, Smooth(0.1f, 0.0f, cell.f2 - cell.f1) * 0.55f);
            if (Hash01(int(p.x), int(p.y), seed + 9) > 0.992f) c = pal::SNOW;
            break;
        }
        case 3: {
            const float row = std::floor((p.y - GROUND_TOP) / 12.5f);
            // Odd rows are shifted by 14, half of a 28 pixel slab. At p.y = 25 the row is floor(15
            // / 12.5) = 1, so it is shifted.
            const float off = std::fmod(row, 2.0f) * 14;
            const float bx = std::fmod(p.x + off + 1000, 28.0f);
            const float by = std::fmod(p.y - GROUND_TOP + 100, 12.5f);
            const float joint = std::min(std::min(bx, 28 - bx), std::min(by, 12.5f - by));
            c = Mix(c, Lighter(c, 0.18f), Hash01(int((p.x + off) / 28), int(row), seed));
            c = Darker(c, Smooth(1.6f, 0.3f, joint) * 0.55f);
            const float moss = Fbm(p.x / 26, p.y / 9, 3, seed + 4);
            // The added term is largest at the top, where t is 0, so moss gathers there and thins
            // out downwards.
            const float mossAmt = Smooth(0.5f, 0.62f, moss + (1 - t) * 0.18f);
            c = Mix(c, Mix(Hex(0x7fc06a), Hex(0x3f7a4c), Fbm(p.x / 3, p.y / 3, 2, seed + 5)),
                    mossAmt * 0.9f);
            break;
        }
        case 4: {
            const Cell cell = Cells(p.x / 19, p.y / 14, seed);
            c = Mix(c, Hex(0xf2c8ff), (cell.id & 255) / 255.0f * 0.45f);
            c = Lighter(c, Smooth(0.1f, 0.0f, cell.f2 - cell.f1) * 0.5f);
            const Vec2 off = Vec2{p.x / 19, p.y / 14} - cell.centre;
            c = Lighter(c, Clamp01(-off.x - off.y) * 0.18f);
            if (Hash01(int(p.x), int(p.y), seed + 9) > 0.993f) c = Hex(0xfff0ff);
            break;
        }
        case 5: {
            c = Lighter(c, 0.08f * (Fbm(p.x / 4, p.y / 4, 2, seed) - 0.5f));
            const Cell cell = Cells(p.x / 24, p.y / 16, seed + 1);
            const float edge = cell.f2 - cell.f1;
            // The cracks glow at full strength at the bottom and at 45 percent at the top; the
            // narrower limit in the next line makes their core yellower than their sides.
            const float glow = Smooth(0.16f, 0.0f, edge) * (0.45f + 0.55f * t);
            const Color hot = Mix(Hex(0xff5a1f), Hex(0xffd166), Smooth(0.04f, 0.0f, edge));
            c = Mix(c, hot, glow);
            c = Mix(c, Hex(0x9fc7e8), (1 - t) * 0.18f);  // frost sheen near the top
            break;
        }
        default: {
            // The noise crosses 0.5 along winding lines. Its distance from that value is near 0
            // only beside them, which gives thin veins.
            const float vein = std::fabs(Fbm(p.x / 30, p.y / 14, 4, seed) - 0.5f);
            const float v = Smooth(0.045f, 0.0f, vein);
            const Color aur =
                Mix(Hex(0x4dffc3), Hex(0xb26bff), ValueNoise(p.x / 90, 0.5f, seed + 3));
            c = Mix(c, aur, v * 0.85f);
            c = Lighter(c, 0.06f * ValueNoise(p.x / 6, p.y / 6, seed + 4));
            if (Hash01(int(p.x), int(p.y), seed + 9) > 0.994f) c = pal::SNOW;
            break;
        }
    }
    return c;
}

}  // namespace

Image GroundPiece(int style, bool capAtLeft, uint32_t seed) {
    const GroundStyle& g = GROUND_STYLES[style];
    Canvas cv(GROUND_W, GROUND_H, 2);
    const float W = GROUND_W;
    // The shape is worked out as if the rounded end were on the left; lx() mirrors the position
    // for the other case. New parts of the outline should use it too, or they end up at the wrong
    // end. The texture is read at p itself.
    auto lx = [&](Vec2 p) { return capAtLeft ? p.x : W - p.x; };
    const float endX = 3.0f;
    const float midY = (GROUND_TOP + GROUND_BOTTOM) * 0.5f;
    const float halfY = (GROUND_BOTTOM - GROUND_TOP) * 0.5f;
    auto body = [&](Vec2 p) {
        // The box spans x = 3 to 723, beyond the picture's width of 680. Its far rounded corners
        // fall outside, so that end is cut off straight.
        return sd::RoundBox(Vec2{lx(p), p.y}, Vec2{endX + W * 0.5f + 20, midY}, W * 0.5f + 20,
                            halfY, 10);
    };
    // The snow cap: a lumpy top that rounds over the end, a wavy lower edge and rounded drips.
    Rng drips(seed + 17);
    struct Drip {
        float x, depth, radius;
    };
    std::vector<Drip> dripList;
    // Values in braces are evaluated from left to right, so depth is drawn before radius and the
    // step to the next drip comes last. Changing that order changes the snow of each piece.
    for (float x = 10; x < W; x += drips.Uniform(26, 70))
        dripList.push_back({x, drips.Uniform(2.5f, 8.0f), drips.Uniform(2.2f, 3.6f)});
    auto snowBase = [&](float x) {
        return GROUND_TOP + 8.0f + 3.0f * Fbm(x / 28, 0.5f, 3, seed + 3);
    };
    auto snowTop = [&](float x) {
        return GROUND_TOP - 1.5f -
               3.2f * ValueNoise(x / 9, 2.5f, seed + 4) *
                   (0.6f + 0.4f * ValueNoise(x / 37, 5.5f, seed + 6));
    };
    auto snow = [&](Vec2 p) {
        const float x = lx(p);
        // The snow's outer limit begins 3 pixels further out than the body and 8 pixels higher, so
        // the cap wraps round the end.
        const float cap = sd::RoundBox(Vec2{x + 1.5f, p.y}, Vec2{endX + W * 0.5f + 20, midY - 4.0f},
                                       W * 0.5f + 21.5f, halfY + 4.0f, 12);
        // The largest of the three distances keeps only points inside the limit, below the lumpy
        // top and above the wavy lower edge.
        float d = std::max({cap, snowTop(x) - p.y, p.y - snowBase(x)});
        for (const Drip& dr : dripList) {
            // Far drips are skipped to save work. The largest radius of 3.6 plus the blend of 2.5
            // stays well within 10 pixels; raise this cutoff if either grows much.
            if (std::fabs(x - dr.x) > 10) continue;
            const float b = snowBase(dr.x);
            // The capsule starts inside the snow and its tip ends at b + depth. With b = 20, depth
            // 6 and radius 3 its axis runs from 17 to 23, so the drip reaches row 26.
            d = sd::SmoothUnion(d,
                                sd::Capsule(Vec2{x, p.y}, Vec2{dr.x, b - 3},
                                            Vec2{dr.x, b + dr.depth - dr.radius}, dr.radius),
                                2.5f);
        }
        // The drips were added after the first clipping, so the result is clipped once more to
        // stop one near the end from sticking out.
        return std::max(d, cap);
    };
    // Icicles hang under the body.
    if (g.icicles) {
        Rng ice(seed + 29);
        // Icicles are painted before the body, and their roots start 2 pixels above its bottom, so
        // the outline and body cover the flat upper edge.
        for (float x = 16; x < W - 4; x += ice.Uniform(14, 52)) {
            const float len = ice.Uniform(5.0f, 8.8f), half = ice.Uniform(2.2f, 3.6f);
            const float px = capAtLeft ? x : W - x;
            const std::vector<Vec2> tri{{px - half, GROUND_BOTTOM - 2},
                                        {px + half, GROUND_BOTTOM - 2},
                                        {px + 0.3f, GROUND_BOTTOM + len}};
            const Box b{int(px - half - 3), int(GROUND_BOTTOM - 4), int(px + half + 3), GROUND_H};
            cv.PaintOutlined(
                b, [&](Vec2 p) { return sd::Polygon(p, tri); },
                [&](Vec2 p, float) {
                    return Mix(pal::FROST, pal::ICE, (p.y - GROUND_BOTTOM) / len);
                },
                WithAlpha(Mix(g.outline, pal::ICE_DEEP, 0.5f), 1.0f), 1.0f);
        }
    }
    // Outline of the body and snow together, then the body, its shading and the snow.
    cv.Fill(
        cv.All(), [&](Vec2 p) { return std::min(body(p), snow(p)) - 2.0f; }, g.outline);
    cv.Paint(cv.All(), body, [&](Vec2 p, float d) {
        const float t = Clamp01((p.y - GROUND_TOP) / (GROUND_BOTTOM - GROUND_TOP));
        Color c = GroundTexture(style, p, t, seed);
        // The second factor is 0 at mid-height and 1 at the bottom, so the sides darken gradually
        // towards the lower edge; the next statement does the reverse for the upper half.
        c = Darker(c,
                   Smooth(-5.0f, 0.0f, d) * Clamp01((p.y - midY) / halfY) * 0.45f);  // bottom rim
        c = Lighter(c, Smooth(-4.0f, 0.0f, d) * Clamp01((midY - p.y) / halfY) * 0.15f);
        const float under = p.y - snowBase(lx(p));
        c = Darker(c, Smooth(5.0f, 0.0f, under) * 0.35f);  // the snow's shadow
        return c;
    });
    Rng glint(seed + 41);
    cv.Paint(cv.All(), snow, [&](Vec2 p, float d) {
        const float sb = snowBase(lx(p)) + 4;
        const float t = Clamp01((p.y - (GROUND_TOP - 4)) / (sb - GROUND_TOP + 4));
        Color c = Mix(pal::SNOW, Hex(0xcde3f6), Smooth(0.35f, 1.0f, t));
        c = Mix(c, Hex(0xa9c9e8), Smooth(-1.6f, 0.0f, d) * Smooth(0.5f, 1.0f, t) * 0.6f);
        if (Hash01(int(p.x), int(p.y * 2), seed + 5) > 0.985f) c = Hex(0xbff4ff);
        return c;
    });
    return cv.Result();
}

namespace {

Image Floor() {
    constexpr int W = 640, H = 220;
    Image img(W, H);
    // The picture's width spans 8 noise units, and this number is passed on as the period so that
    // the surface meets itself at the left and right edges. Where u is scaled the period must
    // scale too: u * 1.5 goes with 12.
    const int period = 8;
    for (int x = 0; x < W; ++x) {
        const float u = (x + 0.5f) / W * period;
        const float top =
            14 + 5 * Fbm(u, 0.5f, 3, 61, period, 0) + 2 * std::sin(2 * PI * (x + 0.5f) / W * 3);
        const float snowDepth = 34 + 7 * Fbm(u * 1.5f, 4.5f, 3, 62, period * 3 / 2, 0);
        for (int y = 0; y < H; ++y) {
            const float py = y + 0.5f;
            const float d = top - py;  // >0 above the surface
            if (d > 3.0f) continue;
            // The ink line covers the 3 pixels above the surface. Its upper edge is softened: d =
            // 2.7 gives 0.8.
            const float lineCov = Clamp01(3.0f - d + 0.5f);
            if (d > 0.0f) {
                img.Put(x, y, pal::INK, Clamp01(lineCov));
                continue;
            }
            const float depth = py - top;
            Color c;
            if (depth < snowDepth) {
                const float t = depth / snowDepth;
                c = Mix(pal::SNOW, Hex(0xc9def2), Smooth(0.2f, 1.0f, t));
                c = Mix(c, Hex(0x9dbfe0), Smooth(0.8f, 1.0f, t) * 0.7f);
                if (Hash01(x, y, 66) > 0.985f) c = Hex(0xbff4ff);
            } else {
                const float t = Clamp01((depth - snowDepth) / (H - top - snowDepth));
                c = Mix(Hex(0x7a4e33), Hex(0x24150e), t);
                const float strata =
                    0.5f +
                    0.5f * std::sin(py * 0.42f + Fbm(u * 2, py / 14, 3, 63, period * 2, 0) * 7);
                c = Darker(c, 0.14f * strata);
                const Cell cell = Cells(u * 3.2f, py / 12, 64, period * 3 / 1, 0);
                if ((cell.id & 7) < 3 && cell.f1 < 0.32f) {
                    const Vec2 off = Vec2{u * 3.2f, py / 12} - cell.centre;
                    c = Mix(c, Mix(Hex(0xa0a6b2), Hex(0x545a66), Clamp01(0.5f + off.y * 2)),
                            Smooth(0.32f, 0.25f, cell.f1));
                }
                c = Darker(c, Smooth(4.0f, 0.0f, depth - snowDepth) * 0.35f);
            }
            // The line's lower edge is softened within the first half pixel of snow: at d = -0.2
            // the colour takes 30 percent ink.
            if (d > -0.5f) c = Mix(c, pal::INK, d + 0.5f);
            img.Put(x, y, c, 1.0f);
        }
    }
    return img;
}

Image IceShard() {
    Canvas cv(24, 24, 4);
    const std::vector<Vec2> shard{{4, 15}, {11, 2.5f}, {21, 8}, {15, 21.5f}};
    cv.PaintOutlined(
        cv.All(), [&](Vec2 p) { return sd::Polygon(p, shard); },
        [&](Vec2 p, float) { return Mix(pal::FROST, pal::ICE, (p.x + p.y) / 40); }, Hex(0x1f6fa8),
        1.1f);
    // The lighter face shares two corners with the shard, so both lists must change together.
    const std::vector<Vec2> face{{11, 2.5f}, {21, 8}, {12.5f, 11}};
    cv.Fill(
        cv.All(), [&](Vec2 p) { return sd::Polygon(p, face); }, WithAlpha(pal::SNOW, 0.55f));
    cv.Fill(
        cv.All(),
        [&](Vec2 p) {
            return sd::Capsule(p, {7, 13}, {10.5f, 7}, 0.7f);
        },
        pal::SNOW);
    return cv.Result();
}

Image Snowflake() {
    Canvas cv(20, 20, 4);
    const Vec2 c{10, 10};
    cv.Paint(
        cv.All(), [&](Vec2 p) { return sd::Circle(p, c, 9.5f); },
        [&](Vec2, float d) { return WithAlpha(pal::SNOW, 0.22f * Clamp01(-d / 9.5f)); });
    // Six arms, 60 degrees apart, each with two barbs that branch off at 4.8 of its 8 pixels and
    // lean outwards by 0.8 radians.
    for (int i = 0; i < 6; ++i) {
        const Vec2 dir = Rotate(Vec2{0, -1}, PI * i / 3);
        const Vec2 tip = c + dir * 8.0f;
        cv.Fill(
            cv.All(), [&](Vec2 p) { return sd::Capsule(p, c, tip, 0.85f); }, pal::SNOW);
        const Vec2 mid = c + dir * 4.8f;
        for (float side : {-1.0f, 1.0f}) {
            const Vec2 br = mid + Rotate(dir, side * 0.8f) * 2.8f;
            cv.Fill(
                cv.All(), [&](Vec2 p) { return sd::Capsule(p, mid, br, 0.65f); }, pal::SNOW);
        }
    }
    cv.Fill(
        cv.All(), [&](Vec2 p) { return sd::Circle(p, c, 1.8f); }, pal::SNOW);
    return cv.Result();
}

Image Claw() {
    Canvas cv(24, 24, 4);
    const Vec2 c{12, 12};
    cv.Paint(
        cv.All(), [&](Vec2 p) { return sd::Circle(p, c, 11.5f); },
        [&](Vec2, float d) {
            const float t = Clamp01(-d / 11.5f);
            return WithAlpha(Hex(0xfff2b0), 0.6f * t * t);
        });
    cv.Paint(
        cv.All(), [&](Vec2 p) { return sd::Star(p, c, 4, 1.6f, 11.0f); },
        [&](Vec2 p, float) { return Mix(pal::SNOW, Hex(0xfff0a0), Length(p - c) / 10); });
    // The second star is smaller and turned by 45 degrees, so its points fall between those of the
    // first.
    cv.Fill(
        cv.All(), [&](Vec2 p) { return sd::Star(p, c, 4, 1.0f, 6.0f, PI / 4); },
        WithAlpha(pal::SNOW, 0.8f));
    return cv.Result();
}

// The line turning to ice: a bright front sweeps left to right leaving glittering frost.
Image IceEffectSheet() {
    // Frames are stacked from top to bottom, giving a sheet of 680 by 768.
    constexpr int W = 680, H = 96, FRAMES = 8;
    Image sheet(W, H * FRAMES);
    Rng rng(97);
    struct Spark {
        float x, y, size;
    };
    std::vector<Spark> sparks;
    // The sparkles are placed once for all frames, so each stays in its spot while the front
    // passes. The margin of 14 exceeds the largest size of 8, which keeps them whole within the
    // frame.
    for (int i = 0; i < 70; ++i)
        sparks.push_back({rng.Uniform(6, W - 6), rng.Uniform(14, H - 14), rng.Uniform(3, 8)});
    for (int f = 0; f < FRAMES; ++f) {
        const float u = float(f) / (FRAMES - 1);
        // The front starts 40 pixels before the left edge and stops 40 past the right one, so its
        // glow enters and leaves fully. Together with fade this leaves the first and last frames
        // blank.
        const float front = -40 + Smooth(0.0f, 0.72f, u) * (W + 80);
        const float fade = 1.0f - Smooth(0.6f, 1.0f, u);
        Canvas cv(W, H, 1);
        for (int y = 0; y < H; ++y) {
            const float vy = (y + 0.5f - H / 2.0f) / (H / 2.0f);
            const float vert = std::exp(-vy * vy * 3.0f);
            for (int x = 0; x < W; ++x) {
                const float dx = x + 0.5f - front;
                float k = 0;
                // Behind the front a faint trail remains that fades with distance; the next line
                // adds the bright front itself, on both sides.
                if (dx < 0) k = 0.35f * std::exp(dx / 160.0f);
                k += std::exp(-(dx / 12.0f) * (dx / 12.0f));
                k *= vert * fade;
                if (k < 0.003f) continue;
                const Color col =
                    Mix(Hex(0x8fe9ff), pal::SNOW, std::exp(-(dx / 8.0f) * (dx / 8.0f)));
                cv.Samples().Put(x, y, col, std::min(1.0f, k * 0.85f));
            }
        }
        for (const Spark& s : sparks) {
            // Age is the distance the front has moved past the sparkle, as a share of 220 pixels.
            // It grows over the first 33 pixels, holds until 121 and is gone at 220; a negative
            // age means the front has not arrived yet.
            const float age = (front - s.x) / 220.0f;
            if (age < 0 || age > 1) continue;
            const float grow = Smooth(0.0f, 0.15f, age) * (1 - Smooth(0.55f, 1.0f, age)) * fade;
            if (grow <= 0.01f) continue;
            const float r = s.size * grow;
            const Vec2 c{s.x, s.y};
            cv.Fill(
                Around(c, r), [&](Vec2 p) { return sd::Star(p, c, 4, r * 0.22f, r); },
                WithAlpha(pal::SNOW, 0.95f));
        }
        Draw(sheet, cv.Result(), 0, f * H);
    }
    return sheet;
}

// Collecting an item: a ring bursts out with sparkles and fades.
Image ItemBurstSheet() {
    constexpr int S = 128, FRAMES = 8;
    Image sheet(S * FRAMES, S);
    const Vec2 c{S / 2.0f, S / 2.0f};
    for (int f = 0; f < FRAMES; ++f) {
        // Counting from 1 makes the first frame show the burst already under way. e rises fast and
        // then slows, reaching 0.75 when u is 0.5. At its widest the ring ends 58.8 pixels from
        // the centre, within the half width of 64.
        const float u = float(f + 1) / FRAMES;
        const float e = 1 - (1 - u) * (1 - u);
        Canvas cv(S, S, 2);
        if (f < 3) {
            const float r = 14 + 10 * u;
            cv.Paint(
                cv.All(), [&](Vec2 p) { return sd::Circle(p, c, r); },
                [&](Vec2, float d) {
                    return WithAlpha(pal::SNOW, (1 - f / 3.0f) * Clamp01(-d / r));
                });
        }
        const float ringR = 10 + 48 * e;
        const float ringHalf = 5.0f * (1 - u) + 0.8f;
        const float ringA = 1 - Smooth(0.4f, 1.0f, u);
        cv.Paint(
            cv.All(), [&](Vec2 p) { return sd::Ring(p, c, ringR, ringHalf); },
            [&](Vec2, float) { return WithAlpha(Hex(0x9bf0ff), ringA); });
        for (int i = 0; i < 8; ++i) {
            const Vec2 dir = Rotate(Vec2{0, -1}, PI * i / 4 + 0.2f);
            // Odd-numbered stars are gold, smaller and travel 80 percent of the way, so they
            // alternate with the white ones.
            const float dist = 8 + 50 * e * (i % 2 ? 0.8f : 1.0f);
            const float r = (i % 2 ? 5.0f : 8.0f) * (1 - Smooth(0.5f, 1.0f, u)) + 0.5f;
            const Vec2 at = c + dir * dist;
            const Color col = i % 2 ? pal::GOLD : pal::SNOW;
            cv.Fill(
                Around(at, r), [&](Vec2 p) { return sd::Star(p, at, 4, r * 0.25f, r); }, col);
        }
        for (int i = 0; i < 10; ++i) {
            const Vec2 dir = Rotate(Vec2{0, -1}, PI * i / 5 + 0.55f);
            // The last term pulls the dots down by up to 10 pixels, growing with the square of
            // time like a fall.
            const Vec2 at = c + dir * (6 + 38 * e) + Vec2{0, 10 * u * u};
            const float r = 2.2f * (1 - u) + 0.3f;
            cv.Fill(
                Around(at, r), [&](Vec2 p) { return sd::Circle(p, at, r); },
                WithAlpha(pal::ICE_LIGHT, 1 - u * 0.7f));
        }
        Draw(sheet, cv.Result(), f * S, 0);
    }
    return sheet;
}

Image Fader() {
    Image img(8, 8);
    img.Clear(pal::SNOW);
    return img;
}

}  // namespace

// Pairs each picture's name with the function that draws it; nothing is painted until that
// function is called.
std::vector<Picture> WorldPictures() {
    std::vector<Picture> list{
        {"background", Background},
        {"block_ice", [] { return IceBlock(51); }},
        {"floor", Floor},
        {"ice_pommet", [] { return IceGem(64, true); }},
        {"particle_ice_shard", IceShard},
        {"particle_snowflake", Snowflake},
        {"particle_claw", Claw},
        {"effect_ice_line", IceEffectSheet},
        {"effect_item_burst", ItemBurstSheet},
        {"fader", Fader},
    };
    for (int style = 0; style < 7; ++style) {
        // Styles are 77 seeds apart and the R piece takes the next one, so the two pieces of a
        // style differ in detail: style 3 uses 1231 and 1232. The loop's limit must match the size
        // of GROUND_STYLES.
        const uint32_t seed = 1000u + uint32_t(style) * 77u;
        list.push_back({"ground_L_" + std::to_string(style),
                        [style, seed] { return GroundPiece(style, false, seed); }});
        list.push_back({"ground_R_" + std::to_string(style),
                        [style, seed] { return GroundPiece(style, true, seed + 1); }});
    }
    return list;
}

}  // namespace assetgen
