// The bundled demo content server: the more-games and banner documents and the pictures they
// name, for made-up games of Snowlark Games. Every picture is drawn here from fixed seeds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "BuildSettings.h"
#include "tools/assetgen/Art.h"
#include "tools/assetgen/Assets.h"

namespace assetgen {
namespace {

// ---------- scenes drawn in a unit frame: centre c, s pixels per unit ----------

using Scene = std::function<void(Canvas& cv, Vec2 c, float s)>;

// The ink outline grows with the scene: 56 pixels per unit gives 2.5 px and 185 gives 8.3 px.
// Below about 36 pixels per unit the floor of 1.6 px takes over, so outlines stay visible in small
// pictures.
float Line(float s) { return std::max(1.6f, s * 0.045f); }

// Fills the shape `sdf` with a vertical gradient that is `top` at y0 and `bottom` at y1, both in
// canvas pixels. The two heights must differ, because their difference is the divisor.
void Outlined(Canvas& cv, const std::function<float(Vec2)>& sdf, Color top, Color bottom,
              float y0, float y1, float line) {
    cv.PaintOutlined(
        cv.All(), sdf, [&](Vec2 p, float) { return Mix(top, bottom, (p.y - y0) / (y1 - y0)); },
        pal::INK, line);
}

// Draws `img`, made at the canvas's sample scale, with its top-left corner at `at` (final px).
void Stamp(Canvas& cv, const Image& img, Vec2 at) {
    // Writes straight into the sample buffer, so the position is scaled from final pixels and then
    // truncated: x = 10.6 at scale 2 lands on sample 21.
    Draw(cv.Samples(), img, int(at.x * cv.Scale()), int(at.y * cv.Scale()));
}

// A penguin `size` px tall standing with its soles at `feet`.
void PenguinAt(Canvas& cv, const PenguinPose& pose, Vec2 feet, float size) {
    // The penguin is made at sample size, so Stamp can copy it without resampling.
    const int big = int(size * cv.Scale());
    // The soles sit 77/80 of the way down the picture. For a size of 80 the top-left corner is
    // therefore 40 px left of `feet` and 77 px above it.
    Stamp(cv, Penguin(pose, big), {feet.x - size / 2, feet.y - size * 77.0f / 80.0f});
}

// Snow ground with a soft wavy edge from `y` down.
void SnowBank(Canvas& cv, float y, float wave, uint32_t seed) {
    // The seed only shifts the wave's phase, by 0 to 6 radians, so seeds that differ by a multiple
    // of 7 give the same bank.
    const float ph = float(seed % 7);
    cv.PaintOutlined(
        cv.All(),
        [&](Vec2 p) {
            // Negative below the surface, since y grows downwards, so everything under the wave
            // counts as inside. The wavelengths are in pixels and do not follow the scene's scale;
            // only `wave` does.
            return y + wave * std::sin(p.x * 0.021f + ph) + wave * 0.5f * std::sin(p.x * 0.053f) - p.y;
        },
        [&](Vec2 p, float) { return Mix(pal::SNOW, pal::SNOW_SHADE, (p.y - y) / (cv.Height() - y)); },
        pal::INK, 2.0f);
}

// Paints back to front: snow, runner, penguin, then the deck. The deck has to come after the
// penguin because it covers its feet and makes it look seated.
void Sled(Canvas& cv, Vec2 c, float s) {
    const float L = Line(s);
    SnowBank(cv, c.y + 0.55f * s, s * 0.08f, 3);
    // Runner, then the red deck with a curled nose.
    cv.Fill(cv.All(),
            [&](Vec2 p) {
                // The runner's capsule joined with a curled nose. The nose is a ring cut by a half
                // plane, so just the part right of 0.75 units remains and continues the runner's
                // end.
                const float run = sd::Capsule(p, c + Vec2{-0.8f, 0.5f} * s, c + Vec2{0.75f, 0.5f} * s,
                                              0.05f * s);
                const float nose = sd::Ring(p, c + Vec2{0.75f, 0.36f} * s, 0.14f * s, 0.05f * s);
                // Taking L off the distance grows the shape by L on every side. The next fill
                // draws the same shape without it, and the ink left showing is the outline.
                return std::min(run, std::max(nose, c.x + 0.75f * s - p.x)) - L;
            },
            pal::INK);
    cv.Fill(cv.All(),
            [&](Vec2 p) {
                const float run = sd::Capsule(p, c + Vec2{-0.8f, 0.5f} * s, c + Vec2{0.75f, 0.5f} * s,
                                              0.05f * s);
                const float nose = sd::Ring(p, c + Vec2{0.75f, 0.36f} * s, 0.14f * s, 0.05f * s);
                return std::min(run, std::max(nose, c.x + 0.75f * s - p.x));
            },
            Hex(0x8aa4c2));
    PenguinPose ride;
    ride.scarfLift = 1.0f;
    ride.eyes = PenguinPose::Eyes::Happy;
    ride.beakOpen = true;
    ride.wingBack = 1.8f;
    ride.wingFront = 1.2f;
    // The soles are put at 0.36 units, the deck's centre height, so the deck drawn next hides
    // them.
    PenguinAt(cv, ride, c + Vec2{-0.02f, 0.36f} * s, 1.25f * s);
    Outlined(
        cv, [&](Vec2 p) { return sd::RoundBox(p, c + Vec2{0, 0.36f} * s, 0.72f * s, 0.09f * s, 0.06f * s); },
        pal::SCARF, pal::SCARF_DARK, c.y + 0.27f * s, c.y + 0.45f * s, L);
    // Speed streaks behind.
    for (int i = 0; i < 3; ++i) {
        // The three streaks lie at -0.3, -0.05 and 0.2 units. They share a left end, and each one
        // reaches 0.1 units further right than the one above.
        const float y = c.y + (-0.3f + 0.25f * i) * s;
        cv.Fill(cv.All(),
                [&](Vec2 p) {
                    return sd::Capsule(p, c + Vec2{-1.25f, 0} * s + Vec2{0, y - c.y},
                                       c + Vec2{-0.85f + 0.1f * i, 0} * s + Vec2{0, y - c.y}, 0.035f * s);
                },
                WithAlpha(pal::SNOW, 0.7f));
    }
}

void Igloo(Canvas& cv, Vec2 c, float s) {
    const float L = Line(s);
    SnowBank(cv, c.y + 0.62f * s, s * 0.04f, 5);
    const Vec2 base = c + Vec2{0, 0.62f * s};
    const float r = 0.82f * s;
    // A circle intersected with the half plane above the base line: the larger of the two
    // distances is negative only where both are.
    auto dome = [&](Vec2 p) { return std::max(sd::Circle(p, base, r), p.y - base.y); };
    cv.PaintOutlined(
        cv.All(), dome,
        [&](Vec2 p, float /*d*/) {
            // Brick courses: rows of equal height, joints offset every other row.
            const float row = (base.y - p.y) / (0.2f * s);
            // Rows count upwards from the base. A point 0.25 units up gives row = 1.25, so ri is
            // 1, fy is 0.25 and the joints of that row move by half a brick.
            const int ri = int(std::floor(row));
            const float fy = row - ri;
            const float bx = (p.x - base.x) / (0.3f * s) + (ri % 2) * 0.5f;
            const float fx = bx - std::floor(bx);
            // Shades across the dome: the factor is clamped to 0 near the left rim, is 0.4 in the
            // middle and reaches 1 at the right rim, so the light seems to come from the left.
            Color col = Mix(pal::SNOW, pal::SNOW_SHADE, Clamp01((p.x - base.x) / r * 0.6f + 0.4f));
            // The joints look equally thick in both directions because the limits allow for the
            // brick's shape: 0.08 of a 0.2 unit row is 0.016 units, and 0.05 of a 0.3 unit brick
            // is 0.015.
            if (fy < 0.08f || fx < 0.05f) col = pal::SNOW_SHADOW;
            return col;
        },
        pal::INK, L);
    // Door arch.
    cv.PaintOutlined(
        cv.All(),
        [&](Vec2 p) {
            // The arch is a circle on top of a box. The box reaches from the base up to the
            // circle's centre at 0.26 units and has the same half width of 0.24, so the sides run
            // on without a step. The outer max cuts it off at the ground.
            return std::max(std::min(sd::Circle(p, base + Vec2{0.3f, -0.26f} * s, 0.24f * s),
                                     sd::RoundBox(p, base + Vec2{0.3f, -0.13f} * s, 0.24f * s, 0.13f * s, 0)),
                            p.y - base.y);
        },
        [&](Vec2 p, float) { return Mix(Hex(0x1d3566), pal::NIGHT, (p.y - base.y + 0.5f * s) / (0.5f * s)); },
        pal::INK, L);
    // Warm light from inside.
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Ellipse(p, base + Vec2{0.3f, -0.05f} * s, 0.14f * s, 0.05f * s); },
            WithAlpha(pal::WARM_LIGHT, 0.8f));
    // The next block, carried in on a sparkle.
    const Vec2 b = c + Vec2{-0.55f, -0.55f} * s;
    Outlined(
        cv, [&](Vec2 p) { return sd::RoundBox(p, b, 0.2f * s, 0.12f * s, 0.04f * s); }, pal::SNOW,
        pal::SNOW_SHADE, b.y - 0.12f * s, b.y + 0.12f * s, L);
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Star(p, b + Vec2{0.32f, -0.18f} * s, 4, 0.03f * s, 0.12f * s); },
            pal::GOLD);
}

