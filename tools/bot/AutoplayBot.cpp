#include "tools/bot/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gameplay/Block.h"
#include "gameplay/BlockLine.h"
#include "gameplay/BlockLineMaker.h"
#include "gameplay/Config.h"
#include "gameplay/PlayScene.h"
#include "gameplay/Player.h"
#include "gameplay/PlayerSpine.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/host/HostOverlays.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiHitTest.h"

using Box = AutoplayBot::Box;
using Kind = AutoplayBot::Box::Kind;

namespace {

// Box2D's contact skin: shapes touch once they are this close.
constexpr float SKIN = 0.02f;
// Where a resting body's soles sit above the surface.
constexpr float REST_GAP = 0.015f;
// A landing needs this much of the body over solid ground, or the contact may come in sideways.
constexpr float MIN_SUPPORT = 0.08f;
// How far the planner looks ahead: a screen and a half of walking.
constexpr int PLAN_FRAMES = 170;
// A flight that has not landed after this long has gone wrong.
constexpr int FLIGHT_FRAMES = 90;
// Falling this far below the start means the walk or the jump is lost.
constexpr float LOST_DROP = 1.2f;
// A landing on a line at least this much above the start is a climb.
constexpr float CLIMB_RISE = 1.0f;
// Taps closer together than this are one touch to the game.
constexpr int64_t MIN_TAP_GAP = 3;
// A press takes this long to show its effect (a screen change): no second press before.
constexpr int64_t PRESS_GAP = 20;

bool OverlapsX(float x, float hw, const Box& b, float margin) {
    return x + hw > b.x0 - margin && x - hw < b.x1 + margin;
}

struct Flight {
    AutoplayBot::Body body;
    std::vector<Box> boxes;
    std::vector<int> crushed;
    bool tapped = false;
    bool failed = false;
    bool landedClimb = false;
    int landedLine = -1;
    float startFeet = 0.0f;
};

// A run of neighbouring boxes of one line at about one height (its blocks and ledges, or its
// camera area above them, as Observe lists them) and the heights they span. A frame of flight
// reaches few bands: the others are passed over whole. A flight changes the boxes' kinds,
// never where they are, so one set of bands serves every flight over the same field.
struct Band {
    size_t begin = 0, end = 0;
    float y0 = 0.0f, y1 = 0.0f;
};

// Further than any test of a frame reaches beyond the body's span over the frame (0.09 at
// most, where a landing or a bump has moved it), with room for rounding: a band this far away
// holds no box that test could pass.
constexpr float BAND_REACH = 0.15f;

std::vector<Band> Bands(const std::vector<Box>& boxes) {
    std::vector<Band> bands;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        const float lo = std::min(b.y0, b.y1), hi = std::max(b.y0, b.y1);
        if (!bands.empty()) {
            Band& band = bands.back();
            if (boxes[band.begin].line == b.line && lo <= band.y1 && hi >= band.y0) {
                band.end = i + 1;
                band.y0 = std::min(band.y0, lo);
                band.y1 = std::max(band.y1, hi);
                continue;
            }
        }
        bands.push_back({i, i + 1, lo, hi});
    }
    return bands;
}

// The planner's scratch: the field's bands, one flight whose buffers every simulation
// reuses, and the boxes near the body in the current frame.
struct Sim {
    const AutoplayBot::World& w;
    std::vector<Band> bands;
    Flight f;
    std::vector<size_t> near;

    explicit Sim(const AutoplayBot::World& world) : w(world), bands(Bands(world.boxes)) {}

    void Begin(const std::vector<Box>& boxes, AutoplayBot::Body start, float startFeet) {
        f.body = start;
        f.boxes.assign(boxes.begin(), boxes.end());
        f.crushed.clear();
        f.tapped = f.failed = f.landedClimb = false;
        f.landedLine = -1;
        f.startFeet = startFeet;
    }

