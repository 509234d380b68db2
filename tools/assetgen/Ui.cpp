/*
 * Draws the interface pictures from code: shapes are signed distance functions, negative inside,
 * painted layer over layer on a canvas. Icon builders return parts in a unit frame, which one
 * routine scales onto buttons, plates and ribbons; the picture functions then add lettering, ice
 * and penguins. Painting order matters because later layers cover earlier ones, and random details
 * use fixed or size-derived seeds. If the font fails, lettering comes back empty and pictures that
 * depend on their words return that empty image, while the tap hint goes without them. The table
 * at the end pairs output names with the drawing functions.
 */
#include <cmath>
// Interface pictures: title, buttons with icons, plates for the texts, popup panels, the
// more-games entry, the banner frame and the picture that a share carries.
// The generator runs in every build, Debug ones included: its pixel and sample loops are
// optimised even there so that a build does not wait on it.
#if defined(__GNUC__) && !defined(__clang__)
#endif
#include <array>

#include "tools/assetgen/Art.h"

namespace assetgen {

// The text is rendered as a mask, coloured from top to bottom, outlined, shadowed and shrunk. The
// result is larger than the bare letters because it includes the margin for outline and shadow. An
// unusable font or an empty mask gives an empty image, which callers have to check before placing
// it.
Image Lettering(const std::string& text, int pointSize, Color top, Color bottom, Color line,
                float width) {
    constexpr int K = 2;  // drawn twice as large, then shrunk
    Font font(FONT_BOLD, pointSize * K);
    if (!font.Valid()) return {};
    Image mask = font.Render(text);
    if (mask.Empty()) return {};
    const float h = float(mask.Height());
    Recolor(mask, [&](Vec2 p) {
        const float t = p.y / h;
        Color c = Mix(top, bottom, Smooth(0.15f, 0.95f, t));
        // The upper 45% is lightened with no transition, which leaves a hard gloss line across the
        // letters.
        return t < 0.45f ? Lighter(c, 0.12f) : c;
    });
    // The margin is in doubled pixels: a width of 4 needs 8 for the outline, plus 16 to spare, so
    // 24 on each side.
    const int pad = int(width * K) + 8 * K;
    Image out = WithOutline(mask, width * K, line, pad);
    Image shadowed = WithShadow(out, 0, 3 * K, 2 * K, WithAlpha(pal::INK, 0.55f), 4 * K);
    return Downsample(shadowed, K);
}

namespace {

// ---------- shared pieces ----------

using Sdf = std::function<float(Vec2)>;

// An icon is a shape in a unit frame ([-1, 1] across); `Icon` places it at `c` with radius r.
struct IconPart {
    // Distance in the unit frame, negative inside. DrawIcon multiplies it by the radius to get
    // pixels.
    Sdf shape;
    Color color;  // the white face, or a detail colour drawn on top
};

// `parts` are painted in order, so a detail must come after the face it sits on. `line` is the
// outline width in pixels and does not scale with `r`.
void DrawIcon(Canvas& cv, Vec2 c, float r, const std::vector<IconPart>& parts, float line = 3.0f) {
    auto local = [c, r](Vec2 p) { return (p - c) * (1.0f / r); };
    // Painting is limited to 1.3 radii around the centre, so shapes and their outline have to fit
    // in there.
    const Box box = Around(c, r * 1.3f);
    // One outline around the union of the parts, then each part in its colour.
    cv.Fill(
        box,
        [&](Vec2 p) {
            float d = 1e9f;
            // The smallest distance is the union of the parts. Subtracting `line` afterwards grows
            // that union outward, so no ink line is drawn where two parts touch.
            for (const IconPart& part : parts) d = std::min(d, part.shape(local(p)) * r);
            return d - line;
        },
        pal::INK);
    for (const IconPart& part : parts) {
        cv.Paint(
            box, [&](Vec2 p) { return part.shape(local(p)) * r; },
            [&](Vec2 p, float) {
                const Vec2 q = local(p);
                // A part whose red and green both exceed 0.95 counts as white and is shaded from
                // snow to pale blue down the icon; other colours stay flat. A new near-white
                // detail colour would therefore be shaded as well.
                return part.color.r > 0.95f && part.color.g > 0.95f
                           ? Mix(pal::SNOW, Hex(0xd3e9f8), Clamp01(q.y * 0.5f + 0.5f))
                           : part.color;
            });
    }
}

const Color WHITE = pal::SNOW;

std::vector<IconPart> IconPlay() {
    // Subtracting 0.08 from the distance grows the triangle and rounds its corners. Its corners
    // average to x = -0.04, so it looks centred although it reaches further right than left.
    return {{[](Vec2 p) {
                 return sd::Polygon(p, {{-0.4f, -0.62f}, {0.68f, 0.0f}, {-0.4f, 0.62f}}) - 0.08f;
             },
             WHITE}};
}
std::vector<IconPart> IconPause() {
    return {{[](Vec2 p) {
                 return std::min(sd::RoundBox(p, {-0.3f, 0}, 0.17f, 0.6f, 0.08f),
                                 sd::RoundBox(p, {0.3f, 0}, 0.17f, 0.6f, 0.08f));
             },
             WHITE}};
}
std::vector<IconPart> IconRestart() {
    // A ring open at the top with an arrowhead at its right end pointing into the gap.
    return {{[](Vec2 p) {
                 const Vec2 c{0, 0.06f};
                 const float r = 0.5f;
                 const float ring = sd::Ring(p, c, r, 0.13f);
                 // Angles are measured with y pointing down, so negative ones lie above the
                 // centre: the gap opens from the upper left at -135° to the upper right at -54°.
                 // The wedge's sides are 2 long, so its far edge lies well outside the ring.
                 const float g0 = -0.75f * PI, g1 = -0.3f * PI;
                 const float gap = sd::Polygon(p, {c, c + Vec2{std::cos(g0), std::sin(g0)} * 2.0f,
                                                   c + Vec2{std::cos(g1), std::sin(g1)} * 2.0f});
                 const Vec2 n{std::cos(g1), std::sin(g1)};
                 // The tangent at the right end of the ring, turned to point back over the gap.
                 // With g1 at -54° it is about (-0.81, -0.59), up and to the left.
                 const Vec2 t{std::sin(g1), -std::cos(g1)};
                 const Vec2 at = c + n * r;
                 const float head =
                     sd::Polygon(p, {at + n * 0.3f, at + t * 0.42f, at - n * 0.3f}) - 0.03f;
                 // The larger of the ring and the negated wedge cuts the gap out; the arrowhead is
                 // joined afterwards so that the wedge does not cut it.
                 return std::min(std::max(ring, -gap), head);
             },
             WHITE}};
}
std::vector<IconPart> IconSpeaker(bool on) {
    std::vector<IconPart> parts{
        {[](Vec2 p) {
             const float box = sd::RoundBox(p, {-0.5f, 0}, 0.2f, 0.22f, 0.05f);
             const float cone =
                 sd::Polygon(p,
                             {{-0.42f, -0.22f}, {0.02f, -0.58f}, {0.02f, 0.58f}, {-0.42f, 0.22f}}) -
                 0.04f;
             return std::min(box, cone);
         },
         WHITE}};
    if (on) {
        parts.push_back({[](Vec2 p) {
                             const float w1 = sd::Ring(p, {0.02f, 0}, 0.36f, 0.075f);
                             const float w2 = sd::Ring(p, {0.02f, 0}, 0.64f, 0.075f);
                             // Keeps the part of the rings to the right of the cone, within about
                             // 46° of the horizontal, which turns two full circles into sound
                             // waves.
                             const float wedge =
                                 std::max(std::fabs(p.y) - (p.x - 0.02f) * 1.05f, -(p.x - 0.12f));
                             return std::max(std::min(w1, w2), wedge);
                         },
                         WHITE});
    } else {
        // The muted speaker gets a cross in the place of the waves; the body is the same for both
        // states.
        parts.push_back({[](Vec2 p) {
                             return std::min(sd::Capsule(p, {0.25f, -0.26f}, {0.75f, 0.26f}, 0.1f),
                                             sd::Capsule(p, {0.25f, 0.26f}, {0.75f, -0.26f}, 0.1f));
                         },
                         WHITE});
    }
    return parts;
}
std::vector<IconPart> IconBulb() {
    return {{[](Vec2 p) {
                 const float glass = sd::Circle(p, {0, -0.2f}, 0.44f);
                 const float neck =
                     sd::Polygon(p, {{-0.26f, 0.0f}, {0.26f, 0.0f}, {0.2f, 0.38f}, {-0.2f, 0.38f}});
                 return std::min(glass, neck);
             },
             pal::GOLD},
            {[](Vec2 p) {
                 return sd::RoundBox(p, {0, 0.5f}, 0.22f, 0.13f, 0.05f);
             },
             WHITE},
            {[](Vec2 p) {
                 float d = 1e9f;
                 // Five rays fan out around -1.57, straight up with y pointing down. They begin
                 // 0.6 from the middle of the glass, whose radius is 0.44, so a gap stays between
                 // glass and rays.
                 for (float a : {-2.6f, -2.05f, -1.57f, -1.09f, -0.54f}) {
                     const Vec2 dir{std::cos(a), std::sin(a)};
                     const Vec2 o{0, -0.2f};
                     d = std::min(d, sd::Capsule(p, o + dir * 0.6f, o + dir * 0.8f, 0.06f));
                 }
                 return d;
             },
             WHITE}};
}
std::vector<IconPart> IconGrid() {
    return {{[](Vec2 p) {
                 float d = 1e9f;
                 // Tiles of half-width 0.22 centred at ±0.3 leave a gap of 0.16 between
                 // neighbours.
                 for (float x : {-0.3f, 0.3f})
                     for (float y : {-0.3f, 0.3f})
                         d = std::min(d, sd::RoundBox(p, {x, y}, 0.22f, 0.22f, 0.07f));
                 return d;
             },
             WHITE}};
}
std::vector<IconPart> IconShare() {
    // The three dots are captured by value because the shape is called after this function has
    // returned.
    const Vec2 a{0.42f, -0.48f}, b{-0.42f, 0.0f}, c{0.42f, 0.48f};
    return {{[=](Vec2 p) {
                 float d = std::min(
                     {sd::Circle(p, a, 0.22f), sd::Circle(p, b, 0.22f), sd::Circle(p, c, 0.22f)});
                 d = std::min({d, sd::Capsule(p, a, b, 0.075f), sd::Capsule(p, b, c, 0.075f)});
                 return d;
             },
             WHITE}};
}
std::vector<IconPart> IconPodium() {
    return {{[](Vec2 p) {
                 // The three steps share a base line: 0.3 + 0.38, 0.44 + 0.24 and 0.52 + 0.16 all
                 // give 0.68. Changing a height means moving the centre with it.
                 return std::min({sd::RoundBox(p, {0, 0.3f}, 0.2f, 0.38f, 0.04f),
                                  sd::RoundBox(p, {-0.44f, 0.44f}, 0.22f, 0.24f, 0.04f),
                                  sd::RoundBox(p, {0.44f, 0.52f}, 0.22f, 0.16f, 0.04f)});
             },
             WHITE},
            {[](Vec2 p) {
                 return sd::Star(p, {0, -0.42f}, 5, 0.13f, 0.3f);
             },
             pal::GOLD}};
}
std::vector<IconPart> IconClose() {
    return {{[](Vec2 p) {
                 return std::min(sd::Capsule(p, {-0.42f, -0.42f}, {0.42f, 0.42f}, 0.16f),
                                 sd::Capsule(p, {-0.42f, 0.42f}, {0.42f, -0.42f}, 0.16f));
             },
             WHITE}};
}
std::vector<IconPart> IconPeople() {
    // The figure behind is listed first so that the front one covers it. Its pale blue falls short
    // of DrawIcon's test for white and so stays flat.
    return {
        {[](Vec2 p) {
             const float head = sd::Circle(p, {0.3f, -0.34f}, 0.2f);
             // Taking the larger distance with y - 0.42 cuts the ellipse off level at the bottom,
             // leaving shoulders.
             const float body = std::max(sd::Ellipse(p, {0.3f, 0.3f}, 0.36f, 0.32f), p.y - 0.42f);
             return std::min(head, body);
         },
         Hex(0xd3e9f8)},
        {[](Vec2 p) {
             const float head = sd::Circle(p, {-0.2f, -0.26f}, 0.25f);
             const float body = std::max(sd::Ellipse(p, {-0.2f, 0.46f}, 0.46f, 0.4f), p.y - 0.6f);
             return std::min(head, body);
         },
         WHITE}};
}
std::vector<IconPart> IconHash() {
    return {{[](Vec2 p) {
                 return std::min({sd::Capsule(p, {-0.12f, -0.62f}, {-0.28f, 0.62f}, 0.1f),
                                  sd::Capsule(p, {0.3f, -0.62f}, {0.14f, 0.62f}, 0.1f),
                                  sd::Capsule(p, {-0.56f, -0.22f}, {0.58f, -0.22f}, 0.1f),
                                  sd::Capsule(p, {-0.6f, 0.22f}, {0.54f, 0.22f}, 0.1f)});
             },
             WHITE}};
}
// `dots` is normally the dark shade of the button, so that the dots match what surrounds the
// bubble.
std::vector<IconPart> IconChat(Color dots) {
    return {
        {[](Vec2 p) {
             const float bubble = sd::Ellipse(p, {0, -0.08f}, 0.72f, 0.52f);
             const float tail = sd::Polygon(p, {{-0.42f, 0.2f}, {-0.1f, 0.36f}, {-0.56f, 0.7f}});
             return std::min(bubble, tail);
         },
         WHITE},
        {[](Vec2 p) {
             return std::min({sd::Circle(p, {-0.32f, -0.08f}, 0.1f),
                              sd::Circle(p, {0, -0.08f}, 0.1f),
                              sd::Circle(p, {0.32f, -0.08f}, 0.1f)});
         },
         dots}};
}
std::vector<IconPart> IconCrown() {
    return {{[](Vec2 p) {
                 return sd::Polygon(p, {{-0.7f, -0.35f},
                                        {-0.35f, 0.0f},
                                        {0, -0.55f},
                                        {0.35f, 0.0f},
                                        {0.7f, -0.35f},
                                        {0.55f, 0.45f},
                                        {-0.55f, 0.45f}}) -
                        0.04f;
             },
             pal::GOLD},
            {[](Vec2 p) {
                 // Balls on the outer points and the middle one are a second part of the same
                 // gold, and the shared outline runs around crown and balls together.
                 return std::min({sd::Circle(p, {-0.7f, -0.42f}, 0.12f),
                                  sd::Circle(p, {0, -0.62f}, 0.12f),
                                  sd::Circle(p, {0.7f, -0.42f}, 0.12f)});
             },
             pal::GOLD}};
}
std::vector<IconPart> IconGlobe() {
    return {{[](Vec2 p) {
                 const float disc = sd::Circle(p, {0, 0}, 0.62f);
                 // The equator, the two meridians and the axis are cut out of the disc. The cuts
                 // show ink, because DrawIcon's outline is wider than they are: on a plate 60 high
                 // the radius is about 16, so half a cut is 0.8 pixels against an outline of 2.5.
                 const float lines =
                     std::min({sd::Ring(p, {0, 0}, 0.62f, 0.001f), std::fabs(p.y) - 0.05f,
                               std::fabs(sd::Ellipse(p, {0, 0}, 0.26f, 0.62f)) - 0.05f,
                               std::fabs(p.x) - 0.05f});
                 return std::max(disc, -lines);
             },
             WHITE}};
}

// A soft shadow blob under a button or panel.
void SoftShadow(Canvas& cv, Sdf shape, float soft, float alpha) {
    // The shape is grown by `soft` and its opacity climbs over twice that depth, so the blur is
    // centred on the original edge. With `soft` 2.5 the ramp is 5 pixels wide and reaches half of
    // `alpha` at the edge itself.
    cv.Paint(
        cv.All(), [&](Vec2 p) { return shape(p) - soft; },
        [&](Vec2, float d) { return WithAlpha(pal::INK, alpha * Smooth(0.0f, soft * 2, -d)); });
}

// Buttons and ribbons run from `light` at the top to `base`; `dark` is for what lies under or
// behind the face, such as the lip and the ribbon tails.
struct Palette3 {
    Color light, base, dark;
};
const Palette3 WARM_BTN{Hex(0xffc35a), Hex(0xff8a2b), Hex(0xb9471a)};
const Palette3 BLUE_BTN{Hex(0x7fd4ff), Hex(0x2f98e0), Hex(0x1a5599)};
const Palette3 GREEN_BTN{Hex(0xa6ec6a), Hex(0x57c23c), Hex(0x2a7f2a)};
const Palette3 RED_BTN{Hex(0xff8a80), Hex(0xe84545), Hex(0x9e2630)};
const Palette3 INDIGO_BTN{Hex(0x9ea4ff), Hex(0x5b63d8), Hex(0x323a96)};
const Palette3 TEAL_BTN{Hex(0x7ff0dc), Hex(0x22b5a8), Hex(0x157267)};
const Palette3 AMBER_BTN{Hex(0xffe27a), Hex(0xf5b324), Hex(0xa86d0f)};
const Palette3 GOLD_BTN{Hex(0xfff0a0), Hex(0xffc930), Hex(0xb57b0c)};

// Snow lumps sitting on a top edge from x0 to x1 at height y.
void SnowOnTop(Canvas& cv, float x0, float x1, float y, float size, uint32_t seed, float line) {
    Rng rng(seed);
    std::vector<std::pair<Vec2, float>> lumps;
    // Lumps stand 0.8 to 1.3 sizes apart with radii of 0.55 to 0.8, so some neighbours do not
    // touch; the strip below joins them. `size` must be positive for the loop to advance. The
    // draws inside the braces run left to right, which keeps the picture the same for a seed.
    for (float x = x0 + size * 0.6f; x < x1 - size * 0.4f; x += size * rng.Uniform(0.8f, 1.3f))
        lumps.push_back(
            {{x, y + rng.Uniform(-0.15f, 0.2f) * size}, size * rng.Uniform(0.55f, 0.8f)});
    auto snow = [&](Vec2 p) {
        float d = sd::RoundBox(p, {(x0 + x1) / 2, y + size * 0.15f}, (x1 - x0) / 2, size * 0.32f,
                               size * 0.3f);
        // The smooth union fills the creases between lumps, so they read as one mass of snow.
        for (const auto& [c, r] : lumps) d = sd::SmoothUnion(d, sd::Circle(p, c, r), size * 0.25f);
        return d;
    };
    cv.PaintOutlined(
        cv.All(), snow,
        [&](Vec2 p, float /*d*/) {
            return Mix(pal::SNOW, Hex(0xc3dcf1),
                       Clamp01((p.y - (y - size * 0.4f)) / (size * 1.2f)));
        },
        pal::INK, line);
}

// A pill button face with a darker lip under it; `face` receives the face rectangle.
Image PillButton(int w, int h, const Palette3& pc, bool snow, Box* face = nullptr) {
    Canvas cv(w, h, 2);
    const float lip = 8, pad = 6, head = snow ? 10.0f : 0.0f;
    // For 320 × 124 with snow, fy is 63 and hy is 47: the face runs from 16 to 110 and the lip
    // ends at 118, leaving 6 below. The 10 pixels of `head` make room for the snow above the face.
    const float fx = w / 2.0f, fy = (h - lip - pad + head) / 2.0f + 3, hx = w / 2.0f - pad,
                hy = (h - lip - pad * 2 - head) / 2.0f;
    // A corner radius of half the height makes the ends full half circles.
    const float radius = hy;
    auto faceSd = [&](Vec2 p) { return sd::RoundBox(p, {fx, fy}, hx, hy, radius); };
    auto lipSd = [&](Vec2 p) { return sd::RoundBox(p, {fx, fy + lip}, hx, hy, radius); };
    SoftShadow(
        cv,
        [&](Vec2 p) {
            return sd::RoundBox(p, {fx, fy + lip + 2}, hx - 2, hy, radius);
        },
        2.5f, 0.35f);
    cv.PaintOutlined(
        cv.All(), lipSd, [&](Vec2, float) { return pc.dark; }, pal::INK, 3.5f);
    cv.PaintOutlined(
        cv.All(), faceSd,
        [&](Vec2 p, float /*d*/) {
            const float t = Clamp01((p.y - (fy - hy)) / (2 * hy));
            Color c = Mix(pc.light, pc.base, Smooth(0.0f, 0.9f, t));
            c = Mix(c, Darker(pc.base, 0.1f), Smooth(0.7f, 1.0f, t));
            return c;
        },
        pal::INK, 3.5f);
    // Gloss on the upper half and a bright rim line.
    cv.Fill(
        cv.All(),
        [&](Vec2 p) {
            return std::max(sd::RoundBox(p, {fx, fy - hy * 0.45f}, hx - 9, hy * 0.4f, hy * 0.4f),
                            faceSd(p));
        },
        WithAlpha(pal::SNOW, 0.3f));
    cv.Fill(
        cv.All(), [&](Vec2 p) { return std::max(std::fabs(faceSd(p) + 3.5f) - 1.0f, p.y - fy); },
        WithAlpha(pal::SNOW, 0.45f));
    // Snow starts inside the rounded left end and stops a little past the middle. Its seed comes
    // from the size, so buttons of different sizes usually get different lumps.
    if (snow)
        SnowOnTop(cv, fx - hx + radius * 0.55f, fx + hx * 0.2f, fy - hy + 2, 13,
                  uint32_t(w * 7 + h), 2.5f);
    // The rectangle is in the pixels of the finished picture, not in the doubled samples, so
    // labels can be centred on it directly.
    if (face) *face = Box{int(fx - hx), int(fy - hy), int(fx + hx), int(fy + hy)};
    return cv.Result();
}

// A round button with its icon.
Image RoundButton(int size, const Palette3& pc, const std::vector<IconPart>& icon,
                  float iconScale = 0.64f) {
    Canvas cv(size, size, 2);
    // The lip grows with the button. At size 100 it is 7, the radius 41.5 and the centre y 45.5,
    // so the lip ends at 94 and leaves room for outline and shadow.
    const float lip = size * 0.07f;
    const float r = size / 2.0f - 5 - lip / 2;
    const Vec2 c{size / 2.0f, size / 2.0f - lip / 2 - 1};
    SoftShadow(
        cv,
        [&](Vec2 p) {
            return sd::Circle(p, c + Vec2{0, lip + 1.5f}, r - 1);
        },
        2.0f, 0.35f);
    cv.PaintOutlined(
        cv.All(),
        [&](Vec2 p) {
            return sd::Circle(p, c + Vec2{0, lip}, r);
        },
        [&](Vec2, float) { return pc.dark; }, pal::INK, 3.0f);
    cv.PaintOutlined(
        cv.All(), [&](Vec2 p) { return sd::Circle(p, c, r); },
        [&](Vec2 p, float /*d*/) {
            const float t = Clamp01((p.y - (c.y - r)) / (2 * r));
            return Mix(pc.light, pc.base, Smooth(0.05f, 0.85f, t));
        },
        pal::INK, 3.0f);
    cv.Fill(
        cv.All(),
        [&](Vec2 p) {
            return std::max(sd::Ellipse(p, c + Vec2{0, -r * 0.45f}, r * 0.72f, r * 0.4f),
                            sd::Circle(p, c, r));
        },
        WithAlpha(pal::SNOW, 0.28f));
    // The outline is a fortieth of the size but at least 2 pixels: 3.25 at size 130, and 2 at size
    // 76, where the division would give 1.9.
    DrawIcon(cv, c, r * iconScale, icon, std::max(2.0f, size / 40.0f));
    return cv.Result();
}

// A plate for a text laid over the play field: dark glassy with an icy rim.
Image Plate(int w, int h, const std::vector<IconPart>* icon = nullptr, float alpha = 0.78f) {
    Canvas cv(w, h, 2);
    const Vec2 c{w / 2.0f, h / 2.0f};
    // Low plates have a corner radius of half their inner height, tall ones stop at 22: a plate
    // 100 high has an inner half-height of 46 but still uses 22.
    const float hx = w / 2.0f - 4, hy = h / 2.0f - 4, rad = std::min(hy, 22.0f);
    auto plate = [&](Vec2 p) { return sd::RoundBox(p, c, hx, hy, rad); };
    cv.PaintOutlined(
        cv.All(), plate,
        [&](Vec2 p, float d) {
            Color col = Mix(Hex(0x1d3f73), Hex(0x0e2148), Clamp01((p.y - 4) / (h - 8)));
            col = Mix(col, Hex(0x8fe3ff), Smooth(-3.0f, -1.0f, d) * 0.8f);
            // The rim climbs to full opacity over the last pixels before the edge, so the outline
            // of the plate stays clear while its middle is see-through.
            return WithAlpha(col, alpha + (1 - alpha) * Smooth(-3.0f, -1.0f, d));
        },
        WithAlpha(pal::INK, 0.9f), 2.5f);
    cv.Fill(
        cv.All(),
        [&](Vec2 p) {
            return std::max(
                sd::RoundBox(p, c + Vec2{0, -hy * 0.5f}, hx - 6, hy * 0.38f, rad * 0.5f), plate(p));
        },
        WithAlpha(pal::SNOW, 0.08f));
    // The icon is centred one half-height in from the left edge. On a plate 56 high hy is 24, so
    // it sits at x = 30 with a radius of about 15.
    if (icon) DrawIcon(cv, Vec2{4 + hy + 2, c.y}, hy * 0.62f, *icon, 2.5f);
    return cv.Result();
}

// Frosted panel with snow on its top edge and a ribbon header; `top` is where the panel's
// body starts (room above for the ribbon). The header icon, if any, sits in the ribbon.
Image Panel(int w, int h, const Palette3& ribbon, const std::vector<IconPart>* icon,
            float ribbonWidth = 0.56f, bool window = false, Box windowBox = {}) {
    Canvas cv(w, h, 2);
    // The body starts 40 pixels down so that the ribbon can rise above it. For 480 × 420 it spans
    // 40 to 410.
    const float top = 40, pad = 10;
    const Vec2 c{w / 2.0f, (top + h - pad) / 2.0f};
    const float hx = w / 2.0f - pad, hy = (h - pad - top) / 2.0f;
    auto body = [&](Vec2 p) { return sd::RoundBox(p, c, hx, hy, 30); };
    SoftShadow(
        cv,
        [&](Vec2 p) {
            return sd::RoundBox(p, c + Vec2{0, 6}, hx - 2, hy - 2, 30);
        },
        4.0f, 0.45f);
    cv.PaintOutlined(
        cv.All(), body,
        [&](Vec2 p, float d) {
            const float t = Clamp01((p.y - top) / (h - top));
            Color col = Mix(pal::PANEL, pal::PANEL_SHADE, Smooth(0.1f, 1.0f, t));
            // Faint snowflake watermark.
            const Cell cell = Cells(p.x / 70, p.y / 70, 404);
            const Vec2 q = (Vec2{p.x / 70, p.y / 70} - cell.centre) * 70;
            const float ang = std::atan2(q.y, q.x);
            // sin(3 × angle) is zero in six directions, which gives the flake its six arms;
            // multiplied by the distance it keeps them thin on their way out.
            const float arm = std::fabs(std::sin(ang * 3)) * Length(q);
            // Cells whose id is a multiple of four carry a flake, so the pattern stays sparse.
            if ((cell.id & 3) == 0 && Length(q) < 13 && arm < 1.6f) col = Darker(col, 0.05f);
            // The two ramps multiply into a band, strongest from 9 to 11 pixels inside the edge
            // and gone at 6 and 14.
            col = Mix(
                col, Hex(0x7fb4dc),
                Smooth(-14.0f, -11.0f, d) * (1 - Smooth(-9.0f, -6.0f, d)) * 0.55f);  // inner border
            col = Lighter(col, Smooth(-4.0f, -1.0f, d) * 0.5f);
            return col;
        },
        pal::INK, 5.0f);
    if (window) {
        // A see-through window for a picture, with a bevelled frame.
        const Vec2 wc{(windowBox.x0 + windowBox.x1) / 2.0f, (windowBox.y0 + windowBox.y1) / 2.0f};
        const float wx = (windowBox.x1 - windowBox.x0) / 2.0f,
                    wy = (windowBox.y1 - windowBox.y0) / 2.0f;
        // An ink shape 4 pixels larger is laid down first; erasing the exact opening from it
        // leaves a frame 4 pixels wide.
        cv.Fill(
            cv.All(), [&](Vec2 p) { return sd::RoundBox(p, wc, wx + 4, wy + 4, 16); }, pal::INK);
        // Erasing clears the pixels to transparent; the colour passed here does not show.
        cv.Fill(
            cv.All(), [&](Vec2 p) { return sd::RoundBox(p, wc, wx, wy, 12); }, pal::SNOW,
            Blend::Erase);
    }
    SnowOnTop(cv, c.x - hx + 20, c.x + hx - 20, top + 2, 16, uint32_t(w * 13 + h), 3.5f);
    // Icicles under the snow.
    Rng rng(uint32_t(w + h * 3));
    for (float x = c.x - hx + 40; x < c.x + hx - 40; x += rng.Uniform(24, 60)) {
        // Both sizes are drawn before the test that skips icicles behind the ribbon, so a
        // different ribbon width leaves the remaining icicles where they were.
        const float len = rng.Uniform(8, 16), half = rng.Uniform(3, 5);
        if (std::fabs(x - c.x) < w * ribbonWidth / 2 + 10) continue;
        const std::vector<Vec2> tri{
            {x - half, top + 12}, {x + half, top + 12}, {x, top + 12 + len}};
        cv.PaintOutlined(
            cv.All(), [&](Vec2 p) { return sd::Polygon(p, tri); },
            [&](Vec2 p, float) { return Mix(pal::FROST, pal::ICE, (p.y - top - 12) / len); },
            pal::INK, 2.0f);
    }
    // Ribbon header with folded tails.
    const float rw = w * ribbonWidth / 2, ry = top + 6, rh = 34;
    // The tails are mirrored by `s` and start 10 pixels inside the ribbon, which is painted
    // afterwards and hides the joint. The middle point is pulled in from +40 to +24 for the notch.
    for (float s : {-1.0f, 1.0f}) {
        const std::vector<Vec2> tailPoly{{c.x + s * (rw - 10), ry - 20},
                                         {c.x + s * (rw + 40), ry - 16},
                                         {c.x + s * (rw + 24), ry + 4},
                                         {c.x + s * (rw + 40), ry + 24},
                                         {c.x + s * (rw - 10), ry + 24}};
        cv.PaintOutlined(
            cv.All(), [&](Vec2 p) { return sd::Polygon(p, tailPoly); },
            [&](Vec2, float) { return ribbon.dark; }, pal::INK, 3.5f);
    }
    cv.PaintOutlined(
        cv.All(),
        [&](Vec2 p) {
            return sd::RoundBox(p, {c.x, ry - 4}, rw, rh, 10);
        },
        [&](Vec2 p, float d) {
            const float t = Clamp01((p.y - (ry - 4 - rh)) / (2 * rh));
            Color col = Mix(ribbon.light, ribbon.base, Smooth(0.0f, 0.8f, t));
            // A bright line about 2 pixels inside the edge, limited to the upper half as if lit
            // from above.
            col = Mix(
                col, Lighter(col, 0.4f),
                Smooth(-4.0f, -2.0f, d) * (1 - Smooth(-2.0f, 0.0f, d)) * (t < 0.5f ? 1.0f : 0.0f));
            return col;
        },
        pal::INK, 4.0f);
    if (icon) DrawIcon(cv, {c.x, ry - 4}, rh * 0.95f, *icon, 3.5f);
    return cv.Result();
}

// Centres the lettering in `face` and shifts it down by `dy`. `base` is taken by value and
// returned with the text on it. Without lettering the result is empty rather than an unlabelled
// button.
Image WithText(Image base, const std::string& text, int pt, Box face, Color top, Color bottom,
               Color line, float width, int dy = 0) {
    Image t = Lettering(text, pt, top, bottom, line, width);
    if (t.Empty()) return {};
    const int x = (face.x0 + face.x1) / 2 - t.Width() / 2;
    const int y = (face.y0 + face.y1) / 2 - t.Height() / 2 + dy;
    Draw(base, t, x, y);
    return base;
}

// ---------- the pictures ----------

// "FROST" over "CLIMB": icy letters with snow on their tops and icicles under them.
Image TitleWord(const std::string& word, int pt, uint32_t seed) {
    constexpr int K = 2;
    Font font(FONT_BOLD, pt * K);
    if (!font.Valid()) return {};
    Image mask = font.Render(word);
    if (mask.Empty()) return {};
    // The margin must hold all that grows outside the letters: raised snow, icicles, an outline of
    // 5.5, a glow of 11 and the shadow, each times K.
    const int pad = 26 * K;
    Image glyphs(mask.Width() + 2 * pad, mask.Height() + 2 * pad);
    Draw(glyphs, mask, pad, pad);
    const int W = glyphs.Width(), H = glyphs.Height();
    const float mh = float(mask.Height());
    // Face colours: bright ice at the top to deep blue at the bottom, with a crisp bevel line.
    Recolor(glyphs, [&](Vec2 p) {
        const float t = Clamp01((p.y - pad) / mh);
        Color c = Mix(Hex(0xb4ecff), Hex(0x6fd0f2), Smooth(0.1f, 0.6f, t));
        c = Mix(c, Hex(0x2d7fd0), Smooth(0.55f, 1.0f, t));
        if (t > 0.47f && t < 0.52f) c = Lighter(c, 0.35f);
        return c;
    });
    // Snow: the first pixels of every column run under an empty pixel, with a wavy depth.
    Image snow(W, H);
    for (int x = 0; x < W; ++x) {
        // `run` counts filled pixels since the last gap, so snow also settles on inner edges such
        // as the crossbar below an opening, not just on the top of the word.
        int run = 0;
        for (int y = 0; y < H; ++y) {
            if (glyphs.Alpha(x, y) > 0.5f) {
                ++run;
                const float depth = (7 + 5 * Fbm(x / 30.0f, 0.5f, 2, seed)) * K;
                if (run < depth) snow.Put(x, y, pal::SNOW, 1.0f);
            } else {
                run = 0;
            }
        }
    }
    // Round the snow off and let it bulge a little above the letters.
    Image soft = Blur(snow, 2 * K);
    Image cap(W, H), shadow(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Reading the blurred snow 2K rows further down moves it up by that much. The narrow
            // threshold then turns the blur back into a firm edge, now rounded.
            const float a = Smooth(0.3f, 0.55f, soft.Alpha(x, y + 2 * K));  // snow, raised a little
            // Where snow lies a little higher up, a snow pixel is tinted blue as its underside,
            // and a letter pixel receives a soft shadow.
            const float above = Smooth(0.3f, 0.55f, soft.Alpha(x, y - 3 * K));  // snow just above
            if (a > 0)
                cap.Put(x, y, Mix(pal::SNOW, Hex(0xc4dcf0), above), a);
            else if (above > 0)
                shadow.Put(x, y, Hex(0x2f6fb0), above * 0.55f);
        }
    // The shadow blends atop, so it stays within the letters. The cap is drawn normally after it,
    // because it has to stick out above them.
    Draw(glyphs, shadow, 0, 0, Blend::Atop);
    Draw(glyphs, cap, 0, 0);
    // Icicles under flat bottoms.
    Rng rng(seed + 1);
    for (int x = pad; x < W - pad; x += int(rng.Uniform(9, 24) * K)) {
        // Searches upward for the lowest filled pixel with an empty one below it. The bare mask is
        // used so that snow and earlier icicles do not count as letter.
        int bottom = -1;
        for (int y = H - 1; y > 0; --y)
            if (mask.Alpha(x - pad, y - pad) > 0.5f && mask.Alpha(x - pad, y - pad + 1) < 0.5f) {
                bottom = y;
                break;
            }
        // Edges in the upper 70% of the letter, such as the underside of an arm, get no icicle.
        if (bottom < 0 || bottom < pad + mh * 0.7f) continue;
        const float len = rng.Uniform(8, 20) * K, half = rng.Uniform(3, 5) * K;
        // The base starts 2 pixels inside the letter so that no seam shows between them.
        const std::vector<Vec2> tri{
            {x - half, float(bottom - 2)}, {x + half, float(bottom - 2)}, {x + 0.5f, bottom + len}};
        Paint(
            glyphs, Around({float(x), bottom + len / 2}, half + 2, len),
            [&](Vec2 p) { return sd::Polygon(p, tri); },
            [&](Vec2 p, float) { return Mix(pal::FROST, pal::ICE, (p.y - bottom) / len); });
    }
    // Outline and glow are both grown from the letters with snow and icicles, then stacked glow,
    // outline, letters. The glow is 11 wide and the outline 5.5, so half of the glow stays
    // visible.
    Image outlined = Dilate(glyphs, 5.5f * K, pal::INK);
    Draw(outlined, glyphs, 0, 0);
    Image glow = Dilate(glyphs, 11.0f * K, Hex(0x9fe8ff, 0.55f));
    Draw(glow, outlined, 0, 0);
    Image shadowed = WithShadow(glow, 0, 6 * K, 4 * K, WithAlpha(pal::INK, 0.6f), 0);
    return Downsample(shadowed, K);
}

Image TitleLogo() {
    Image frost = TitleWord("FROST", 96, 7);
    Image climb = TitleWord("CLIMB", 96, 8);
    if (frost.Empty() || climb.Empty()) return {};
    Image out(600, 280);
    // The words are moved 24 pixels left and right of the centre for a staggered look. The
    // negative y uses up the transparent margin TitleWord leaves above its letters.
    Draw(out, frost, (600 - frost.Width()) / 2 - 24, -6);
    Draw(out, climb, (600 - climb.Width()) / 2 + 24, 120);
    // A small climber peeking over the first word.
    PenguinPose pose = WalkPose(1, 8);
    pose.eyes = PenguinPose::Eyes::Happy;
    pose.wingFront = 2.3f;
    Image penguin = Penguin(pose, 110);
    Draw(out, penguin, 600 - 130, 2);
    return out;
}

Image StartButton() {
    Box face;
    // `face` is filled in by this call and has to be read after it. It is not the middle of the
    // picture, because the lip and the snow take unequal room.
    Image b = PillButton(320, 124, WARM_BTN, true, &face);
    return WithText(b, "START", 44, face, pal::SNOW, Hex(0xfff0d0), Hex(0x7a2a0c), 4.0f, 2);
}

Image RestartBigButton() {
    Box face;
    Image base = PillButton(300, 112, WARM_BTN, true, &face);
    Canvas cv(300, 112, 2);
    // The finished button is enlarged to the canvas's doubled samples, 600 × 224 for 300 × 112, so
    // the icon can then be drawn in normal coordinates and is smoothed with the rest.
    Draw(cv.Samples(), Resized(base, 600, 224), 0, 0);
    DrawIcon(cv, {(face.x0 + face.x1) / 2.0f, (face.y0 + face.y1) / 2.0f + 1}, 38, IconRestart(),
             3.0f);
    return cv.Result();
}

Image HomePattern() {
    constexpr int W = 640, H = 1136;
    Image img(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float v = (y + 0.5f) / H;
            Color c = Mix(Hex(0x0d2a55), Hex(0x0a1a3a), v);
            // Opacity grows from 0.62 at the top to 0.82 at the bottom, so whatever lies behind
            // shows through more at the top.
            float a = 0.62f + 0.2f * v;
            // Diagonal diamond lattice with a small snowflake in every other diamond.
            const float u1 = (x + y) / 90.0f, u2 = (x - y) / 90.0f;
            const float f1 = u1 - std::floor(u1), f2 = u2 - std::floor(u2);
            // Distance to the nearest side of the diamond as a share of its width; 0.02 of 90 is
            // about 1.3 pixels on either side of the line.
            const float line = std::min({f1, 1 - f1, f2, 1 - f2});
            if (line < 0.02f) c = Lighter(c, 0.05f);
            // Turns the middle of the diamond back into pixels. Whole parts 3 and 1 give x = (3.5
            // + 1.5) × 45 = 225 and y = (3.5 - 1.5) × 45 = 90.
            const Vec2 cellC{(std::floor(u1) + 0.5f + std::floor(u2) + 0.5f) * 45.0f,
                             (std::floor(u1) + 0.5f - std::floor(u2) - 0.5f) * 45.0f};
            const Vec2 q{x + 0.5f - cellC.x, y + 0.5f - cellC.y};
            const float r = Length(q);
            const float ang = std::atan2(q.y, q.x);
            // Even sums pick every other diamond as on a chessboard. The test also holds where x -
            // y is negative, since an even negative sum still leaves 0.
            if ((int(std::floor(u1)) + int(std::floor(u2))) % 2 == 0 && r < 12 &&
                std::fabs(std::sin(ang * 3)) * r < 1.3f)
                c = Lighter(c, 0.1f);
            img.Put(x, y, c, a);
        }
    return img;
}

Image TipPanel() {
    constexpr int W = 540, H = 720;
    const std::vector<IconPart> bulb = IconBulb();
    Image panel = Panel(W, H, TEAL_BTN, &bulb);
    // This canvas has a scale of 1, so its samples are the final pixels and the panel can be
    // copied in unscaled. `img` refers to those samples, and what is drawn on it appears in the
    // result.
    Canvas cv(W, H, 1);
    Draw(cv.Samples(), panel, 0, 0);
    Image& img = cv.Samples();
    const Image block = IceBlock(44);
    // Wells for the three lessons.
    auto well = [&](float y0, float y1) {
        Paint(
            img, Whole(img),
            [&](Vec2 p) {
                return sd::RoundBox(p, {W / 2.0f, (y0 + y1) / 2}, W / 2.0f - 40, (y1 - y0) / 2, 18);
            },
            [&](Vec2 p, float /*d*/) {
                return WithAlpha(Mix(Hex(0x1a3f72), Hex(0x0f2650), (p.y - y0) / (y1 - y0)), 1.0f);
            });
    };
    // The ground at the blocks' scale (44 / 51): 586 × 60, its band centred on row 31.
    const Image groundL = Resized(GroundPiece(0, false, 5), 586, 60);
    const Image groundR = Resized(GroundPiece(0, true, 6), 586, 60);
    // Draws a row of `blocks` columns, 44 pixels each, with ice in the columns from `iceFrom` on
    // and ground on both sides. `y` is the middle of the row.
    auto line = [&](float y, int iceFrom, int iceCount, int x0, int blocks) {
        for (int i = 0; i < blocks; ++i) {
            if (i >= iceFrom && i < iceFrom + iceCount) Draw(img, block, x0 + i * 44, int(y) - 22);
        }
        // The ground reaches 5 pixels over the ice at both ends. For the first lesson lx is 70 +
        // 176 + 5 = 251 and rx is 70 + 308 - 5 = 373.
        const int lx = x0 + iceFrom * 44 + 5, rx = x0 + (iceFrom + iceCount) * 44 - 5;
        // The left piece is cut from its right end, so that its finished edge meets the ice; the
        // right piece below is cut from its start for the same reason.
        Image left = Crop(groundL, 586 - (lx - x0), 0, lx - x0, 60);
        if (iceFrom > 0) Draw(img, left, x0, int(y) - 31);
        Image right = Crop(groundR, 0, 0, x0 + blocks * 44 - rx, 60);
        if (iceFrom + iceCount < blocks) Draw(img, right, rx, int(y) - 31);
    };
    // 1: a tap makes the climber jump up through the ice.
    well(110, 300);
    line(150, 4, 3, 70, 9);
    PenguinPose jump;
    jump.squash = 0.9f;
    jump.wingBack = 2.4f;
    jump.wingFront = 2.1f;
    jump.eyes = PenguinPose::Eyes::Happy;
    jump.scarfLift = 0.0f;
    Draw(img, Penguin(jump, 76), 70 + 5 * 44 - 38, 196);
    // Four dashes, 11 pixels long and 22 apart, mark the path of the jump upward.
    for (int i = 0; i < 4; ++i) {
        const Vec2 a{70 + 5.5f * 44 - 44, 236.0f - i * 22}, b{a.x, a.y - 11};
        Fill(
            img, Whole(img), [&](Vec2 p) { return sd::Capsule(p, a, b, 2.6f); },
            WithAlpha(pal::GOLD, 0.9f));
    }
    // Tap hint: a fingertip with rings.
    const Vec2 tap{118, 246};
    for (float r : {22.0f, 34.0f})
        Fill(
            img, Whole(img), [&](Vec2 p) { return sd::Ring(p, tap, r, 2.5f); },
            WithAlpha(pal::ICE_LIGHT, r < 30 ? 0.9f : 0.5f));
    Fill(
        img, Whole(img), [&](Vec2 p) { return sd::Circle(p, tap, 14); }, pal::ICE_LIGHT);
    Fill(
        img, Whole(img), [&](Vec2 p) { return sd::Circle(p, tap, 9); }, pal::SNOW);
    // 2: five items turn lines to ice.
    well(320, 500);
    const Image gem = IceGem(44, true);
    for (int i = 0; i < 5; ++i) Draw(img, gem, W / 2 - 110 + i * 44 - 22, 336);
    Fill(
        img, Whole(img),
        [&](Vec2 p) {
            return std::min(
                sd::Capsule(p, {W / 2.0f, 384}, {W / 2.0f, 402}, 5),
                sd::Polygon(p, {{W / 2.0f - 16, 398}, {W / 2.0f + 16, 398}, {W / 2.0f, 418}}));
        },
        pal::GOLD);
    // Nine blocks fill the same width as the rows of the other lessons, here without any ground.
    for (int i = 0; i < 9; ++i) Draw(img, block, 70 + i * 44, 432);
    // 3: running into the side of the ground ends the play.
    well(520, 680);
    line(566, 6, 2, 70, 9);
    PenguinPose hit;
    hit.squash = 1.15f;
    hit.eyes = PenguinPose::Eyes::Crossed;
    hit.wingBack = 2.5f;
    hit.wingFront = 2.2f;
    hit.beakOpen = true;
    Draw(img, Penguin(hit, 76), 70 + 3 * 44 - 10, 584);
    const Vec2 x{70 + 2 * 44 + 4, 620};
    // The cross is made on its own small canvas so that it can be recoloured without touching the
    // panel.
    Canvas mark(60, 60, 2);
    DrawIcon(mark, {30, 30}, 18, IconClose(), 3);
    Image markImg = mark.Result();
    // Splits the cross by its red channel: the bright face turns red and the dark outline goes
    // back to plain ink.
    Recolor(markImg,
            [&](Vec2 p) { return markImg.Get(int(p.x), int(p.y)).r > 0.5f ? pal::RED : pal::INK; });
    Draw(img, markImg, int(x.x) - 30, int(x.y) - 30);
    return cv.Result();
}

// Shown blinking under the climber at the start of a play: a fingertip with rings and the
// words, so the first tap is not a guess.
Image TapHint() {
    constexpr int W = 380, H = 96;
    Image img(W, H);
    const Vec2 tap{48, 48};
    for (float r : {26.0f, 40.0f})
        Fill(
            img, Whole(img), [&](Vec2 p) { return sd::Ring(p, tap, r, 3.0f); },
            WithAlpha(pal::ICE_LIGHT, r < 30 ? 0.95f : 0.6f));
    Fill(
        img, Whole(img), [&](Vec2 p) { return sd::Circle(p, tap, 17); }, pal::ICE_LIGHT);
    Fill(
        img, Whole(img), [&](Vec2 p) { return sd::Circle(p, tap, 11); }, pal::SNOW);
    const Image words =
        Lettering("TAP TO JUMP", 30, pal::SNOW, Hex(0xbfe9ff), pal::INK, 3.0f);
    // Missing lettering is tolerated here: the rings and the fingertip are a hint even without
    // words.
    if (!words.Empty()) Draw(img, words, 100, H / 2 - words.Height() / 2);
    return img;
}

Image PausePanel() {
    // The icon is passed by pointer to a local, which is enough because Panel draws it before
    // returning.
    const std::vector<IconPart> pause = IconPause();
    return Panel(480, 420, BLUE_BTN, &pause);
}

Image GameOverPanel() {
    // No icon, and a ribbon 0.78 of the width, about 452 pixels, which leaves the header free for
    // a title.
    Image panel = Panel(580, 720, BLUE_BTN, nullptr, 0.78f);
    return panel;
}

Image SharePanel() {
    const std::vector<IconPart> share = IconShare();
    return Panel(560, 380, WARM_BTN, &share);
}

Image OurGamesPanel() {
    constexpr int W = 580, H = 900;
    const std::vector<IconPart> grid = IconGrid();
    Image panel = Panel(W, H, BLUE_BTN, &grid);
    // Caption plate under the ribbon and the well that holds the list.
    Canvas cv(W, H, 2);
    // The panel is doubled to fit the samples of this canvas, so the plate and the well can be
    // added in normal coordinates.
    Draw(cv.Samples(), Resized(panel, W * 2, H * 2), 0, 0);
    cv.PaintOutlined(
        cv.All(),
        [&](Vec2 p) {
            return sd::RoundBox(p, {W / 2.0f, 130}, W / 2.0f - 60, 28, 14);
        },
        [&](Vec2 p, float) { return Mix(Hex(0x1d4f8f), Hex(0x143a6e), (p.y - 102) / 56); },
        pal::INK, 3);
    // The well spans y 175 to 860, which is H - 40; the divisor H - 215 in its gradient is that
    // same height and has to change with it.
    cv.PaintOutlined(
        cv.All(),
        [&](Vec2 p) {
            return sd::RoundBox(p, {W / 2.0f, 175 + (H - 40 - 175) / 2.0f}, W / 2.0f - 34,
                                (H - 40 - 175) / 2.0f, 20);
        },
        [&](Vec2 p, float d) {
            Color c = Mix(Hex(0xcfe6f6), Hex(0xb3d4ee), (p.y - 175) / (H - 215));
            return Darker(c, Smooth(-8.0f, 0.0f, d) * 0.18f);
        },
        Hex(0x6a9cc8), 2.5f);
    return cv.Result();
}

Image OurGamesEntry() {
    constexpr int W = 540, H = 190;
    Canvas cv(W, H, 2);
    const Vec2 c{W / 2.0f, H / 2.0f};
    // The card keeps 6 pixels free at the sides and 8 above and below for the outline and the
    // shadow.
    auto card = [&](Vec2 p) { return sd::RoundBox(p, c, W / 2.0f - 6, H / 2.0f - 8, 22); };
    SoftShadow(
        cv,
        [&](Vec2 p) {
            return sd::RoundBox(p, c + Vec2{0, 4}, W / 2.0f - 8, H / 2.0f - 8, 22);
        },
        2.0f, 0.3f);
    cv.PaintOutlined(
        cv.All(), card,
        [&](Vec2 p, float d) {
            Color col = Mix(pal::SNOW, Hex(0xdcecf8), (p.y - 8) / (H - 16));
            return Mix(col, Hex(0x8fc2e8), Smooth(-5.0f, -3.0f, d) * (1 - Smooth(-2.0f, 0.0f, d)));
        },
        pal::INK, 3.5f);
    // Picture slot (160 × 160 at 15, 15) with a frame.
    cv.PaintOutlined(
        cv.All(),
        [&](Vec2 p) {
            return sd::RoundBox(p, {95, 95}, 80, 80, 16);
        },
        [](Vec2, float) { return Hex(0x2a5d95); }, pal::INK, 3);
    // Play arrow at the right end.
    const Vec2 ac{W - 56.0f, c.y};
    cv.PaintOutlined(
        cv.All(), [&](Vec2 p) { return sd::Circle(p, ac, 30); },
        [&](Vec2 p, float) { return Mix(WARM_BTN.light, WARM_BTN.base, (p.y - ac.y + 30) / 60); },
        pal::INK, 3);
    // The arrow sits 2 pixels right of the circle's centre to balance its shape by eye.
    DrawIcon(cv, ac + Vec2{2, 0}, 16, IconPlay(), 2.5f);
    return cv.Result();
}

Image OurGamesPlaceholder() {
    constexpr int S = 160;
    Canvas cv(S, S, 2);
    // Painted without an outline and up to the edges. At 160 pixels it has the size of the picture
    // slot in the entry.
    cv.Paint(
        cv.All(),
        [&](Vec2 p) {
            return sd::RoundBox(p, {S / 2.0f, S / 2.0f}, S / 2.0f, S / 2.0f, 14);
        },
        [&](Vec2 p, float) { return Mix(Hex(0x55b8ef), Hex(0x24589e), (p.x + p.y) / (2 * S)); });
    // A gamepad silhouette.
    const Vec2 c{S / 2.0f, S / 2.0f + 4};
    // The body comes first in white, then the cross and the buttons in blue on top of it.
    const std::vector<IconPart> pad{
        {[](Vec2 p) {
             const float body = sd::RoundBox(p, {0, 0}, 0.78f, 0.34f, 0.3f);
             const float grips = std::min(sd::Circle(p, {-0.52f, 0.28f}, 0.3f),
                                          sd::Circle(p, {0.52f, 0.28f}, 0.3f));
             return std::min(body, grips);
         },
         WHITE},
        {[](Vec2 p) {
             const float cross = std::min(sd::RoundBox(p, {-0.45f, 0}, 0.18f, 0.06f, 0.02f),
                                          sd::RoundBox(p, {-0.45f, 0}, 0.06f, 0.18f, 0.02f));
             const float buttons = std::min(sd::Circle(p, {0.38f, -0.08f}, 0.08f),
                                            sd::Circle(p, {0.56f, 0.08f}, 0.08f));
             return std::min(cross, buttons);
         },
         Hex(0x2a5d95)}};
    DrawIcon(cv, c, 58, pad, 3);
    return cv.Result();
}

Image BannerFrame() {
    constexpr int W = 600, H = 800;
    const std::vector<IconPart> star{{[](Vec2 p) {
                                          return sd::Star(p, {0, 0.05f}, 5, 0.36f, 0.82f);
                                      },
                                      pal::GOLD}};
    // The window starts at y = 80, and its frame of 4 pixels begins at 76, just where the ribbon
    // ends.
    return Panel(W, H, GOLD_BTN, &star, 0.4f, true, Box{30, 80, W - 30, H - 40});
}

// Centres `img` on a canvas of a fixed size, so that picture sizes do not follow the font.
Image Centered(const Image& img, int w, int h) {
    if (img.Empty()) return {};
    Image out(w, h);
    Draw(out, img, (w - img.Width()) / 2, (h - img.Height()) / 2);
    return out;
}

// Uses `light` and `base` of the palette; `dark` has no effect here.
Image ResultTitle(const std::string& text, const Palette3& pc) {
    return Centered(Lettering(text, 54, pc.light, pc.base, pal::INK, 5.0f), 440, 90);
}

Image NewBestTitle() {
    Image text = Lettering("NEW BEST!", 54, Hex(0xfff6b0), Hex(0xffb21e), pal::INK, 5.0f);
    if (text.Empty()) return {};
    // The canvas is 30 pixels wider and 20 higher than the words on each side, so that rays show
    // around them; the text is later drawn at that same offset.
    const int W = text.Width() + 60, H = text.Height() + 40;
    Canvas cv(W, H, 2);
    // A burst of rays behind the words.
    const Vec2 c{W / 2.0f, H / 2.0f};
    cv.Paint(
        cv.All(),
        [&](Vec2 p) {
            const Vec2 q = p - c;
            // Squeezing x before taking the angle spreads the rays to suit a wide, low picture.
            const float a = std::atan2(q.y, q.x * 0.35f);
            const float ray = std::fabs(std::sin(a * 8));
            // |sin(8a)| falls to zero 16 times round the circle, and the parts below 0.6 are kept
            // as rays. The factor 30 makes their sides steep, and the ellipse limits their reach.
            return std::max(sd::Ellipse(p, c, W / 2.0f - 4, H / 2.0f - 2), (ray - 0.6f) * 30.0f);
        },
        [&](Vec2 p, float) {
            const float t = Clamp01(Length(p - c) / (W / 2.0f));
            // Opacity falls with the square of the remaining distance, so the rays fade out before
            // they reach the sides.
            return WithAlpha(Mix(Hex(0xfff3a0), pal::GOLD, t), 0.85f * (1 - t) * (1 - t));
        },
        Blend::Over, false);
    Image out = cv.Result();
    Draw(out, text, 30, 20);
    return Centered(out, 480, 130);
}

Image NewBestBadge() {
    constexpr int W = 210, H = 86;
    Canvas cv(W, H, 2);
    const float ang = -0.12f;
    const Vec2 c{W / 2.0f, H / 2.0f};
    auto ribbon = [&](Vec2 p) {
        // Turning the point back by the angle is the same as tilting the ribbon forward by it. The
        // colouring repeats this turn so that the gradient tilts along; the words stay level.
        const Vec2 q = Rotate(p - c, -ang);
        return sd::Polygon(q, {{-92, -24}, {92, -24}, {80, 0}, {92, 24}, {-92, 24}, {-80, 0}});
    };
    cv.PaintOutlined(
        cv.All(), ribbon,
        [&](Vec2 p, float) {
            const Vec2 q = Rotate(p - c, -ang);
            return Mix(RED_BTN.light, RED_BTN.base, Clamp01((q.y + 24) / 40));
        },
        pal::INK, 3.5f);
    Image out = cv.Result();
    Image t = Lettering("NEW BEST", 26, pal::SNOW, Hex(0xffe9c0), Hex(0x6b1016), 3.0f);
    if (t.Empty()) return {};
    Draw(out, t, (W - t.Width()) / 2, (H - t.Height()) / 2 - 2);
    return out;
}

// The picture a share carries: the backdrop, the title and the climber leaping through ice.
Image ShareImage() {
    constexpr int W = 600, H = 400;
    Canvas cv(W, H, 1);
    Image& img = cv.Samples();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float v = y / float(H);
            // The mix goes from 0.3 at the top to 0.8 in the middle and back to 0.3 at the bottom.
            Color c = Mix(pal::NIGHT, pal::TEAL, 0.3f + 0.5f * std::sin(PI * v));
            const float cx = (x / float(W) - 0.5f) * 2;
            // A bell curve across the width brightens the middle column; at the sides, where cx is
            // ±1, about an eighth of it remains.
            c = Mix(c, Hex(0x1f7f96), 0.35f * std::exp(-cx * cx * 2));
            img.Put(x, y, c, 1.0f);
        }
    Rng rng(3);
    for (int i = 0; i < 90; ++i) {
        const Vec2 p{rng.Uniform(0, W), rng.Uniform(0, H)};
        const float r = rng.Uniform(0.6f, 1.8f);
        Fill(
            img, Around(p, r), [&](Vec2 q) { return sd::Circle(q, p, r); },
            WithAlpha(pal::SNOW, rng.Uniform(0.3f, 0.9f)));
    }
    const Image block = IceBlock(51);
    const Image l = GroundPiece(4, false, 9), r = GroundPiece(4, true, 10);
    // Takes the last 260 pixels of the left piece, so its finished edge ends at x = 260. The ice
    // starts at 253 and ends at 406 while the right piece starts at 399, an overlap of 7 on both
    // sides.
    Draw(img, Crop(l, 680 - 260, 0, 260, 70), 0, 296);
    for (int i = 0; i < 3; ++i) Draw(img, block, 253 + i * 51, 306);
    Draw(img, Crop(r, 0, 0, 300, 70), 399, 296);
    PenguinPose jump;
    jump.squash = 0.9f;
    jump.wingBack = 2.5f;
    jump.wingFront = 2.2f;
    jump.eyes = PenguinPose::Eyes::Happy;
    jump.beakOpen = true;
    jump.scarfLift = 0.0f;
    Draw(img, Penguin(jump, 130), 265, 175);
    Image title = TitleLogo();
    // A share picture without its title is not worth keeping, so a font failure empties the whole
    // picture.
    if (title.Empty()) return {};
    Draw(img, Resized(title, 360, 198), 10, 10);
    const Image gem = IceGem(70, true);
    Draw(img, gem, 470, 120);
    return cv.Result();
}

// The interstitial the ad stand-in shows: a poster for another game of ours, "Snowdrift
// Sled" (made up), in our look: a dusk valley, a penguin on a sled, lettering and a plate.
Image AdInterstitial() {
    constexpr int W = 640, H = 1136;
    Canvas cv(W, H, 2);
    // A constant distance of -1 counts as inside everywhere, so this fills the whole canvas.
    cv.Paint(cv.All(), [](Vec2) { return -1.0f; },
             [](Vec2 p, float) {
                 const float t = p.y / H;
                 // The horizon lies at 0.55 of the height, y = 625: dusk sky above it, snow below.
                 return t < 0.55f ? Mix(Hex(0x2a1a5e), Hex(0xff8a5b), Smooth(0.0f, 0.55f, t))
                                  : Mix(pal::FROST, pal::SNOW_SHADE, (t - 0.55f) / 0.45f);
             });
    // A low sun and two ranges of hills, far ones darker; a hill's inside is below its ridge.
    cv.Fill(cv.All(), [](Vec2 p) { return sd::Circle(p, {430, 560}, 90); }, WithAlpha(pal::WARM_LIGHT, 0.85f));
    cv.Fill(cv.All(),
            [](Vec2 p) { return (600.0f + 40.0f * std::sin(p.x * 0.012f) + 25.0f * std::sin(p.x * 0.031f + 1.0f)) - p.y; },
            Hex(0x6a5fa8));
    cv.Fill(cv.All(),
            [](Vec2 p) { return (700.0f + 60.0f * std::sin(p.x * 0.008f + 2.0f) + 0.18f * (p.x - 320.0f)) - p.y; },
            pal::SNOW);
    // The sled track down the slope.
    cv.Fill(cv.All(),
            [](Vec2 p) { return sd::Segment(p, {-20, 900}, {660, 760}) - 5.0f; },
            WithAlpha(pal::SNOW_SHADOW, 0.8f));
    cv.Fill(cv.All(), [](Vec2 p) { return sd::RoundBox(p, {330, 815}, 110, 16, 10); }, pal::SCARF);
    cv.Fill(cv.All(), [](Vec2 p) { return sd::RoundBox(p, {330, 835}, 125, 6, 6); }, pal::INK);
    // The canvas is turned into an image here; the penguin and the lettering are ready-made images
    // and go on top of that.
    Image img = cv.Result();
    PenguinPose ride;
    ride.scarfLift = 1.0f;
    ride.eyes = PenguinPose::Eyes::Happy;
    ride.beakOpen = true;
    Draw(img, Penguin(ride, 220), 220, 610);
    const Image title1 = Lettering("SNOWDRIFT", 64, pal::SNOW, pal::ICE_LIGHT, pal::INK, 5);
    const Image title2 = Lettering("SLED", 96, pal::WARM_LIGHT, pal::WARM, pal::INK, 6);
    if (title1.Empty() || title2.Empty()) return {};
    Draw(img, title1, (W - title1.Width()) / 2, 150);
    Draw(img, title2, (W - title2.Width()) / 2, 250);
    // The plate needs smoothed edges but has to lie above the image drawn so far, so it is made on
    // a second, otherwise transparent canvas of the same size.
    Canvas plate(W, H, 2);
    plate.PaintOutlined(plate.All(), [](Vec2 p) { return sd::RoundBox(p, {320, 1000}, 200, 54, 26); },
                        [](Vec2 p, float) { return Mix(pal::GREEN, pal::GREEN_DARK, (p.y - 946) / 108); },
                        pal::INK, 4);
    Draw(img, plate.Result(), 0, 0);
    const Image play = Lettering("PLAY NOW", 44, pal::SNOW, pal::FROST, pal::INK, 4);
    // The label is optional, unlike the two title lines above, and is centred on the middle of the
    // plate at y = 1000.
    if (!play.Empty()) Draw(img, play, (W - play.Width()) / 2, 1000 - play.Height() / 2);
    return img;
}

}  // namespace