// Two glowing bands that run across the whole canvas, centred 0.4 and 0.05 units above `c`. The
// scene's scale sets their thickness and wave, but not their length.
void AuroraBands(Canvas& cv, Vec2 c, float s) {
    for (int i = 0; i < 2; ++i) {
        const float y0 = c.y - (0.4f - 0.35f * i) * s;
        cv.Paint(
            cv.All(),
            [&](Vec2 p) {
                // The band follows a sine curve; i * 1.7 shifts the second one so that the two do
                // not run parallel.
                const float mid = y0 + 0.18f * s * std::sin((p.x - c.x) / s * 2.2f + i * 1.7f);
                return std::fabs(p.y - mid) - 0.14f * s;
            },
            [&](Vec2 /*p*/, float d) {
                const Color col = i == 0 ? Hex(0x5ef2b8) : Hex(0x7fa8ff);
                // `d` is negative inside, so -d rises from 0 at the band's edge to 0.14 units on
                // its middle line. The glow fades out at the edge and peaks at an alpha of 0.35.
                return WithAlpha(col, 0.35f * Smooth(0.0f, 0.14f * s, -d));
            },
            Blend::Add);
    }
}

void Kite(Canvas& cv, Vec2 c, float s) {
    const float L = Line(s);
    AuroraBands(cv, c, s);
    const Vec2 k = c + Vec2{0.15f, -0.2f} * s;
    // The corners go round as top, right, bottom, left. The struts further down join 0 with 2 and
    // 1 with 3, so this order has to stay.
    const std::vector<Vec2> diamond{k + Vec2{0, -0.62f} * s, k + Vec2{0.42f, -0.1f} * s,
                                    k + Vec2{0, 0.58f} * s, k + Vec2{-0.42f, -0.1f} * s};
    // Tail with bows, drawn first so the kite covers its start.
    std::vector<Vec2> tail;
    // Thirteen points from the kite's bottom tip, where t = 0 and the sine is 0, to 0.9 units left
    // of and 0.7 units below it.
    for (int i = 0; i <= 12; ++i) {
        const float t = i / 12.0f;
        tail.push_back(k + Vec2{-0.9f * t, 0.58f + 0.7f * t} * s + Vec2{0, 0.12f * s * std::sin(t * 9)});
    }
    cv.Fill(cv.All(),
            [&](Vec2 p) {
                // The distance to a polyline is the smallest distance to any of its segments;
                // taking off 0.012 units gives the string its thickness.
                float d = 1e9f;
                for (size_t i = 1; i < tail.size(); ++i) d = std::min(d, sd::Segment(p, tail[i - 1], tail[i]));
                return d - 0.012f * s;
            },
            pal::INK);
    // Bows sit on tail points 3, 6, 9 and 12. Odd points get the warm colours and even points the
    // scarf colours, so they alternate.
    for (int i = 3; i <= 12; i += 3) {
        const Vec2 b = tail[i];
        Outlined(
            cv,
            [&](Vec2 p) {
                // Two triangles that share the tail point as their tip make one bow, and joining
                // them first gives a single outline.
                return std::min(sd::Polygon(p, {b, b + Vec2{-0.1f, -0.07f} * s, b + Vec2{-0.1f, 0.07f} * s}),
                                sd::Polygon(p, {b, b + Vec2{0.1f, -0.07f} * s, b + Vec2{0.1f, 0.07f} * s}));
            },
            i % 2 ? pal::WARM_LIGHT : pal::SCARF, i % 2 ? pal::WARM : pal::SCARF_DARK, b.y - 0.07f * s,
            b.y + 0.07f * s, L * 0.7f);
    }
    cv.PaintOutlined(
        cv.All(), [&](Vec2 p) { return sd::Polygon(p, diamond); },
        [&](Vec2 p, float) {
            // Four panels in two colours.
            const bool left = p.x < k.x, up = p.y < k.y - 0.1f * s;
            // `left == up` holds in the upper left panel, where both are true, and in the lower
            // right one, where both are false, so opposite panels share a colour. The split lies
            // 0.1 units above k, level with the side corners.
            return left == up ? Mix(pal::WARM_LIGHT, pal::WARM, (p.y - k.y + 0.6f * s) / (1.2f * s))
                              : Mix(pal::ICE_LIGHT, pal::ICE_DEEP, (p.y - k.y + 0.6f * s) / (1.2f * s));
        },
        pal::INK, L);
    cv.Fill(cv.All(),
            [&](Vec2 p) {
                return std::min(sd::Segment(p, diamond[0], diamond[2]), sd::Segment(p, diamond[1], diamond[3])) -
                       0.015f * s;
            },
            WithAlpha(pal::INK, 0.8f));
    // The string down to the lower right.
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Segment(p, k + Vec2{0, 0.1f} * s, c + Vec2{0.9f, 1.0f} * s) - 0.01f * s; },
            WithAlpha(pal::SNOW, 0.9f));
}