    // The boxes, in their order, of every band that reaches heights lo to hi: those of the
    // other bands could pass none of a frame's tests.
    void FindNear(float lo, float hi) {
        near.clear();
        for (const Band& band : bands) {
            if (band.y1 < lo || band.y0 > hi) continue;
            for (size_t i = band.begin; i < band.end; ++i) near.push_back(i);
        }
    }
};

// One frame as the engine runs it: the physics step (gravity, then the move against the solid
// boxes), trigger crushes, then the walk and the tap of the frame's update.
void StepFrame(Sim& sim, bool tapNow) {
    const AutoplayBot::World& w = sim.w;
    const std::vector<AutoplayBot::LineInfo>& lines = w.lines;
    Flight& f = sim.f;
    AutoplayBot::Body& b = f.body;
    const float h = w.step;
    b.vy += w.gravity * h;
    const float dy = b.vy * h;
    float ny = b.y + dy;
    const float feet = b.y + w.bottom;
    const float head = b.y + w.top;
    sim.FindNear(std::min(b.y, ny) + std::min(w.bottom, w.top) - BAND_REACH,
                 std::max(b.y, ny) + std::max(w.bottom, w.top) + BAND_REACH);
    bool landed = false;
    int landedLine = -1;
    float landSupport = 0.0f;
    if (dy < 0.0f) {
        float bestTop = -1e9f;
        for (size_t i : sim.near) {
            const Box& box = f.boxes[i];
            if (box.kind != Kind::Solid) continue;
            if (!OverlapsX(b.x, w.halfWidth, box, 0.0f)) continue;
            if (feet < box.y1 - 0.05f || ny + w.bottom >= box.y1 + REST_GAP) continue;
            if (box.y1 > bestTop) {
                bestTop = box.y1;
                landedLine = box.line;
                landSupport =
                    std::min(b.x + w.halfWidth, box.x1) - std::max(b.x - w.halfWidth, box.x0);
            }
        }
        if (bestTop > -1e8f) {
            ny = bestTop + REST_GAP - w.bottom;
            b.vy = 0.0f;
            landed = true;
        }
    } else if (dy > 0.0f) {
        const Box* hit = nullptr;
        for (size_t i : sim.near) {
            const Box& box = f.boxes[i];
            if (box.kind != Kind::Solid && box.kind != Kind::CameraArea) continue;
            if (!OverlapsX(b.x, w.halfWidth, box, SKIN)) continue;
            if (head > box.y0 + 0.05f || ny + w.top <= box.y0 - SKIN) continue;
            if (!hit || box.y0 < hit->y0) hit = &box;
        }
        if (hit) {
            if (hit->kind == Kind::CameraArea) {
                ny = hit->y0 - SKIN - w.top;
                b.vy = 0.0f;
                const int line = hit->line;
                // The bump switches the area off and turns an all-ice line solid where it is
                // still whole.
                for (Box& box : f.boxes) {
                    if (box.line != line) continue;
                    if (box.kind == Kind::CameraArea)
                        box.kind = Kind::Gone;
                    else if (box.kind == Kind::Ice && line >= 0 &&
                             lines[static_cast<size_t>(line)].iceMode)
                        box.kind = Kind::Solid;
                }
            } else if (f.tapped) {
                f.failed = true;  // the underside of a solid part
                return;
            } else {
                ny = b.y;
                b.vy = 0.0f;
            }
        }
    }
    b.y = ny;

    // Ice the body overlaps is crushed and lets it through.
    for (size_t i : sim.near) {
        Box& box = f.boxes[i];
        if (box.kind != Kind::Ice) continue;
        if (OverlapsX(b.x, w.halfWidth, box, SKIN) && b.y + w.top > box.y0 - SKIN &&
            b.y + w.bottom < box.y1 + SKIN) {
            box.kind = Kind::Gone;
            f.crushed.push_back(static_cast<int>(i));
        }
    }

    if (landed && f.tapped) {
        // The floor (line -1) is never a climb.
        const bool climbed = landedLine >= 0 && (ny + w.bottom) > f.startFeet + CLIMB_RISE;
        if (climbed && landSupport >= MIN_SUPPORT) {
            f.landedClimb = true;
            f.landedLine = landedLine;
        } else {
            f.failed = true;  // back down on the own line or below it, or on a corner
        }
        return;
    }

    // The update: walk on, wrap to the other body, tap.
    b.x += Config::PLAYER_BASIC_SPEED * h;
    // The other body takes over as soon as it walks into the view.
    if (b.x - w.spacing > 0.0f) b.x -= w.spacing;
    for (size_t i : sim.near) {
        const Box& box = f.boxes[i];
        if (box.kind != Kind::Solid) continue;
        const float penX =
            std::min(b.x + w.halfWidth, box.x1) - std::max(b.x - w.halfWidth, box.x0);
        const float penY = std::min(b.y + w.top, box.y1) - std::max(b.y + w.bottom, box.y0);
        if (penX > 0.0f && penY > 0.03f) {
            f.failed = true;  // walked into a side
            return;
        }
    }
    if (tapNow && !f.tapped) {
        f.tapped = true;
        b.vy = Config::PLAYER_JUMP_ACCEL;
    }
    if (b.y + w.bottom < f.startFeet - LOST_DROP) f.failed = true;
}

