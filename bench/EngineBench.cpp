// One engine frame of a scene shaped like the play field, against Box2D stepping the same
// world by itself.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace {

constexpr int ROWS = 10;
constexpr int BLOCKS = 13;
constexpr float BLOCK = 0.51f;
constexpr float ROW_GAP = 2.01f;

// Moves by writing the transform, x only, and leaves y to the physics. At 3.5 units a second the
// 12.8 units from -4.4 to 8.4 take about 3.7 seconds, then it wraps.
class Walker final : public fc::Behaviour {
public:
    void OnUpdate() override {
        fc::Vec3 p = Object().LocalPosition();
        p.x += 3.5f * GetTime().deltaTime;
        if (p.x > 8.4f) p.x = -4.4f;
        Object().SetLocalPosition(p);
    }
};

class Idle final : public fc::Behaviour {
public:
    void OnUpdate() override { ++m_ticks; }
    int m_ticks = 0;
};

// A coroutine that never finishes: the co_await hands control back until the next frame, and
// without it the loop would never return.
class Ticker final : public fc::Behaviour {
public:
    fc::Task Run() {
        for (;;) {
            ++m_count;
            co_await fc::NextFrame();
        }
    }
    void OnStart() override { StartTask(Run()); }
    int m_count = 0;
};

// Adds a collider and no RigidBody; `tag` serves as the object's name as well. `pos` is relative
// to the parent, where there is one.
void AddBox(fc::Engine& e, fc::GameObject* parent, const char* tag, fc::Vec3 pos, fc::Vec2 size, bool trigger) {
    fc::GameObject* o = e.CreateObject(tag, parent);
    o->SetTag(tag);
    o->SetLocalPosition(pos);
    auto* c = o->AddComponent<fc::BoxCollider>();
    c->SetSize(size);
    c->SetIsTrigger(trigger);
}

void BuildField(fc::Engine& e) {
    for (int r = 0; r < ROWS; ++r) {
        fc::GameObject* line = e.CreateObject("line");
        line->SetLocalPosition({0, ROW_GAP * (r + 1), 0});
        // Blocks 4 to 6 are triggers, a gap from x = 2.04 to 3.57 in a row that runs from 0 to
        // 6.63.
        for (int i = 0; i < BLOCKS; ++i)
            AddBox(e, line, "BLOCK", {BLOCK * i + BLOCK / 2, 0, 0}, {BLOCK, 0.4f}, i >= 4 && i < 7);
        AddBox(e, line, "CAMERA_MOVE", {3.3f, -0.5f, 0}, {6.6f, 0.2f}, false);
        AddBox(e, line, "SCORE_BOX", {3.3f, 0.6f, 0}, {6.6f, 0.4f}, true);
    }
    AddBox(e, nullptr, "GROUND", {3.2f, 0, 0}, {20, 0.5f}, false);
    for (int k = 0; k < 2; ++k) {
        fc::GameObject* body = e.CreateObject("body");
        // The box is 0.6 high, so its bottom starts at 0.3, just above the ground's top at 0.25.
        // The ground reaches from -6.8 to 13.2, under both starts and the whole walk.
        body->SetLocalPosition({k == 0 ? 0.5f : -5.9f, 0.6f, 0});
        body->AddComponent<fc::RigidBody>();
        body->AddComponent<fc::BoxCollider>()->SetSize({0.4f, 0.6f});
        body->AddComponent<Walker>();
    }
    for (int i = 0; i < 40; ++i) e.CreateObject("idle")->AddComponent<Idle>();
    e.CreateObject("ticker")->AddComponent<Ticker>();
}

void BM_EngineFrame(benchmark::State& state) {
    fc::Engine engine;
    engine.Physics().SetGravity({0, -40});
    BuildField(engine);
    // Untimed frames first, so that start-up work and the bodies' first drop stay out of the
    // figure.
    for (int i = 0; i < 60; ++i) engine.Step(fc::Time::FIXED_FRAME);
    for (auto _ : state) engine.Step(fc::Time::FIXED_FRAME);
}
BENCHMARK(BM_EngineFrame);

// Repeats BuildField's boxes by hand: 10 rows of 15, the ground and two bodies. A change of sizes
// or positions there must be made here too, or the two figures no longer compare.
void BM_Box2DStepOnly(benchmark::State& state) {
    b2World world(b2Vec2(0, -40));
    // A sleeping body drops out of the solver, which would make the steps cheaper than intended.
    world.SetAllowSleeping(false);
    auto box = [&](b2BodyType type, float x, float y, float w, float h, bool sensor) {
        b2BodyDef bd;
        bd.type = type;
        bd.position.Set(x, y);
        bd.fixedRotation = true;
        b2Body* b = world.CreateBody(&bd);
        b2PolygonShape s;
        // SetAsBox takes half extents: a block of 0.51 by 0.4 goes in as 0.255 and 0.2.
        s.SetAsBox(w / 2, h / 2);
        b2FixtureDef fd;
        fd.shape = &s;
        fd.density = 1;
        fd.friction = 0;
        fd.isSensor = sensor;
        // CreateFixture clones the shape, so the local `s` may go out of scope afterwards.
        b->CreateFixture(&fd);
        return b;
    };
    for (int r = 0; r < ROWS; ++r) {
        const float y = ROW_GAP * (r + 1);
        for (int i = 0; i < BLOCKS; ++i) box(b2_staticBody, BLOCK * i + BLOCK / 2, y, BLOCK, 0.4f, i >= 4 && i < 7);
        box(b2_staticBody, 3.3f, y - 0.5f, 6.6f, 0.2f, false);
        box(b2_staticBody, 3.3f, y + 0.6f, 6.6f, 0.4f, true);
    }
    box(b2_staticBody, 3.2f, 0, 20, 0.5f, false);
    b2Body* bodies[2] = {box(b2_dynamicBody, 0.5f, 0.6f, 0.4f, 0.6f, false),
                         box(b2_dynamicBody, -5.9f, 0.6f, 0.4f, 0.6f, false)};
    // The bodies are not walked here; they just settle on the ground.
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60, 8, 3);
    for (auto _ : state) {
        // The same walking by transform the engine frame does.
        for (b2Body* b : bodies) {
            b2Vec2 p = b->GetPosition();
            p.x += 3.5f / 60;
            if (p.x > 8.4f) p.x = -4.4f;
            b->SetTransform(p, 0);
        }
        world.Step(1.0f / 60, 8, 3);
    }
}
BENCHMARK(BM_Box2DStepOnly);

}  // namespace