// Draws a fish centred at `f` with `s` pixels per unit, turned by `turn` radians. Its shape is
// defined with the nose towards +x, and each canvas point is turned back into that frame before it
// is measured.
void Fish(Canvas& cv, Vec2 f, float s, float turn) {
    const float L = Line(s);
    auto local = [&](Vec2 p) { return Rotate(p - f, -turn) * (1.0f / s); };
    auto body = [&](Vec2 p) {
        const Vec2 q = local(p);
        const float b = sd::Ellipse(q, {0, 0}, 0.34f, 0.17f);
        const float t = sd::Polygon(q, {{-0.28f, 0}, {-0.52f, -0.16f}, {-0.5f, 0.16f}});
        // The distances were measured in fish units, so they are scaled back to pixels. Without
        // this the outline width L, which is in pixels, would come out wrong.
        return std::min(b, t) * s;
    };
    cv.PaintOutlined(
        cv.All(), body,
        [&](Vec2 p, float) {
            const Vec2 q = local(p);
            // The gradient spans q.y from -1/6 to 1/6, close to the body's half height of 0.17, so
            // both colours are reached just at back and belly.
            Color col = Mix(Hex(0xffb36b), Hex(0xe8613a), Clamp01(q.y * 3 + 0.5f));
            if (std::fabs(q.x - 0.05f) < 0.03f) col = Lighter(col, 0.4f);
            return col;
        },
        pal::INK, L);
    // The eye is placed in canvas pixels, so it turns the opposite way to `local`, from the fish's
    // frame to the canvas.
    const Vec2 eye = f + Rotate(Vec2{0.2f, -0.04f} * s, turn);
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Circle(p, eye, 0.055f * s); }, pal::SNOW);
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Circle(p, eye + Vec2{0.01f, 0} * s, 0.03f * s); }, pal::INK);
}