// A tap frame whose walk brings the body's front just short of the next block, nearer than
// the contact skin but further than the soles rest above it, lets the physics meet that block
// first from the side as the jump begins: the contact counts as running into it. `feet` is the
// standing body's measured sole height, `x` its place after the tap frame's walk.
bool TouchesEdgeSideways(const AutoplayBot::World& w, float x, float feet) {
    const float front = x + w.halfWidth;
    for (const fc::Vec2& e : w.blockEdges) {
        const float gap = feet - e.y;
        if (std::abs(gap) > 0.3f) continue;
        const float side = e.x - front;
        if (side > gap && side < SKIN) return true;
    }
    return false;
}

// The flight over `boxes` (the field's, or the field as an earlier flight left it) from
// `start` with a tap in its first frame, until it lands on a higher line or fails.
AutoplayBot::Outcome Fly(Sim& sim, const std::vector<Box>& boxes, AutoplayBot::Body start,
                         float startFeet, int maxFrames) {
    sim.Begin(boxes, start, startFeet);
    Flight& f = sim.f;
    AutoplayBot::Outcome out;
    for (int i = 0; i < maxFrames; ++i) {
        StepFrame(sim, i == 0);
        if (f.failed) return out;
        if (f.landedClimb) {
            out.success = true;
            out.frames = i + 1;
            out.landing = f.body;
            out.landedLine = f.landedLine;
            out.crushed = f.crushed;
            out.boxesAfter = f.boxes;
            return out;
        }
    }
    return out;
}

// Only whether the flight climbs (BestMargin asks nothing more).
bool Climbs(Sim& sim, const std::vector<Box>& boxes, AutoplayBot::Body start, float startFeet,
            int maxFrames) {
    sim.Begin(boxes, start, startFeet);
    for (int i = 0; i < maxFrames; ++i) {
        StepFrame(sim, i == 0);
        if (sim.f.failed) return false;
        if (sim.f.landedClimb) return true;
    }
    return false;
}

// The walk over `boxes` without tapping: the state before each frame, until the walk is lost.
std::vector<AutoplayBot::Body> Walk(Sim& sim, const std::vector<Box>& boxes,
                                    AutoplayBot::Body start, float startFeet, int frames) {
    std::vector<AutoplayBot::Body> states;
    states.reserve(static_cast<size_t>(std::max(frames, 0)));
    sim.Begin(boxes, start, startFeet);
    for (int i = 0; i < frames; ++i) {
        states.push_back(sim.f.body);
        StepFrame(sim, false);
        if (sim.f.failed) break;
    }
    return states;
}

