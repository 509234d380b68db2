// The climber (a penguin in a knitted hat and scarf), the maker's snow lark, the logo lettering
// and the loading spinner.
// The generator runs in every build, Debug ones included: its pixel and sample loops are
// optimised even there so that a build does not wait on it.
#if defined(__GNUC__) && !defined(__clang__)
#endif
#include "tools/assetgen/Art.h"

namespace assetgen {
namespace {

constexpr Color BODY = Hex(0x24386e);
constexpr Color BODY_LIGHT = Hex(0x3d5fa8);
constexpr Color BEAK = Hex(0xffa126);
constexpr Color BEAK_DARK = Hex(0xd9651a);
constexpr Color HAT = Hex(0x2fb8c9);
constexpr Color HAT_DARK = Hex(0x1a7f9c);
constexpr Color CHEEK = Hex(0xff8fa0, 0.55f);
constexpr float LINE = 1.9f;  // outline width in frame pixels (80 px frame)

// Eyes drawn at `c` with the size factor `k` (1 for the near eye).
void DrawEye(Canvas& cv, Vec2 c, float k, PenguinPose::Eyes eyes, float turn) {
    const Box b = Around(c, 7);
    switch (eyes) {
        case PenguinPose::Eyes::Open:
        case PenguinPose::Eyes::Wide: {
            const bool wide = eyes == PenguinPose::Eyes::Wide;
            // Wide eyes pair a larger white with a smaller pupil, 1.6 against 2.5, which gives the
            // startled look.
            const float rx = (wide ? 4.6f : 3.6f) * k, ry = (wide ? 5.4f : 4.6f) * k;
            // Subtracting 0.9 from the distance grows the ellipse by that much, so the ink shows
            // as a rim around the white painted over it.
            cv.Fill(
                b, [&](Vec2 p) { return sd::Ellipse(p, c, rx, ry) - 0.9f; }, pal::INK);
            cv.Fill(
                b, [&](Vec2 p) { return sd::Ellipse(p, c, rx, ry); }, pal::SNOW);
            const Vec2 pc = c + Rotate(Vec2{wide ? 0.4f : 1.0f * k, 0.4f}, turn);
            const float pr = (wide ? 1.6f : 2.5f) * k;
            cv.Fill(
                b, [&](Vec2 p) { return sd::Ellipse(p, pc, pr, pr * 1.25f); }, pal::INK);
            // y grows downwards, so this highlight sits up and to the left of the pupil.
            const Vec2 hl = pc + Vec2{-0.8f * k, -1.2f * k};
            cv.Fill(
                b, [&](Vec2 p) { return sd::Circle(p, hl, 0.95f * k); }, pal::SNOW);
            break;
        }
        case PenguinPose::Eyes::Happy: {
            // An upward arc: the top half of a ring.
            cv.Fill(
                b,
                [&](Vec2 p) {
                    // The sample point is turned back instead of turning the shape. The maximum of
                    // two distances is their intersection: the ring is cut to the part above its
                    // centre.
                    const Vec2 q = Rotate(p - c, -turn);
                    return std::max(sd::Ring(q, Vec2{0, 1.5f * k}, 3.0f * k, 0.95f),
                                    q.y - 1.5f * k);
                },
                pal::INK);
            break;
        }
        case PenguinPose::Eyes::Closed:
            cv.Fill(
                b,
                [&](Vec2 p) {
                    return sd::Capsule(p, c + Rotate(Vec2{-3 * k, 0.5f}, turn),
                                       c + Rotate(Vec2{3 * k, 0.5f}, turn), 0.95f);
                },
                pal::INK);
            break;
        case PenguinPose::Eyes::Crossed:
            // The two signs give the two diagonals of an X. The strokes ignore `turn`, so the
            // cross stays upright on a tilted head.
            for (float s : {-1.0f, 1.0f})
                cv.Fill(
                    b,
                    [&](Vec2 p) {
                        return sd::Capsule(p, c + Vec2{-2.8f * k, -2.8f * k * s},
                                           c + Vec2{2.8f * k, 2.8f * k * s}, 0.95f);
                    },
                    pal::INK);
            break;
    }
}

}  // namespace

// Paints from back to front: scarf tail, far foot and flipper, body, belly and face, near foot and
// flipper, scarf band, eyes and beak, hat, stars. Each layer covers the ones before it, so moving
// a block changes what hides what. Shapes are distance functions, negative inside, where min joins
// two shapes and max intersects them.
Image Penguin(const PenguinPose& pose, int size) {
    const float scale = size / 80.0f;
    Canvas cv(size, size, 4);
    const Box all = cv.All();
    // Everything below is drawn in an 80 px frame; `F` maps that frame into the picture,
    // `T` turns a figure point into the picture after the whole-body turn.
    const float sx = pose.squash, sy = 1.0f / pose.squash;
    // Width is multiplied and height divided by the squash, so the body keeps its area: at 1.25
    // the radii 18.5 and 22 become about 23.1 and 17.6.
    const float rx = 18.5f * sx, ry = 22.0f * sy;
    // Taking ry from 71 keeps the bottom of the body on row 71 at any squash: the centre is at 49
    // at rest and at 53.4 for a squash of 1.25. Only bob moves the bottom.
    const Vec2 centre{40.0f, 71.0f - ry + pose.bob};
    // The turn pivots on the body centre. Scaling comes last, so all the coordinates before it are
    // in the 80 px frame.
    auto T = [&](Vec2 q) { return (Rotate(q - centre, pose.turn) + centre) * scale; };
    // Body-frame point (offsets from the body centre, squashed, tilted) to picture.
    auto B = [&](float x, float y) { return T(centre + Rotate(Vec2{x * sx, y * sy}, pose.tilt)); };
    // Parts fixed to the body follow turn and tilt together; the feet follow turn alone, so
    // leaning does not lift them.
    const float bodyTurn = pose.turn + pose.tilt;
    const float L = LINE * scale;
    auto S = [&](float v) { return v * scale; };

    // Scarf tail, behind everything.
    const Vec2 knot = B(-14, 6.0f);
    const float lift = pose.scarfLift;
    // The tail hangs down at lift 0, streams straight back at 1 and flies up-back beyond.
    const float hang = lift * PI * 0.5f + 0.35f + 0.18f * std::sin(pose.scarfWave);
    const Vec2 dir1 = Rotate(Vec2{0, 1}, hang + pose.turn + 0.0f);
    // The second half of the tail swings with a phase 1.3 rad ahead of the first, so the tail
    // ripples instead of swinging like a stick.
    const Vec2 dir2 =
        Rotate(Vec2{0, 1}, hang + pose.turn + 0.25f * std::sin(pose.scarfWave + 1.3f));
    const Vec2 t1 = knot + dir1 * S(8.5f);
    const Vec2 t2 = t1 + dir2 * S(6.5f);
    // Both halves have the same radius of 3.0 where they meet, so no step shows at the joint.
    auto tail = [&](Vec2 p) {
        return std::min(sd::Taper(p, knot, t1, S(3.4f), S(3.0f)),
                        sd::Taper(p, t1, t2, S(3.0f), S(2.7f)));
    };
    cv.PaintOutlined(
        all, tail,
        [&](Vec2 p, float) {
            // Dividing by the scale keeps the stripes in frame pixels at any picture size: out of
            // every 6, the last 2 are white.
            const float along = Length(p - knot) / scale;
            const bool stripe = std::fmod(along, 6.0f) > 4.0f;
            return stripe ? pal::SNOW : pal::SCARF;
        },
        pal::INK, L);
    // Fringe at the end of the tail.
    for (int i = -1; i <= 1; ++i) {
        // The lower limit on the length prevents a division by zero. The three threads fan out at
        // -0.45, 0 and 0.45 rad around the tail's direction.
        const Vec2 dir = Rotate((t2 - t1) * (1.0f / std::max(Length(t2 - t1), 1e-3f)), i * 0.45f);
        const Vec2 a = t2, b = t2 + dir * S(3.8f);
        cv.PaintOutlined(
            all, [&](Vec2 p) { return sd::Capsule(p, a, b, S(0.9f)); },
            [](Vec2, float) { return pal::SCARF_DARK; }, pal::INK, L * 0.6f);
    }

    // Feet in the figure frame: rest spots either side under the body.
    auto foot = [&](Vec2 off, float turnFoot, bool front) {
        // T is used here and not B, so squash and tilt leave the feet alone. The rest row 74 plus
        // the half height of 3 puts the sole on row 77.
        const Vec2 c = T(Vec2{40 + off.x + 1.5f, 74.0f + off.y});
        const float ang = pose.turn + turnFoot;
        auto sdf = [&, c](Vec2 p) {
            const Vec2 q = Rotate(p - c, -ang);
            return sd::Ellipse(q, Vec2{S(1.5f), 0}, S(6.5f), S(3.0f));
        };
        cv.PaintOutlined(
            all, sdf,
            [&, c](Vec2 p, float) {
                const Vec2 q = Rotate(p - c, -ang);
                // For the far foot both ends of the mix are BEAK_DARK, so it is one flat dark
                // colour and recedes behind the near one.
                return Mix(front ? BEAK : BEAK_DARK, BEAK_DARK, Clamp01(q.y / S(3.0f) + 0.3f));
            },
            pal::INK, L);
    };
    foot(pose.footBack, pose.footBackTurn, false);

    // Flipper: a tapered paddle from the shoulder, `a` = 0 hanging down, positive forward.
    auto flipper = [&](Vec2 shoulder, float a, bool front) {
        const Vec2 s = B(shoulder.x, shoulder.y);
        // An angle of 0 gives (0, 1), straight down; a quarter turn points forward; the 2.5 used
        // in a jump gives about (0.6, -0.8), forward and up.
        const Vec2 dir = Rotate(Vec2{std::sin(a), std::cos(a)}, bodyTurn);
        const Vec2 e = s + dir * S(14.0f);
        cv.PaintOutlined(
            all, [&](Vec2 p) { return sd::Taper(p, s, e, S(4.6f), S(2.2f)); },
            [&](Vec2 p, float /*d*/) {
                // The near flipper is lighter and the far one darker, which separates them from
                // the body between them.
                return front ? Mix(Lighter(BODY_LIGHT, 0.1f), BODY_LIGHT,
                                   Clamp01(Length(p - s) / S(14.0f)))
                             : Mix(BODY, Darker(BODY, 0.2f), Clamp01(Length(p - s) / S(14.0f)));
            },
            pal::INK, L);
    };
    flipper(Vec2{-3, -5}, pose.wingBack, false);

    // Body.
    const Vec2 bc = T(centre);
    auto body = [&](Vec2 p) {
        return sd::Ellipse(Rotate(p - bc, -bodyTurn), Vec2{0, 0}, S(rx), S(ry));
    };
    cv.PaintOutlined(
        all, body,
        [&](Vec2 p, float d) {
            // Turning the point back into the body's own frame makes the shading lean with the
            // figure.
            const Vec2 q = Rotate(p - bc, -bodyTurn) * (1.0f / scale);
            Color c = Mix(BODY_LIGHT, BODY, Clamp01(0.5f + (q.x + q.y) / 50.0f));
            // A light rim: the first factor grows over the last 2.5 frame pixels before the edge,
            // the second is zero on the lower half and rises towards the top.
            c = Lighter(c, Smooth(-2.5f * scale, 0.0f, d) * Clamp01(-q.y / ry) * 0.25f);
            return c;
        },
        pal::INK, L);
    // Belly, towards the front.
    const Vec2 bellyC{6.5f, 5.0f};
    cv.Paint(
        all,
        [&](Vec2 p) {
            const Vec2 q = Rotate(p - bc, -bodyTurn) * (1.0f / scale);
            // The intersection with a body ellipse 1.2 px smaller keeps the belly off the outline.
            // The distance is worked out in frame pixels, hence the final multiplication by the
            // scale.
            return std::max(
                       sd::Ellipse(q, Vec2{bellyC.x * sx, bellyC.y * sy}, 12.5f * sx, 16.5f * sy),
                       sd::Ellipse(q, Vec2{0, 0}, rx - 1.2f, ry - 1.2f)) *
                   scale;
        },
        [&](Vec2 p, float) {
            const Vec2 q = Rotate(p - bc, -bodyTurn) * (1.0f / scale);
            return Mix(pal::SNOW, Hex(0xc9def3), Clamp01((q.y + 4) / 18.0f + (q.x - 10) / 40.0f));
        });
    // Face patch joins the belly up to the eyes.
    cv.Fill(
        all,
        [&](Vec2 p) {
            const Vec2 q = Rotate(p - bc, -bodyTurn) * (1.0f / scale);
            return std::max(sd::Ellipse(q, Vec2{8.5f * sx, -6.0f * sy}, 10.0f * sx, 8.5f * sy),
                            sd::Ellipse(q, Vec2{0, 0}, rx - 1.2f, ry - 1.2f)) *
                   scale;
        },
        pal::SNOW);

    // The near limbs come after the belly and face so that they lie over them.
    foot(pose.footFront, pose.footFrontTurn, true);
    flipper(Vec2{-9.5f, -2}, pose.wingFront, true);

    // Scarf band around the neck.
    const Vec2 n1 = B(-17.0f, 5.0f), n2 = B(16.0f, 6.5f);
    cv.PaintOutlined(
        all,
        [&](Vec2 p) {
            // The band is cut to the body grown by 1.5 px, so it stands out slightly like cloth
            // wrapped around the neck. The knot is joined after the cut and may therefore stick
            // out further.
            const float band = std::max(sd::Capsule(p, n1, n2, S(3.4f)), body(p) - S(1.5f));
            return std::min(band, sd::Circle(p, knot, S(3.9f)));
        },
        [&](Vec2 p, float) {
            const Vec2 q = Rotate(p - bc, -bodyTurn) * (1.0f / scale);
            // Adding 40 keeps the argument positive. fmod keeps the sign of a negative argument,
            // so without the shift the test would fail left of the centre and the stripes there
            // would vanish.
            const bool stripe = std::fmod(q.x + 40.0f, 7.0f) > 5.0f;
            Color c = stripe ? pal::SNOW : pal::SCARF;
            return Mix(c, Darker(c, 0.3f), Clamp01((q.y - 4.5f) / 5.0f));
        },
        pal::INK, L);

    // Face: two eyes (the far one smaller), cheeks and beak.
    const Vec2 eyeFar = B(4.5f, -8.5f), eyeNear = B(13.0f, -8.0f);
    // The size factor carries the picture scale as well as the smaller size of the far eye.
    DrawEye(cv, eyeFar, 0.8f * scale, pose.eyes, bodyTurn);
    DrawEye(cv, eyeNear, 1.0f * scale, pose.eyes, bodyTurn);
    if (pose.eyes != PenguinPose::Eyes::Crossed) {
        const Vec2 ch = B(9.0f, -2.5f);
        cv.Fill(
            all, [&](Vec2 p) { return sd::Ellipse(p, ch, S(3.2f), S(1.8f)); }, CHEEK);
    }
    // An open beak moves the upper tip from -3.6 to about -4.5 and the lower tip from -1.8 to 0.4,
    // so the gap opens mostly downwards.
    const float open = pose.beakOpen ? 2.2f : 0.0f;
    auto beakTri = [&](float y0, float y1, float tipY) {
        return std::vector<Vec2>{B(14.5f, y0), B(24.5f, tipY), B(14.5f, y1)};
    };
    const std::vector<Vec2> upper = beakTri(-6.6f, -2.4f - open * 0.3f, -3.6f - open * 0.4f);
    const std::vector<Vec2> lower = beakTri(-2.0f + open * 0.2f, -0.4f + open * 0.5f, -1.8f + open);
    // Subtracting a margin from the polygon's distance rounds its corners. The lower half is
    // painted first so that the upper one overlaps it.
    cv.PaintOutlined(
        all, [&](Vec2 p) { return sd::Polygon(p, lower) - S(0.6f); },
        [](Vec2, float) { return BEAK_DARK; }, pal::INK, L * 0.8f);
    cv.PaintOutlined(
        all, [&](Vec2 p) { return sd::Polygon(p, upper) - S(0.6f); },
        [&](Vec2 /*p*/, float) { return BEAK; }, pal::INK, L * 0.8f);

    // Knitted hat with a turned-up rim and a pom-pom.
    const Vec2 hatC = B(-1.5f, -19.5f);
    auto dome = [&](Vec2 p) {
        // The hat sits 0.12 rad further back than the body. The rim and pom-pom use the same angle
        // with the opposite sign, as they place points while this undoes the turn; change all of
        // them together.
        const Vec2 q = Rotate(p - hatC, -bodyTurn + 0.12f) * (1.0f / scale);
        // The ellipse is cut off just below its centre to make a dome; the rim painted afterwards
        // covers the flat edge. The radii ignore the squash, so the hat moves with a squashed body
        // but keeps its shape.
        return std::max(sd::Ellipse(q, Vec2{0, 0}, 15.0f, 12.5f), q.y - 1.0f) * scale;
    };
    cv.PaintOutlined(
        all, dome,
        [&](Vec2 p, float) {
            const Vec2 q = Rotate(p - hatC, -bodyTurn + 0.12f) * (1.0f / scale);
            Color c = Mix(Lighter(HAT, 0.15f), HAT_DARK, Clamp01(0.5f + q.x / 30.0f));
            // One pixel in five is darkened as a rib; the shift by 40 again keeps fmod's argument
            // positive.
            if (std::fmod(q.x + 40.0f, 5.0f) < 1.0f) c = Darker(c, 0.12f);  // knit ribs
            if (q.y > -8.5f && q.y < -5.0f) c = Mix(c, pal::SNOW, 0.85f);   // stripe
            return c;
        },
        pal::INK, L);
    const Vec2 r1 = hatC + Rotate(Vec2{S(-15.0f), S(0.5f)}, bodyTurn - 0.12f);
    const Vec2 r2 = hatC + Rotate(Vec2{S(15.0f), S(0.5f)}, bodyTurn - 0.12f);
    cv.PaintOutlined(
        all, [&](Vec2 p) { return sd::Capsule(p, r1, r2, S(3.2f)); },
        [&](Vec2 p, float) {
            const Vec2 q = Rotate(p - hatC, -bodyTurn + 0.12f) * (1.0f / scale);
            Color c = Mix(HAT, HAT_DARK, Clamp01((q.y + 2) / 5.0f));
            if (std::fmod(q.x + 40.0f, 3.5f) < 1.1f) c = Darker(c, 0.15f);
            return c;
        },
        pal::INK, L);
    const Vec2 pom = hatC + Rotate(Vec2{S(-4.0f), S(-14.0f)}, bodyTurn - 0.12f);
    cv.PaintOutlined(
        all,
        [&](Vec2 p) {
            const Vec2 q = p - pom;
            const float a = std::atan2(q.y, q.x);
            // The radius varies between 4.45 and 5.55 with seven bumps around. The count must be a
            // whole number, or a step would show where atan2 jumps from PI to -PI.
            return sd::Circle(p, pom, S(5.0f + 0.55f * std::sin(a * 7)));
        },
        [&](Vec2 p, float) {
            return Mix(pal::SNOW, Hex(0xc6dcef), Clamp01((p.y - pom.y) / S(5) + 0.3f));
        },
        pal::INK, L);

    // Dizzy stars circling the head.
    for (int i = 0; i < pose.stars; ++i) {
        // Spaces the stars evenly, 120 degrees apart for three, and also serves as each star's own
        // rotation.
        const float a = pose.starPhase + 2 * PI * i / std::max(1, pose.stars);
        // The wide, flat ellipse looks like a ring seen from the side. Its offset is added after
        // B, so the ring stays level while its centre follows the leaning body.
        const Vec2 c = B(0, -30) + Vec2{S(17 * std::cos(a)), S(5 * std::sin(a))};
        cv.PaintOutlined(
            all, [&](Vec2 p) { return sd::Star(p, c, 5, S(1.6f), S(3.8f), a); },
            [](Vec2, float) { return pal::GOLD; }, pal::INK, L * 0.6f);
    }
    return cv.Result();
}

// One full stride spread over `frames` pictures. Frame `frames` would equal frame 0, so the cycle
// repeats without a jump; `frames` must not be 0.
PenguinPose WalkPose(int frame, int frames) {
    const float ph = 2 * PI * frame / frames;
    PenguinPose p;
    // The absolute value makes the body rise twice per stride, once for each step. With 8 frames
    // bob is 0.6 in frame 0 and -1.2 in frame 2, where negative is up.
    p.bob = 0.6f - 1.8f * std::fabs(std::sin(ph));
    p.tilt = 0.07f + 0.08f * std::sin(ph);
    // The two feet use opposite signs of the sine, so one is lifted while the other stays on the
    // ground. In frame 2 of 8 the front foot is 2.8 px up and the back foot is down.
    p.footFront = {5.0f + 6.0f * std::cos(ph), -2.8f * std::max(0.0f, std::sin(ph))};
    p.footBack = {-5.0f - 6.0f * std::cos(ph), -2.8f * std::max(0.0f, -std::sin(ph))};
    p.footFrontTurn = -0.3f * std::max(0.0f, std::sin(ph));
    p.footBackTurn = -0.3f * std::max(0.0f, -std::sin(ph));
    // The flippers swing against each other, and each against the foot of the same name.
    p.wingFront = -0.15f - 0.45f * std::cos(ph);
    p.wingBack = 0.15f + 0.45f * std::cos(ph);
    p.scarfWave = ph;
    p.scarfLift = 0.35f;
    return p;
}

namespace {

// The vector starts with default poses, so a field not set below keeps its rest value. The four
// frames are a crouch, a stretch with raised flippers, a tuck and a spread with wide eyes.
std::vector<PenguinPose> JumpPoses() {
    std::vector<PenguinPose> v(4);
    v[0].squash = 1.16f;
    // The body sinks 2 px while the feet stay on their row, which together with the wide squash
    // reads as a crouch.
    v[0].bob = 2.0f;
    v[0].wingBack = 0.9f;
    v[0].wingFront = -0.8f;
    v[0].eyes = PenguinPose::Eyes::Happy;
    v[0].footBack = {-6, 0};
    v[0].footFront = {6, 0};
    v[1].squash = 0.9f;
    v[1].bob = -1.5f;
    v[1].wingBack = 2.5f;
    v[1].wingFront = 2.2f;
    v[1].footBack = {-3, -0.5f};
    v[1].footFront = {4, 0};
    v[1].footBackTurn = 0.5f;
    v[1].footFrontTurn = 0.45f;
    v[1].beakOpen = true;
    v[1].scarfLift = 0.0f;
    v[1].eyes = PenguinPose::Eyes::Happy;
    v[2].squash = 0.96f;
    v[2].bob = -4.0f;
    v[2].wingBack = 1.7f;
    v[2].wingFront = 1.3f;
    // Foot offsets do not include bob, so tucking the feet under the raised body needs its own
    // negative values.
    v[2].footBack = {-7, -5};
    v[2].footFront = {6, -6};
    v[2].footBackTurn = -0.4f;
    v[2].footFrontTurn = -0.5f;
    v[2].scarfLift = 0.6f;
    v[2].scarfWave = 1.0f;
    v[2].eyes = PenguinPose::Eyes::Happy;
    v[2].tilt = 0.12f;
    v[3].bob = -2.0f;
    v[3].wingBack = 2.7f;
    v[3].wingFront = 2.6f;
    v[3].footBack = {-9, 1};
    v[3].footFront = {9, 1};
    v[3].footBackTurn = 0.3f;
    v[3].footFrontTurn = -0.3f;
    v[3].beakOpen = true;
    // A lift above 1 takes the tail past horizontal: the hang comes to about 2.85 rad, so it
    // points almost straight up.
    v[3].scarfLift = 1.5f;
    v[3].scarfWave = 2.2f;
    v[3].eyes = PenguinPose::Eyes::Wide;
    return v;
}

// The collapse is told by squash, tilt and the face; `turn` stays 0, so the figure sinks on the
// spot and does not roll over. Negative tilt leans it back, most of all in the second frame.
std::vector<PenguinPose> DeadPoses() {
    std::vector<PenguinPose> v(4);
    v[0].squash = 1.22f;
    v[0].bob = 1.0f;
    v[0].tilt = -0.2f;
    v[0].wingBack = 2.8f;
    v[0].wingFront = 2.5f;
    v[0].eyes = PenguinPose::Eyes::Wide;
    v[0].beakOpen = true;
    v[0].scarfLift = 1.3f;
    v[1].tilt = -0.32f;
    v[1].eyes = PenguinPose::Eyes::Crossed;
    v[1].wingBack = 1.9f;
    v[1].wingFront = 1.6f;
    v[1].beakOpen = true;
    v[1].stars = 2;
    v[1].footFront = {9, -2};
    v[1].footFrontTurn = -0.5f;
    v[1].scarfLift = 0.8f;
    v[2].squash = 1.26f;
    v[2].tilt = -0.12f;
    v[2].eyes = PenguinPose::Eyes::Crossed;
    v[2].wingBack = 1.2f;
    v[2].wingFront = 1.0f;
    v[2].stars = 3;
    // The star phase goes from 0.9 here to 1.9 in the last frame, so the same three stars are seen
    // to circle.
    v[2].starPhase = 0.9f;
    v[2].footFront = {10, -1};
    v[2].footBack = {-9, 0};
    v[2].footFrontTurn = -0.3f;
    v[2].footBackTurn = 0.3f;
    // The flattest pose: the radii become about 26.3 and 15.5, still resting on row 71.
    v[3].squash = 1.42f;
    v[3].tilt = -0.05f;
    v[3].eyes = PenguinPose::Eyes::Crossed;
    v[3].wingBack = 0.9f;
    v[3].wingFront = 0.8f;
    v[3].stars = 3;
    v[3].starPhase = 1.9f;
    v[3].footFront = {11, 0};
    v[3].footBack = {-10, 0};
    v[3].footFrontTurn = -0.2f;
    v[3].footBackTurn = 0.2f;
    v[3].scarfLift = 0.1f;
    return v;
}

// Sheet of 80 px frames: row 0 walk (8), row 1 jump (4), row 2 dead (4).
Image PlayerSheet() {
    constexpr int F = 80;
    // Eight columns are set by the walk; the two rows below fill only their first four cells and
    // leave the rest blank.
    Image sheet(F * 8, F * 3);
    for (int i = 0; i < 8; ++i) Draw(sheet, Penguin(WalkPose(i, 8), F), i * F, 0);
    const auto jump = JumpPoses();
    // The count must not exceed the number of poses in the vector; the same goes for the row of
    // dead poses.
    for (int i = 0; i < 4; ++i) Draw(sheet, Penguin(jump[i], F), i * F, F);
    const auto dead = DeadPoses();
    for (int i = 0; i < 4; ++i) Draw(sheet, Penguin(dead[i], F), i * F, 2 * F);
    return sheet;
}

// The maker's snow lark, 128 px frames. `wing` in radians lifts the wing; `perch` puts the
// feet down; `blink`/`chirp` change the face.
struct LarkPose {
    // LarkSheet fills these fields by position, so reordering them would still compile in part and
    // quietly change the poses.
    float wing = 0.0f;
    float bob = 0.0f;
    float tilt = 0.0f;
    bool feet = true;
    bool blink = false;
    bool chirp = false;
    // Moves the tip of the crest back by this many pixels.
    float crest = 0.0f;
};

constexpr Color LARK_BODY = Hex(0xfff7ea);
constexpr Color LARK_BACK = Hex(0xb89a7a);
constexpr Color LARK_WING = Hex(0x8f6f52);

// Paints from back to front like the penguin, but at a fixed size, so lengths are picture pixels
// and need no scale. The wing comes last and lies over body and scarf.
Image Lark(const LarkPose& pose) {
    constexpr int S = 128;
    Canvas cv(S, S, 3);
    const Box all = cv.All();
    const float L = 2.8f;
    const Vec2 c{64, 70 + pose.bob};
    // Maps an offset from the body centre into the picture. The feet go through it too, so they
    // move and tilt with the body.
    auto R = [&](float x, float y) { return c + Rotate(Vec2{x, y}, pose.tilt); };
    // Tail feathers.
    const std::vector<Vec2> tail{R(-22, -2), R(-46, -14), R(-44, -4), R(-40, 6), R(-20, 12)};
    cv.PaintOutlined(
        all, [&](Vec2 p) { return sd::Polygon(p, tail) - 1.5f; },
        [&](Vec2 p, float) { return Mix(LARK_BACK, LARK_WING, Clamp01((c.x - p.x - 22) / 22.0f)); },
        pal::INK, L);
    if (pose.feet) {
        for (float fx : {-5.0f, 7.0f}) {
            const Vec2 a = R(fx, 22), b = R(fx + 2, 33);
            cv.PaintOutlined(
                all,
                [&](Vec2 p) {
                    // The toe is added after the tilt and therefore stays level.
                    return std::min(sd::Capsule(p, a, b, 1.6f),
                                    sd::Capsule(p, b, b + Vec2{6, 0}, 1.6f));
                },
                [](Vec2, float) { return BEAK_DARK; }, pal::INK, 1.6f);
        }
    }
    // Round body with a creamy front and a warm brown back.
    const Vec2 bc = R(0, 0);
    cv.PaintOutlined(
        all,
        [&](Vec2 p) {
            return sd::Ellipse(Rotate(p - bc, -pose.tilt), Vec2{0, 0}, 30, 26);
        },
        [&](Vec2 p, float d) {
            const Vec2 q = Rotate(p - bc, -pose.tilt);
            // Grows upwards and towards the tail. At the centre it is 0, all cream; at (-15, -15)
            // the input is 20.25, past the upper limit of 16, so the colour is fully brown.
            const float back = Smooth(4, 16, -q.y * 0.9f - q.x * 0.45f);
            Color col = Mix(LARK_BODY, LARK_BACK, back);
            col = Darker(col, Smooth(-3, 0, d) * Clamp01(q.y / 26) * 0.2f);
            return col;
        },
        pal::INK, L);
    // Speckles on the back, like a lark's.
    Rng rng(5);
    // The generator restarts from the same seed for every pose, so the speckles keep their places
    // on the body and do not flicker between frames.
    for (int i = 0; i < 9; ++i) {
        const Vec2 s = R(rng.Uniform(-24, 2), rng.Uniform(-20, -4));
        cv.Fill(
            Around(s, 3), [&](Vec2 p) { return sd::Ellipse(p, s, 2.0f, 1.3f); },
            WithAlpha(LARK_WING, 0.7f));
    }
    // Crest.
    const std::vector<Vec2> crest{R(4, -24), R(-4 - pose.crest, -38), R(2, -34), R(10, -25)};
    cv.PaintOutlined(
        all, [&](Vec2 p) { return sd::Polygon(p, crest) - 1.0f; },
        [](Vec2, float) { return LARK_BACK; }, pal::INK, L);
    // Little red scarf.
    cv.PaintOutlined(
        all,
        [&](Vec2 p) {
            return std::min(sd::Capsule(p, R(-10, 4), R(20, 6), 4.5f),
                            sd::Taper(p, R(-8, 6), R(-22, 20), 4.0f, 3.0f));
        },
        [&](Vec2 p, float) {
            // Measured in picture coordinates, so the diagonal stripes do not turn with the tilt.
            const bool stripe = std::fmod(p.x + p.y + 200, 9.0f) > 6.5f;
            return stripe ? pal::SNOW : pal::SCARF;
        },
        pal::INK, L);
    // Face.
    const Vec2 eye = R(13, -9);
    if (pose.blink) {
        cv.Fill(
            all,
            [&](Vec2 p) {
                // Keeps the part of the ring below the cut, a downward curve like a lowered lid.
                return std::max(sd::Ring(p, eye + Vec2{0, -1.5f}, 3.6f, 1.2f),
                                -(p.y - eye.y + 1.0f));
            },
            pal::INK);
    } else {
        cv.Fill(
            all, [&](Vec2 p) { return sd::Ellipse(p, eye, 3.6f, 4.4f); }, pal::INK);
        cv.Fill(
            all,
            [&](Vec2 p) {
                return sd::Circle(p, eye + Vec2{-1.2f, -1.6f}, 1.4f);
            },
            pal::SNOW);
    }
    cv.Fill(
        all, [&](Vec2 p) { return sd::Ellipse(p, R(14, -1), 4.0f, 2.2f); }, CHEEK);
    // A chirp drops the lower tip by 4 px and raises the upper one by 2.
    const float open = pose.chirp ? 4.0f : 0.0f;
    const std::vector<Vec2> upper{R(24, -12), R(38, -6 - open * 0.5f), R(24, -4)};
    const std::vector<Vec2> lower{R(24, -4), R(35, -3 + open), R(24, 0)};
    cv.PaintOutlined(
        all, [&](Vec2 p) { return sd::Polygon(p, lower) - 0.8f; },
        [](Vec2, float) { return BEAK_DARK; }, pal::INK, 2.0f);
    cv.PaintOutlined(
        all, [&](Vec2 p) { return sd::Polygon(p, upper) - 0.8f; }, [](Vec2, float) { return BEAK; },
        pal::INK, 2.0f);
    // Wing, lifted around the shoulder.
    const Vec2 sh = R(-6, -6);
    auto wing = [&](Vec2 p) {
        // Undoes the tilt and the wing's own angle around the shoulder, so the two ellipses below
        // describe the wing at rest, behind and below that point.
        const Vec2 q = Rotate(p - sh, -(pose.tilt + pose.wing));
        // The smooth union blends the broad wing into its narrow tip without a crease.
        return sd::SmoothUnion(sd::Ellipse(q, Vec2{-8, 6}, 16, 10),
                               sd::Ellipse(q, Vec2{-20, 10}, 9, 5), 4.0f);
    };
    cv.PaintOutlined(
        all, wing,
        [&](Vec2 p, float /*d*/) {
            const Vec2 q = Rotate(p - sh, -(pose.tilt + pose.wing));
            Color col = Mix(LARK_BACK, LARK_WING, Clamp01(-q.x / 26.0f));
            // Feather edges.
            if (std::fmod(-q.x + 100.0f, 7.0f) < 1.4f && q.x < -6) col = Darker(col, 0.25f);
            return col;
        },
        pal::INK, L);
    return cv.Result();
}

// Frames: 0-1 flying (wing up/down), 2 landing, 3 sitting, 4 blinking, 5 chirping.
Image LarkSheet() {
    std::vector<LarkPose> poses(6);
    // The flying frames differ in wing angle, height and tilt; both hide the feet and push the
    // crest back by 2.
    poses[0] = {1.1f, -6, -0.15f, false, false, false, 2};
    poses[1] = {-0.7f, -2, -0.1f, false, false, false, 2};
    poses[2] = {1.5f, -2, -0.25f, true, false, false, 4};
    poses[3] = {0.0f, 0, 0.0f, true, false, false, 0};
    poses[4] = {0.0f, 0, 0.0f, true, true, false, 0};
    poses[5] = {0.35f, -3, -0.12f, true, false, true, 3};
    Image sheet(128 * 6, 128);
    for (int i = 0; i < 6; ++i) Draw(sheet, Lark(poses[i]), i * 128, 0);
    return sheet;
}

// "Snowlark Games" in two colours for the white logo screen.
Image LogoName() {
    Font big(FONT_BOLD, 128);
    Font small(FONT_BOLD, 84);
    // Without the font the result is an empty picture, which the caller has to expect.
    if (!big.Valid() || !small.Valid()) return {};
    Image a = big.Render("Snowlark");
    Image b = small.Render("Games");
    if (a.Empty() || b.Empty()) return {};
    const int gap = 30;
    Image text(a.Width() + gap + b.Width(), a.Height());
    Image ta = Tinted(a, Hex(0x1b2f5e));
    Recolor(ta, [&](Vec2 p) { return Mix(Hex(0x2a4a8a), Hex(0x142650), p.y / a.Height()); });
    Draw(text, ta, 0, 0);
    Image tb = Tinted(b, Hex(0x23a3bd));
    // The smaller word is lowered by the difference in height, so the bottom edges of the two
    // pictures line up.
    Draw(text, tb, a.Width() + gap, a.Height() - b.Height());
    // The text is drawn at twice its final size and halved, then centred on a canvas of fixed
    // size, so the picture's dimensions do not depend on the font.
    Image shrunk = Resized(text, text.Width() / 2, text.Height() / 2);
    Image out(520, 96);
    Draw(out, shrunk, (out.Width() - shrunk.Width()) / 2, (out.Height() - shrunk.Height()) / 2);
    return out;
}

// Loading indicator: 8 frames, a ring of snow dots with a bright head going round.
Image Spinner() {
    constexpr int S = 64, FRAMES = 8;
    Image sheet(S * FRAMES, S);
    const Vec2 c{S / 2.0f, S / 2.0f};
    for (int f = 0; f < FRAMES; ++f) {
        Canvas cv(S, S, 4);
        for (int i = 0; i < 8; ++i) {
            // In C++ the remainder of a negative number is negative, hence the added 8 and the
            // second remainder. Frame 0 and dot 3 give -3, then 5, so that dot has brightness
            // 0.375 and a radius of about 4.2.
            const int age = ((f - i) % 8 + 8) % 8;  // 0: the head
            const float k = 1.0f - age / 8.0f;
            // Dot 0 is at the top and the others follow clockwise, so the head moves one place
            // clockwise per frame. The largest dot with its rim reaches 28.6 px from the centre,
            // inside the 32 available.
            const Vec2 at = c + Rotate(Vec2{0, -21}, 2 * PI * i / 8);
            const float r = 3.0f + 3.2f * k;
            // A larger translucent disc under the dot forms its rim, and it fades with the dot's
            // age.
            cv.Fill(
                Around(at, r + 2), [&](Vec2 p) { return sd::Circle(p, at, r + 1.4f); },
                WithAlpha(pal::INK, 0.35f + 0.4f * k));
            cv.Fill(
                Around(at, r + 1), [&](Vec2 p) { return sd::Circle(p, at, r); },
                Mix(pal::ICE, pal::SNOW, k));
        }
        Draw(sheet, cv.Result(), f * S, 0);
    }
    return sheet;
}

}  // namespace

// Only the functions are listed here; a picture is drawn when its entry is called. They keep no
// state between calls, which making pictures in parallel relies on.
std::vector<Picture> CharacterPictures() {
    return {
        {"player", PlayerSheet},
        {"logo_lark", LarkSheet},
        {"logo_name", LogoName},
        {"loading", Spinner},
    };
}

}  // namespace assetgen