void FishingHole(Canvas& cv, Vec2 c, float s) {
    const float L = Line(s);
    SnowBank(cv, c.y + 0.2f * s, s * 0.03f, 2);
    const Vec2 h = c + Vec2{0, 0.6f * s};
    // The hole in the ice with its icy rim, water shining inside.
    Outlined(
        cv, [&](Vec2 p) { return sd::Ellipse(p, h, 0.78f * s, 0.26f * s); }, pal::ICE_LIGHT, pal::ICE,
        h.y - 0.26f * s, h.y + 0.26f * s, L);
    // The water is a smaller ellipse inside the first, 0.62 by 0.17 units against 0.78 by 0.26,
    // and the ice left around it forms the rim.
    Outlined(
        cv, [&](Vec2 p) { return sd::Ellipse(p, h + Vec2{0, 0.02f} * s, 0.62f * s, 0.17f * s); }, Hex(0x0d2a55),
        Hex(0x1f6fa8), h.y - 0.17f * s, h.y + 0.17f * s, L * 0.7f);
    // Splash drops and the leaping fish.
    Rng rng(11);
    for (int i = 0; i < 7; ++i) {
        // The order of the random draws decides the picture. Braces evaluate their items from left
        // to right, so x is drawn before y with every compiler; arguments of a plain function call
        // would not promise that.
        const Vec2 d = h + Vec2{rng.Uniform(-0.5f, 0.5f), rng.Uniform(-0.55f, -0.1f)} * s;
        const float r = rng.Uniform(0.03f, 0.06f) * s;
        Outlined(
            cv, [&](Vec2 p) { return sd::Circle(p, d, r); }, pal::FROST, pal::ICE, d.y - r, d.y + r, L * 0.5f);
    }
    // The nose is 0.34 * 1.15 = 0.39 units from the fish's centre. Turned by -0.5 radians it comes
    // to about (0.39, -0.49) from `c`, next to the end of the fishing line at (0.42, -0.52).
    Fish(cv, c + Vec2{0.05f, -0.3f} * s, 1.15f * s, -0.5f);
    // Fishing line from above with its hook in the fish's mouth.
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Segment(p, c + Vec2{0.42f, -1.2f} * s, c + Vec2{0.42f, -0.52f} * s) - 0.012f * s; },
            WithAlpha(pal::SNOW, 0.9f));
}