// Margins (in frames) of each successful tap frame: its distance to the nearest failing one.
std::vector<int> Margins(const std::vector<bool>& ok) {
    std::vector<int> m(ok.size(), 0);
    int run = 0;
    for (size_t i = 0; i < ok.size(); ++i) m[i] = ok[i] ? ++run : (run = 0);
    run = 0;
    for (size_t i = ok.size(); i-- > 0;) {
        run = ok[i] ? run + 1 : 0;
        m[i] = std::min(m[i], run);
    }
    return m;
}

// The best margin (in frames) of any tap window from `body` over `boxes` (the field as a
// flight left it), at most `cap`: a run of L climbing frames gives ceil(L / 2). Below `floor`
// the answer does not matter to the caller: when no window reaches it, the result is 0.
int BestMargin(Sim& sim, const std::vector<Box>& boxes, const AutoplayBot::Body& body, int cap,
               int floor) {
    const float feet = body.y + sim.w.bottom;
    const std::vector<AutoplayBot::Body> walk = Walk(sim, boxes, body, feet, PLAN_FRAMES);
    // Each tap frame's flight, flown once when first asked: 0 not flown, 1 climbs, 2 fails.
    std::vector<uint8_t> flown(walk.size(), 0);
    auto climbs = [&](size_t t) {
        if (flown[t] == 0) flown[t] = Climbs(sim, boxes, walk[t], feet, FLIGHT_FRAMES) ? 1 : 2;
        return flown[t] == 1;
    };
    // A margin of m needs a run of 2 m - 1 climbing frames, and any such run holds one of every
    // (2 m - 1)-th frame: looking there first, and around those that climb, tells whether
    // there is one without flying every frame.
    auto hasRun = [&](int m) {
        const auto need = static_cast<size_t>(2 * m - 1);
        for (size_t t = 0; t < walk.size(); t += need) {
            if (!climbs(t)) continue;
            size_t run = 1;
            for (size_t i = t; i-- > 0 && run < need && climbs(i);) ++run;
            for (size_t i = t + 1; i < walk.size() && run < need && climbs(i); ++i) ++run;
            if (run >= need) return true;
        }
        return false;
    };
    if (cap < 1) return walk.empty() ? 0 : cap;
    if (floor > 1 && !hasRun(floor)) return 0;
    // The best margin is the largest m with such a run: tried from the top, each try reusing
    // the flights of the ones before.
    for (int m = cap; m >= std::max(floor, 1); --m)
        if (hasRun(m)) return m;
    return 0;
}

}  // namespace

AutoplayBot::Outcome AutoplayBot::Simulate(const World& world, Body body, int waitFrames,
                                           int maxFrames) {
    const float feet = body.y + world.bottom;
    Sim sim(world);
    const std::vector<Body> walk = Walk(sim, world.boxes, body, feet, waitFrames + 1);
    if (static_cast<int>(walk.size()) <= waitFrames) return {};
    return Fly(sim, world.boxes, walk[static_cast<size_t>(waitFrames)], feet, maxFrames);
}