// Pairs output names with functions, so a picture is drawn when its function is called and not
// when the table is built. A new picture needs an entry here, and its function returns an empty
// image to report that it could not be drawn.
std::vector<Picture> UiPictures() {
    return {
        {"title_logo", TitleLogo},
        {"btn_start", StartButton},
        {"btn_tip", [] { return RoundButton(100, TEAL_BTN, IconBulb(), 0.62f); }},
        {"btn_ourgames", [] { return RoundButton(100, BLUE_BTN, IconGrid(), 0.74f); }},
        {"btn_sound_on", [] { return RoundButton(100, BLUE_BTN, IconSpeaker(true)); }},
        {"btn_sound_off",
         [] {
             // A grey palette made for this one button marks the sound as switched off, together
             // with the cross in the icon.
             return RoundButton(100, Palette3{Hex(0xb9c6d6), Hex(0x7d8ea6), Hex(0x4a5870)},
                                IconSpeaker(false));
         }},
        {"btn_close", [] { return RoundButton(76, RED_BTN, IconClose(), 0.6f); }},
        {"btn_pause", [] { return RoundButton(84, BLUE_BTN, IconPause(), 0.7f); }},
        {"btn_continue", [] { return RoundButton(130, GREEN_BTN, IconPlay()); }},
        {"btn_restart", [] { return RoundButton(130, BLUE_BTN, IconRestart()); }},
        {"btn_restart_big", RestartBigButton},
        {"btn_share", [] { return RoundButton(110, WARM_BTN, IconShare()); }},
        {"btn_rank", [] { return RoundButton(110, BLUE_BTN, IconPodium()); }},
        {"btn_share_social", [] { return RoundButton(130, INDIGO_BTN, IconPeople(), 0.7f); }},
        {"btn_share_short", [] { return RoundButton(130, TEAL_BTN, IconHash()); }},
        {"btn_share_messenger",
         [] { return RoundButton(130, AMBER_BTN, IconChat(AMBER_BTN.dark), 0.72f); }},
        {"home_pattern", HomePattern},
        {"popup_tip", TipPanel},
        {"popup_pause", PausePanel},
        {"tap_hint", TapHint},
        {"popup_gameover", GameOverPanel},
        {"popup_share", SharePanel},
        {"popup_ourgames", OurGamesPanel},
        {"popup_banner", BannerFrame},
        {"ourgames_entry", OurGamesEntry},
        {"ourgames_placeholder", OurGamesPlaceholder},
        {"title_gameover",
         [] {
             return ResultTitle("GAME OVER", Palette3{Hex(0xe8fbff), Hex(0x6fc8f0), Hex(0)});
         }},
        {"title_new_best", NewBestTitle},
        {"badge_new_best", NewBestBadge},
        {"plate_score", [] { return Plate(240, 100); }},
        {"plate_best",
         [] {
             // The icon lives in the lambda and outlasts the Plate call that reads it through the
             // pointer.
             const auto icon = IconCrown();
             return Plate(230, 56, &icon);
         }},
        {"plate_item", [] { return Plate(150, 64); }},
        {"icon_item", [] { return IceGem(48, false); }},
        {"plate_result_score", [] { return Plate(420, 130, nullptr, 0.9f); }},
        {"plate_result_best",
         [] {
             const auto icon = IconCrown();
             return Plate(360, 64, &icon, 0.9f);
         }},
        {"plate_rank",
         [] {
             const auto icon = IconGlobe();
             return Plate(360, 60, &icon, 0.9f);
         }},
        {"share_image", ShareImage},
        {"ad_interstitial", AdInterstitial},
    };
}

}  // namespace assetgen