void Lark(Canvas& cv, Vec2 c, float s) {
    const float L = Line(s);
    // Lantern glow first, so the bird sits inside the light.
    const Vec2 lamp = c + Vec2{0.38f, 0.42f} * s;
    cv.Paint(
        cv.All(), [&](Vec2 p) { return sd::Circle(p, lamp, 0.9f * s); },
        [&](Vec2 p, float) {
            // t is 0 at the lamp and 1 at the rim of the glow. The square makes the light fall off
            // softly: halfway out the alpha is 0.55 * 0.25 = 0.14, and at the rim it is 0, so no
            // edge shows.
            const float t = Length(p - lamp) / (0.9f * s);
            return WithAlpha(pal::WARM_LIGHT, 0.55f * (1 - t) * (1 - t));
        },
        Blend::Add, false);
    // Round white body with a grey-blue back, tail and wing.
    const Vec2 b = c + Vec2{-0.15f, -0.15f} * s;
    // Body and tail are joined into one shape before painting, so no ink line runs between them.
    // The wing is painted afterwards and does get its own outline.
    Outlined(
        cv,
        [&](Vec2 p) {
            return std::min(sd::Circle(p, b, 0.42f * s),
                            sd::Polygon(p, {b + Vec2{-0.3f, 0.0f} * s, b + Vec2{-0.72f, -0.22f} * s,
                                            b + Vec2{-0.66f, 0.08f} * s, b + Vec2{-0.3f, 0.22f} * s}));
        },
        pal::SNOW, pal::SNOW_SHADE, b.y - 0.42f * s, b.y + 0.42f * s, L);
    Outlined(
        cv, [&](Vec2 p) { return sd::Ellipse(p, b + Vec2{-0.16f, 0.1f} * s, 0.2f * s, 0.11f * s); },
        Hex(0xb7cde6), Hex(0x7d98c0), b.y, b.y + 0.2f * s, L * 0.8f);
    // Scarf round the neck with one end hanging, beak, eye.
    Outlined(
        cv,
        [&](Vec2 p) {
            return std::min(sd::Capsule(p, b + Vec2{0.12f, 0.33f} * s, b + Vec2{0.36f, 0.2f} * s, 0.05f * s),
                            sd::Capsule(p, b + Vec2{0.14f, 0.33f} * s, b + Vec2{0.06f, 0.55f} * s, 0.045f * s));
        },
        pal::SCARF, pal::SCARF_DARK, b.y + 0.15f * s, b.y + 0.55f * s, L * 0.8f);
    Outlined(
        cv,
        [&](Vec2 p) {
            return sd::Polygon(p, {b + Vec2{0.36f, -0.12f} * s, b + Vec2{0.58f, -0.04f} * s, b + Vec2{0.36f, 0.02f} * s});
        },
        pal::WARM_LIGHT, pal::WARM, b.y - 0.12f * s, b.y + 0.02f * s, L * 0.8f);
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Circle(p, b + Vec2{0.2f, -0.13f} * s, 0.055f * s); }, pal::INK);
    // The small highlight goes on after the pupil and slightly up and right of its centre; in the
    // other order the pupil would cover it.
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Circle(p, b + Vec2{0.21f, -0.15f} * s, 0.018f * s); }, pal::SNOW);
    // The lantern hanging from the beak's corner: handle, frame and flame.
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Segment(p, b + Vec2{0.45f, -0.02f} * s, lamp + Vec2{0, -0.24f} * s) - 0.015f * s; },
            pal::INK);
    Outlined(
        cv, [&](Vec2 p) { return sd::RoundBox(p, lamp, 0.15f * s, 0.2f * s, 0.05f * s); }, Hex(0xfff1b8),
        pal::WARM_LIGHT, lamp.y - 0.2f * s, lamp.y + 0.2f * s, L);
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::RoundBox(p, lamp + Vec2{0, -0.22f} * s, 0.17f * s, 0.035f * s, 0.02f * s); },
            pal::INK);
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::RoundBox(p, lamp + Vec2{0, 0.22f} * s, 0.17f * s, 0.035f * s, 0.02f * s); },
            pal::INK);
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Ellipse(p, lamp + Vec2{0, 0.03f} * s, 0.055f * s, 0.1f * s); },
            pal::WARM);
}

void Snowball(Canvas& cv, Vec2 c, float s) {
    const float L = Line(s);
    SnowBank(cv, c.y + 0.6f * s, s * 0.05f, 4);
    const Vec2 b = c + Vec2{0.1f, -0.05f} * s;
    const float r = 0.62f * s;
    // Motion streaks behind the ball.
    for (int i = 0; i < 3; ++i)
        cv.Fill(cv.All(),
                [&](Vec2 p) {
                    // The rows lie 0.35 units apart around the ball's centre, and each lower
                    // streak ends 0.08 units further right.
                    const float y = b.y + (-0.35f + 0.35f * i) * s;
                    return sd::Capsule(p, {b.x - 1.3f * s, y}, {b.x - 0.75f * s + 0.08f * s * i, y}, 0.04f * s);
                },
                WithAlpha(pal::SNOW, 0.75f));
    Outlined(
        cv, [&](Vec2 p) { return sd::Circle(p, b, r); }, pal::SNOW, pal::SNOW_SHADOW, b.y - r, b.y + r, L);
    // Things it rolled up: a twig, a pebble and a frozen gem.
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Capsule(p, b + Vec2{-0.45f, -0.3f} * s, b + Vec2{-0.75f, -0.55f} * s, 0.035f * s); },
            Hex(0x7a4a2a));
    Outlined(
        cv, [&](Vec2 p) { return sd::Ellipse(p, b + Vec2{-0.32f, 0.3f} * s, 0.08f * s, 0.06f * s); }, Hex(0x9aa3b5),
        Hex(0x5b6478), b.y + 0.24f * s, b.y + 0.36f * s, L * 0.6f);
    // A happy face.
    for (float ex : {0.05f, 0.3f})
        cv.Fill(cv.All(), [&](Vec2 p) { return sd::Ellipse(p, b + Vec2{ex, -0.12f} * s, 0.05f * s, 0.07f * s); }, pal::INK);
    // The mouth is a thin ring cut by the half plane below b.y, which keeps its lower arc as a
    // smile.
    cv.Fill(cv.All(),
            [&](Vec2 p) { return std::max(sd::Ring(p, b + Vec2{0.18f, -0.02f} * s, 0.16f * s, 0.025f * s), b.y - p.y); },
            pal::INK);
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::Circle(p, b + Vec2{0.4f, 0.05f} * s, 0.06f * s); }, Hex(0xff8fa0, 0.6f));
    Stamp(cv, IceGem(int(0.3f * s * cv.Scale()), false), b + Vec2{0.25f, 0.2f} * s);
}