std::optional<int> AutoplayBot::Plan(const World& world, const Body& body, int minWait) {
    const float feet = body.y + world.bottom;
    Sim sim(world);
    const std::vector<Body> walk = Walk(sim, world.boxes, body, feet, PLAN_FRAMES);
    std::vector<Outcome> outcomes(walk.size());
    std::vector<bool> ok(walk.size(), false);
    for (size_t t = 0; t < walk.size(); ++t) {
        outcomes[t] = Fly(sim, world.boxes, walk[t], feet, FLIGHT_FRAMES);
        ok[t] = outcomes[t].success;
    }
    const std::vector<int> margin = Margins(ok);
    // Candidates best first by their own margin (earlier taps first among equals); a
    // candidate scores the smaller of its margin and the next line's best one, so the look one
    // line further can stop as soon as no later candidate could score higher.
    std::vector<int> order;
    for (size_t t = static_cast<size_t>(std::max(minWait, 0)); t < walk.size(); ++t)
        if (ok[t]) order.push_back(static_cast<int>(t));
    std::stable_sort(order.begin(), order.end(), [&margin](int a, int b) {
        return margin[static_cast<size_t>(a)] > margin[static_cast<size_t>(b)];
    });
    std::optional<int> best;
    int bestScore = -1000000;
    for (int t : order) {
        const auto i = static_cast<size_t>(t);
        if (margin[i] * 1000 - t <= bestScore) break;
        // The window's width is the flight's; such a frame inside it is only passed over.
        if (i + 1 < walk.size() && TouchesEdgeSideways(world, walk[i + 1].x, feet)) continue;
        // A landing from which the next line cannot be reached is a trap, however safe the tap.
        // Only a next margin of at least `floor` could beat the best score so far.
        const int floor = bestScore + t >= 1000 ? (bestScore + t) / 1000 + 1 : 0;
        const int nextMargin =
            BestMargin(sim, outcomes[i].boxesAfter, outcomes[i].landing, margin[i], floor);
        const int score = nextMargin > 0 ? std::min(margin[i], nextMargin) * 1000 - t
                                         : -100000 + margin[i] * 1000 - t;
        if (score > bestScore) {
            bestScore = score;
            best = t;
        }
    }
    return best;
}

AutoplayBot AutoplayBot::Human(uint64_t seed, const Errors& errors) {
    AutoplayBot bot;
    bot.m_human = errors;
    bot.m_rng = seed ^ 0x6A09E667F3BCC909ULL;  // its own stream, apart from the game's
    return bot;
}