void ClimbScene(Canvas& cv, Vec2 c, float s) {
    // The block size is truncated to whole pixels: at 185 pixels per unit it is 92, while the
    // blocks are placed 92.5 px apart.
    const int bs = int(0.5f * s);
    const Image block = IceBlock(bs * cv.Scale());
    for (int i = -1; i <= 1; ++i) Stamp(cv, block, c + Vec2{i * 0.5f - 0.25f, 0.45f} * s);
    PenguinPose jump;
    jump.squash = 0.92f;
    jump.wingBack = 2.5f;
    jump.wingFront = 2.2f;
    jump.eyes = PenguinPose::Eyes::Happy;
    jump.beakOpen = true;
    // The soles are at 0.3 units and the blocks' tops at 0.45, so the penguin hangs in the air in
    // mid jump.
    PenguinAt(cv, jump, c + Vec2{-0.1f, 0.3f} * s, 1.1f * s);
    Stamp(cv, IceGem(int(0.5f * s * cv.Scale()), true), c + Vec2{0.35f, -0.85f} * s);
}

// ---------- backdrops, entry pictures, banners ----------

struct Sky {
    Color top, bottom;
};

// The night sky of the game with stars, in a rounded rectangle (radius 0: the whole canvas).
void Backdrop(Canvas& cv, const Sky& sky, float radius, uint32_t seed) {
    const float w = float(cv.Width()), h = float(cv.Height());
    cv.Paint(
        cv.All(), [&](Vec2 p) { return sd::RoundBox(p, {w / 2, h / 2}, w / 2, h / 2, radius); },
        [&](Vec2 p, float) {
            // cx runs from -1 at the left edge to 1 at the right edge and is 0 in the middle.
            const float cx = (p.x / w - 0.5f) * 2;
            Color col = Mix(sky.top, sky.bottom, Smooth(0.0f, 1.0f, p.y / h));
            // Adds a glow near the horizon. Its weight is 0.3 at the bottom centre, about 0.04 in
            // the bottom corners and 0 along the top.
            return Mix(col, Lighter(sky.bottom, 0.15f), 0.3f * std::exp(-cx * cx * 2) * (p.y / h));
        });
    Rng rng(seed);
    // One star per 900 square pixels: 28 for an entry picture of 160 by 160 and 408 for a banner
    // of 540 by 680.
    const int stars = int(w * h / 900);
    for (int i = 0; i < stars; ++i) {
        const Vec2 p{rng.Uniform(0, w), rng.Uniform(0, h * 0.75f)};
        // Stars grow with canvases wider than 300 px, by 1.8 for a banner, and keep their size on
        // smaller ones. Changing the order or number of these draws moves the stars that follow.
        const float r = rng.Uniform(0.5f, 1.6f) * std::max(1.0f, w / 300);
        const float a = rng.Uniform(0.3f, 0.9f);
        cv.Fill(Around(p, r), [&](Vec2 q) { return sd::Circle(q, p, r); }, WithAlpha(pal::SNOW, a));
    }
}

// A game with a picture needs a scene, because EntryPicture and BannerPicture call it without a
// test and an empty std::function throws. A game without one leaves `file` empty and may leave
// `sky` and `scene` unset.
struct Game {
    std::string name;         // shown as the entry's title
    std::string description;  // one short line under it
    std::string file;         // entry picture under ourgames/, empty for none
    std::string landing;
    std::string bundle;  // this platform's application identifier
    Sky sky;
    Scene scene;
};

// Ends in a dot so that a game's short name can be appended directly.
const std::string STUDIO = "com.velmora.";

// Banners() refers to these entries by position, so a new game belongs at the end, or the indices
// there must be changed as well.
std::vector<Game> Games() {
    // One entry carries the identifier of this very build; MakeServer finds it by comparing the
    // bundle with the same constant.
    const std::string own = BuildSettings::APPLICATION_ID;
    return {
        {"Snowdrift Sled", "Race the penguin down moonlit slopes.", "snowdrift_sled.png",
         "market://details?id=com.velmora.snowdriftsled", STUDIO + "snowdriftsled",
         {Hex(0x2a1a5e), Hex(0x6a4fa8)}, Sled},
        {"Igloo Builder", "Stack snow bricks before the blizzard.", "igloo_builder.png",
         "https://snowlark.example/games/igloo-builder", STUDIO + "igloobuilder",
         {pal::NIGHT, pal::DUSK}, Igloo},
        {"Frostclimb", "Jump through the ice and climb the night.", "frostclimb.png",
         "market://details?id=" + own, own, {pal::NIGHT, pal::TEAL}, ClimbScene},
        {"Aurora Kite", "Fly a kite through the northern lights.", "aurora_kite.jpg",
         "https://snowlark.example/games/aurora-kite", STUDIO + "aurorakite",
         {Hex(0x081430), Hex(0x134a5e)}, Kite},
        {"Polar Post", "Deliver letters across the frozen sea.", "",
         "market://details?id=com.velmora.polarpost", STUDIO + "polarpost", {}, nullptr},
        {"Nibble Hole", "Fish through the ice for glowing trout.", "nibble_hole.png",
         "market://details?id=com.velmora.nibblehole", STUDIO + "nibblehole",
         {Hex(0x0b1838), Hex(0x1d5a8a)}, FishingHole},
        {"Lantern Lark", "Guide the little lark home by lantern.", "lantern_lark.png",
         "https://snowlark.example/games/lantern-lark", STUDIO + "lanternlark",
         {Hex(0x0a1230), Hex(0x2b2a6b)}, Lark},
        {"Snowball Rush", "Roll it bigger, faster, down the hill.", "snowball_rush.png",
         "market://details?id=com.velmora.snowballrush", STUDIO + "snowballrush",
         {pal::NIGHT, Hex(0x2b5f9e)}, Snowball},
    };
}

// Banners: the game's index in Games(), its picture under banner/ and the title's two lines.
struct Banner {
    int game;
    std::string file;
    std::string line1, line2;
    bool active = true;
};
// Each index must exist in Games(). Entry 4 has no scene, so its banner keeps an empty file name,
// which stops MakeServer from making a picture for it; it is also marked inactive.
std::vector<Banner> Banners() {
    return {
        {0, "snowdrift_sled.png", "SNOWDRIFT", "SLED"},
        {3, "aurora_kite.png", "AURORA", "KITE"},
        {6, "lantern_lark.png", "LANTERN", "LARK"},
        {4, "", "POLAR", "POST", false},
    };
}

constexpr int ENTRY = 160, BANNER_W = 540, BANNER_H = 680;

Image EntryPicture(const Game& g) {
    Canvas cv(ENTRY, ENTRY, 2);
    // The star pattern depends on the length of the name alone: 14 letters give the seed 441.
    // Names of equal length share a pattern, and a renamed game may get other stars.
    Backdrop(cv, g.sky, 16, uint32_t(g.name.size() * 31 + 7));
    // At 56 pixels per unit the 160 px picture shows about 1.4 units on either side of the scene's
    // centre, which sits 4 px below the middle.
    g.scene(cv, {ENTRY / 2.0f, ENTRY / 2.0f + 4}, 56);
    return cv.Result();
}

// A pill plate with "PLAY NOW", warm like the game's main buttons.
void PlayNowPlate(Canvas& cv, Vec2 c) {
    // Half extents, so the plate is 340 by 80 px. Using hy as the corner radius as well turns the
    // ends into half circles.
    const float hx = 170, hy = 40;
    cv.Fill(cv.All(), [&](Vec2 p) { return sd::RoundBox(p, c + Vec2{0, 10}, hx, hy, hy) - 4; },
            WithAlpha(pal::INK, 0.4f));
    // The dark plate lies 8 px lower than the bright one painted over it, and the strip left
    // showing looks like the button's thickness.
    cv.PaintOutlined(
        cv.All(), [&](Vec2 p) { return sd::RoundBox(p, c + Vec2{0, 8}, hx, hy, hy); },
        [](Vec2, float) { return pal::WARM_DARK; }, pal::INK, 4);
    cv.PaintOutlined(
        cv.All(), [&](Vec2 p) { return sd::RoundBox(p, c, hx, hy, hy); },
        [&](Vec2 p, float) { return Mix(pal::WARM_LIGHT, pal::WARM, Smooth(c.y - hy, c.y + hy, p.y)); },
        pal::INK, 4);
    cv.Fill(cv.All(),
            [&](Vec2 p) {
                // A gloss strip from 32 to 4 px above the centre, intersected with the plate so
                // that it cannot spill over the round ends.
                return std::max(sd::RoundBox(p, c + Vec2{0, -hy * 0.45f}, hx - 14, hy * 0.35f, hy * 0.35f),
                                sd::RoundBox(p, c, hx, hy, hy));
            },
            WithAlpha(pal::SNOW, 0.3f));
}

Image BannerPicture(const Game& g, const Banner& b) {
    Canvas cv(BANNER_W, BANNER_H, 2);
    Backdrop(cv, g.sky, 0, uint32_t(b.file.size() * 17 + 3));
    g.scene(cv, {BANNER_W / 2.0f, 400}, 185);
    PlayNowPlate(cv, {BANNER_W / 2.0f, 606});
    // The lettering is drawn on the finished picture, so the positions below are final pixels and
    // are not multiplied by the canvas's scale.
    Image img = cv.Result();
    const Image t1 = Lettering(b.line1, 60, pal::SNOW, pal::ICE_LIGHT, pal::INK, 5);
    const Image t2 = Lettering(b.line2, 92, pal::WARM_LIGHT, pal::WARM, pal::INK, 6);
    const Image play = Lettering("PLAY NOW", 40, pal::SNOW, pal::FROST, Hex(0x7a2a0c), 4);
    // Lettering that could not be made turns the whole banner into an empty image. Saving that
    // fails, and MakeServer reports the file.
    if (t1.Empty() || t2.Empty() || play.Empty()) return {};
    // Centres the line: a width of 400 starts at 70. A line wider than the banner starts at a
    // negative x, and the pixels outside are dropped.
    Draw(img, t1, (BANNER_W - t1.Width()) / 2, 26);
    Draw(img, t2, (BANNER_W - t2.Width()) / 2, 100);
    Draw(img, play, (BANNER_W - play.Width()) / 2, 604 - play.Height() / 2);
    return img;
}