uint64_t AutoplayBot::NextBits() {
    // SplitMix64: the same draws on every standard library.
    uint64_t z = (m_rng += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

float AutoplayBot::Uniform() {
    return static_cast<float>(NextBits() >> 40) / static_cast<float>(1ULL << 24);
}

int AutoplayBot::Misjudge(int wait) {
    const Errors& e = *m_human;
    float off = 0.0f;
    if (Uniform() < e.mistakeChance) {
        const float size = static_cast<float>(e.mistakeMin) +
                           Uniform() * static_cast<float>(e.mistakeMax - e.mistakeMin + 1);
        off = Uniform() < 0.5f ? -size : size;
    } else {
        // Four uniforms summed: near enough a normal spread, with no tails past 3.5 sd.
        const float sum = Uniform() + Uniform() + Uniform() + Uniform() - 2.0f;
        off = sum * std::sqrt(3.0f) * e.spread;
    }
    return std::max(0, static_cast<int>(std::lround(static_cast<float>(wait) + off)));
}

std::optional<AutoplayBot::World> AutoplayBot::Observe(fc::Engine& engine, PlayScene& scene,
                                                       Body& body) {
    Player* player = scene.m_player;
    if (!player || !scene.m_blockLineMaker) return std::nullopt;
    PlayerSpine* view = player->ScreenSpine();
    if (!view || !view->Body() || !view->Box()) return std::nullopt;
    const PlayerSpine* other = nullptr;
    for (PlayerSpine* s : player->Spines())
        if (s && s != view) other = s;

    World w;
    w.gravity = engine.Physics().Gravity().y;
    const fc::Vec2 size = view->Box()->Size();
    const fc::Vec2 offset = view->Box()->Offset();
    w.halfWidth = size.x * 0.5f;
    w.bottom = offset.y - size.y * 0.5f;
    w.top = offset.y + size.y * 0.5f;
    w.screenWidth = view->RectX() > 0.0f ? view->RectX() : Config::SCREEN_RECT_X;
    w.spacing = w.screenWidth;
    if (other) {
        const float d = view->Object().LocalPosition().x - other->Object().LocalPosition().x;
        if (d > 0.0f) w.spacing = d;
    }
    const float playerX = player->Object().Position().x;
    body.x = view->Object().LocalPosition().x;
    body.y = view->Object().Position().y;
    body.vy = view->Body()->Velocity().y;
    const float feet = body.y + w.bottom;

    // The floor is in view as long as it matters.
    for (size_t i = 0; i < engine.ActiveScene().RootCount(); ++i) {
        fc::GameObject* root = engine.ActiveScene().Root(i);
        if (!root->CompareTag("GROUND") || !root->ActiveInHierarchy()) continue;
        if (auto* c = root->GetComponent<fc::BoxCollider>(); c && c->IsActiveAndEnabled()) {
            const fc::Vec3 p = root->Position();
            const fc::Vec2 o = c->Offset(), s = c->Size();
            const float top = p.y + o.y + s.y * 0.5f;
            if (top < feet - 2.6f || top > feet + 4.7f) continue;
            w.boxes.push_back({p.x + o.x - s.x * 0.5f - playerX, p.x + o.x + s.x * 0.5f - playerX,
                               top - s.y, top, Kind::Solid, -1});
        }
    }

    for (BlockLine* line : scene.m_blockLineMaker->BlockLines()) {
        if (!line || line->Blocks().empty()) continue;
        const auto lineIdx = static_cast<int>(w.lines.size());
        LineInfo info;
        info.iceMode = line->IsSetIcePommetMode();
        info.lineIndex = line->LineIndex();
        bool any = false;
        Box run;
        bool inRun = false;
        for (Block* block : line->Blocks()) {
            fc::BoxCollider* c = block->Box();
            if (!c) continue;
            const fc::Vec3 p = block->Object().Position();
            const fc::Vec2 o = c->Offset(), s = c->Size();
            Box b{p.x + o.x - s.x * 0.5f - playerX,
                  p.x + o.x + s.x * 0.5f - playerX,
                  p.y + o.y - s.y * 0.5f,
                  p.y + o.y + s.y * 0.5f,
                  Kind::Solid,
                  lineIdx};
            info.top = b.y1;
            any = true;
            const bool live = c->IsActiveAndEnabled();
            const bool solid = live && !c->IsTrigger();
            if (solid) w.blockEdges.push_back({b.x0, b.y1});
            if (solid && inRun && std::abs(b.x0 - run.x1) < 1e-3f) {
                run.x1 = b.x1;  // neighbouring solid blocks act as one surface
                continue;
            }
            if (inRun) w.boxes.push_back(run), inRun = false;
            if (solid) {
                run = b;
                inRun = true;
            } else if (live && info.iceMode) {
                b.kind = Kind::Ice;
                w.boxes.push_back(b);
            }
        }
        if (inRun) w.boxes.push_back(run);
        // The line's other solid parts that reach into the view (the ground beyond its right
        // end, on a screen wider than the line) carry the body like its solid blocks do.
        fc::GameObject& lineObj = line->Object();
        for (size_t i = 0; i < lineObj.ChildCount(); ++i) {
            fc::GameObject* part = lineObj.Child(i);
            if (part->CompareTag("BLOCK") || part->GetComponent<Block>()) continue;
            fc::BoxCollider* c = part->GetComponent<fc::BoxCollider>();
            if (!c || c == line->CameraMoveBox() || c->IsTrigger() || !c->IsActiveAndEnabled())
                continue;
            const fc::Vec3 p = part->Position();
            const fc::Vec2 o = c->Offset(), s = c->Size();
            const Box b{p.x + o.x - s.x * 0.5f - playerX,
                        p.x + o.x + s.x * 0.5f - playerX,
                        p.y + o.y - s.y * 0.5f,
                        p.y + o.y + s.y * 0.5f,
                        Kind::Solid,
                        lineIdx};
            if (b.x1 > 0.0f && b.x0 < w.screenWidth) w.boxes.push_back(b);
        }
        if (!any || info.top < feet - 2.6f || info.top > feet + 4.7f) {
            // Out of reach: drop what was added for this line.
            w.boxes.erase(std::remove_if(w.boxes.begin(), w.boxes.end(),
                                         [lineIdx](const Box& b) { return b.line == lineIdx; }),
                          w.boxes.end());
            w.lines.push_back(info);
            continue;
        }
        if (fc::BoxCollider* cam = line->CameraMoveBox(); cam && cam->IsActiveAndEnabled()) {
            const fc::Vec3 p = cam->Object().Position();
            const fc::Vec2 o = cam->Offset(), s = cam->Size();
            w.boxes.push_back({p.x + o.x - s.x * 0.5f - playerX, p.x + o.x + s.x * 0.5f - playerX,
                               p.y + o.y - s.y * 0.5f, p.y + o.y + s.y * 0.5f, Kind::CameraArea,
                               lineIdx});
        }
        w.lines.push_back(info);
    }
    return w;
}

void AutoplayBot::Tap(fc::Engine& engine) {
    // A finger on the lower middle of the play field, clear of the buttons.
    const float w = static_cast<float>(fc::Canvas::TargetWidth());
    const float h = static_cast<float>(fc::Canvas::TargetHeight());
    fc::Vec2 at = fc::Input::SPACE_TAP_POSITION;
    for (fc::Vec2 p : {fc::Vec2{w * 0.5f, h * 0.7f}, fc::Vec2{w * 0.5f, h * 0.5f},
                       fc::Vec2{w * 0.25f, h * 0.85f}}) {
        if (w > 0.0f && h > 0.0f && !fc::UiHitTest::IsTouchOverControl(engine, p)) {
            at = p;
            break;
        }
    }
    Press(at);
}

void AutoplayBot::Update(fc::Engine& engine) {
    ++m_frame;
    PlayScene* scene = engine.FindObjectOfType<PlayScene>();
    if (!scene) return;
    switch (scene->PlayState()) {
        case CustomEnum::PlayState::HOME:
            UpdateHome(engine, *scene);
            break;
        case CustomEnum::PlayState::PLAY:
            UpdatePlay(engine, *scene);
            break;
        case CustomEnum::PlayState::GAMEOVER:
            UpdateGameOver(engine);
            break;
        default:
            m_homeFrames = 0;
            m_plannedTap.reset();
            break;
    }
    if (scene->PlayState() != CustomEnum::PlayState::GAMEOVER) m_resultFrames = 0;
}

void AutoplayBot::Press(fc::Vec2 at) {
    fc::Input::Get().InjectTap(at);
    ++m_taps;
    m_lastTap = m_frame;
}

bool AutoplayBot::CloseOverlay() {
    if (!fc::HostOverlays::Any()) {
        m_overlayFrames = 0;
        return false;
    }
    // It covers the game: close it once it has been seen, or let it close on its own.
    if (++m_overlayFrames >= OVERLAY_WAIT_FRAMES && m_frame - m_lastTap >= PRESS_GAP) {
        // Its CLOSE, else the answer the back key gives (a network alert's OK, a question's no).
        std::optional<fc::Vec2> at = fc::UiEventSystem::OverlayControlCenter("CLOSE");
        if (!at) {
            const std::vector<fc::HostOverlay> stack = fc::HostOverlays::Snapshot();
            const int cancel = stack.back().CancelIndex();
            if (cancel >= 0)
                at = fc::UiEventSystem::OverlayControlCenter(
                    stack.back().ControlName(static_cast<size_t>(cancel)));
        }
        if (at) Press(*at);
    }
    return true;
}

void AutoplayBot::UpdateGameOver(fc::Engine& engine) {
    m_homeFrames = 0;
    m_plannedTap.reset();
    m_standingFrames = 0;
    if (CloseOverlay()) {
        m_resultFrames = 0;
        return;
    }
    // The result is up once its RESTART takes a touch (the pause popup's one is hidden).
    bool covered = false;
    const std::optional<fc::Vec2> at = Reach(engine, "RESTART", covered);
    if (!at) {
        m_resultFrames = 0;
        return;
    }
    // A player reads the result first; the scene change takes a while to begin.
    if (++m_resultFrames < RESULT_WAIT_FRAMES || m_frame - m_lastTap < RESULT_WAIT_FRAMES) return;
    Press(*at);
}

std::optional<fc::Vec2> AutoplayBot::Reach(fc::Engine& engine, const std::string& name,
                                           bool& covered) {
    covered = false;
    fc::Button* button = fc::UiHitTest::FindButtonByName(engine, name);
    if (!button) return std::nullopt;
    const std::optional<fc::Vec2> at = fc::UiHitTest::ScreenCenter(button->Object());
    if (!at || fc::UiHitTest::ButtonAt(engine, *at) == button) return at;
    covered = true;
    // Something covers it (a popup: the banner, the more-games list, the tip): close that
    // first, as a player would.
    if (m_frame - m_lastTap >= PRESS_GAP) {
        if (fc::Button* close = fc::UiHitTest::FindButtonByName(engine, "CLOSE"))
            if (const auto c = fc::UiHitTest::ScreenCenter(close->Object())) Press(*c);
    }
    return std::nullopt;
}

void AutoplayBot::UpdateHome(fc::Engine& engine, PlayScene& scene) {
    ++m_homeFrames;
    if (CloseOverlay()) return;
    if (m_homeFrames < HOME_WAIT_FRAMES) return;
    if (m_frame - m_lastTap < PRESS_GAP) return;  // let a press take effect
    bool covered = false;
    if (const std::optional<fc::Vec2> at = Reach(engine, "START", covered)) {
        Press(*at);
        return;
    }
    if (covered) return;
    // No home screen to press: start as its START button would.
    if (m_homeFrames >= HOME_FALLBACK_FRAMES) scene.SetPlayState(CustomEnum::PlayState::READY);
}

void AutoplayBot::UpdatePlay(fc::Engine& engine, PlayScene& scene) {
    m_homeFrames = 0;
    Player* player = scene.m_player;
    if (!player) return;
    PlayerSpine* view = player->ScreenSpine();
    if (m_plannedTap) {
        if (m_frame >= *m_plannedTap) {
            m_plannedTap.reset();
            // Nobody in view (a hand-over held up): the plan no longer holds.
            if (view && m_frame - m_lastTap >= MIN_TAP_GAP) Tap(engine);
            m_standingFrames = 0;
        }
        return;
    }
    // Standing means resting on something for two frames: a flight's apex or the bump at a
    // camera area stop the body for one frame only.
    const bool resting = view && view->Body() && std::abs(view->Body()->Velocity().y) < 1e-3f;
    // The top of a flight (its apex, or the bump that moves the view up) shows the person the
    // field they land on.
    if (m_sightFrame <= m_lastTap && view && view->Body() && view->Body()->Velocity().y < 1e-3f)
        m_sightFrame = m_frame;
    m_standingFrames = resting ? m_standingFrames + 1 : 0;
    if (m_standingFrames < 2) return;
    if (m_planFailures > 0 && (m_frame % 8) != 0) return;  // no way found: look again now and then

    Body body;
    const std::optional<World> world = Observe(engine, scene, body);
    if (!world || std::abs(world->spacing - world->screenWidth) > 0.1f) return;
    std::optional<int> wait;
    if (m_human) {
        // The reaction counts from the top of the flight, where the field ahead came in sight.
        // Skewed as people's are: mostly quick, now and then slow.
        const float u = Uniform() * Uniform();
        const int reaction = m_human->reactionMin +
                             static_cast<int>(u * static_cast<float>(m_human->reactionMax -
                                                                     m_human->reactionMin + 1));
        wait = Plan(*world, body, reaction - static_cast<int>(m_frame - m_sightFrame));
        if (wait) wait = Misjudge(*wait);
    } else {
        wait = Plan(*world, body);
    }
    if (!wait) {
        ++m_planFailures;
        return;
    }
    m_planFailures = 0;
    // A tap injected now is read in the coming step's update: `wait` frames from now.
    if (*wait == 0) {
        if (m_frame - m_lastTap >= MIN_TAP_GAP) Tap(engine);
        m_standingFrames = 0;
        return;
    }
    m_plannedTap = m_frame + *wait;
}