// JPEG has no alpha: the picture goes over `under`, the entry slot's own colour.
bool SaveJpg(const Image& img, const std::string& path, Color under) {
    if (img.Empty()) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, img.Width(), img.Height(), 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return false;
    auto to8 = [](float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); };
    for (int y = 0; y < img.Height(); ++y) {
        // Rows are stepped by the surface's pitch, which may include padding beyond three bytes
        // per pixel.
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < img.Width(); ++x) {
            const float* p = img.At(x, y);  // premultiplied
            // The colour already contains its alpha, so only `under` is weighted: a clear pixel
            // becomes `under` and an opaque one keeps its own colour.
            row[x * 3 + 0] = to8(p[0] + under.r * (1 - p[3]));
            row[x * 3 + 1] = to8(p[1] + under.g * (1 - p[3]));
            row[x * 3 + 2] = to8(p[2] + under.b * (1 - p[3]));
        }
    }
    const bool ok = IMG_SaveJPG(s, path.c_str(), 90) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// The extension picks the format. The match is case sensitive and needs at least one character
// before ".jpg"; any other name is written as PNG.
bool SavePicture(const Image& img, const std::string& path) {
    const bool jpg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    return jpg ? SaveJpg(img, path, Hex(0x2a5d95)) : SavePng(img, path);
}

// The ordered JSON type keeps members in the order they were added, so the same input gives the
// same text. A file that cannot be opened leaves the stream failed, which makes the result false.
bool WriteJson(const nlohmann::ordered_json& doc, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << doc.dump(2) << '\n';
    return bool(out);
}

}  // namespace

std::vector<std::string> MakeServer(const std::string& dir, const std::string& base) {
    namespace fs = std::filesystem;
    // A base with or without a closing slash gives the same addresses, since exactly one is added
    // when it is missing.
    const std::string baseUrl = base.ends_with('/') ? base : base + "/";
    std::vector<std::string> errors;
    std::error_code ec;
    for (const char* sub : {"ourgames", "banner"}) {
        // A directory that already exists is no error. A real failure ends the run at once,
        // because no picture could be saved into it.
        fs::create_directories(fs::path(dir) / sub, ec);
        if (ec) return {"cannot create " + dir + "/" + sub + ": " + ec.message()};
    }
    // The jobs below keep references into `games`, so it has to stay alive and unchanged until
    // every future has been read.
    const std::vector<Game> games = Games();
    const std::vector<Banner> banners = Banners();

    // Pictures first, in parallel: each depends only on its own seeds.
    std::vector<std::pair<std::string, std::function<Image()>>> jobs;
    for (const Game& g : games)
        if (!g.file.empty()) jobs.push_back({"ourgames/" + g.file, [&g] { return EntryPicture(g); }});
    for (const Banner& b : banners)
        if (!b.file.empty())
            jobs.push_back({"banner/" + b.file, [&, b] { return BannerPicture(games[b.game], b); }});
    std::vector<std::future<bool>> done;
    // std::launch::async starts each job right away instead of putting it off until get(). Each
    // task holds its own copy of the path and the maker.
    for (auto& [rel, make] : jobs)
        done.push_back(std::async(std::launch::async, [&, rel = rel, make = make] {
            return SavePicture(make(), dir + "/" + rel);
        }));
    // get() waits for the job and passes on an exception it threw. Reading in job order keeps the
    // error list in the same order whichever job ends first.
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!done[i].get()) errors.push_back("could not make " + dir + "/" + jobs[i].first);

    // Made an array explicitly, so that with no entries it is still written as [] and not as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Game& g : games)
        list.push_back({{"name", g.name},
                        {"imagePath", g.file.empty() ? "" : baseUrl + "ourgames/" + g.file},
                        {"description", g.description},
                        {"rewardCoin", "100"},
                        {"landingPageURL", g.landing},
                        {"iosBundleID", g.bundle + ".ios"},
                        {"aosBundleID", g.bundle}});
    // The banner for our own game points at its entry picture: it must never be chosen anyway.
    nlohmann::ordered_json shown = nlohmann::ordered_json::array();
    // Stores the image path as it is given, relative to the server's directory, whereas the
    // entries above carry the full address.
    auto banner = [&](const Game& g, bool active, const std::string& image) {
        shown.push_back({{"name", g.name},
                         {"isActive", active},
                         {"imagePath", image},
                         {"landingPageURL", g.landing},
                         {"iosBundleID", g.bundle + ".ios"},
                         {"aosBundleID", g.bundle}});
    };
    for (const Banner& b : banners) banner(games[b.game], b.active, b.file.empty() ? "" : "banner/" + b.file);
    for (const Game& g : games)
        if (g.bundle == BuildSettings::APPLICATION_ID) banner(g, true, "ourgames/" + g.file);

    // A failed document is noted and the next one is still attempted, so one run can report both.
    if (!WriteJson({{"games", list}}, dir + "/ourgames.json")) errors.push_back("could not write ourgames.json");
    if (!WriteJson({{"games", shown}, {"isActive", true}}, dir + "/GameBanner.json"))
        errors.push_back("could not write GameBanner.json");
    return errors;
}

}  // namespace assetgen
