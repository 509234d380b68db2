#include "gameplay/PlayerSpine.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "tests/app/TempDataDir.h"

namespace {

// The two bodies alone, walking with the clock stopped so that only the wrap and hand-over
// rules move them.
class PlayerSpineTest : public ::testing::Test {
protected:
    TempDataDir dataDir;
    fc::Engine engine;
    std::array<PlayerSpine*, 2> spines{};
    std::array<fc::RigidBody*, 2> bodies{};

    void SetUp() override {
        fc::Screen::SetDeviceSize(640, 1136);
        engine.Physics().SetGravity({0.0f, 0.0f});
        fc::GameObject* root = engine.CreateObject("Player");
        std::array<fc::GameObject*, 2> objs{};
        for (size_t i = 0; i < 2; ++i) {
            objs[i] = engine.CreateObject("Body", root);
            bodies[i] = objs[i]->AddComponent<fc::RigidBody>();
            objs[i]->AddComponent<fc::BoxCollider>()->SetSize({0.4f, 0.5f});
            spines[i] = objs[i]->AddComponent<PlayerSpine>();
        }
        for (size_t i = 0; i < 2; ++i) {
            PlayerSpine::Wiring w;
            w.anotherPlayerTr = objs[1 - i];
            w.anotherPlayerRb = bodies[1 - i];
            w.rb = bodies[i];
            spines[i]->Wire(w);
        }
        spines[0]->InitPosition({0.0f, 0.0f, 0.0f});
        spines[1]->InitPosition({-6.4f, 0.0f, 0.0f});
        for (PlayerSpine* s : spines) s->SetIsMove(true);
        engine.GetTime().timeScale = 0.0f;
        engine.Step(fc::Time::FIXED_FRAME);
    }
    fc::Vec3 Local(size_t i) const { return spines[i]->Object().LocalPosition(); }
    void Place(size_t i, float x, float y) { spines[i]->Object().SetLocalPosition({x, y, 0.0f}); }
};

TEST_F(PlayerSpineTest, ABodyWrapsOnlyPastTwoBeyondTheRightEdge) {
    // The design screen's width in single precision (640 x 0.01f), which makes the wrap
    // point the float 8.4f itself.
    const float rectX = spines[0]->RectX();
    ASSERT_EQ(rectX, 6.3999996f);
    const float wrapped = -rectX + 2.0f;
    EXPECT_NEAR(wrapped, -4.4f, 1e-6f);
    const struct {
        float x, after;
    } cases[] = {{8.41f, wrapped}, {8.4f, 8.4f}, {9.7f, wrapped}, {7.0f, 7.0f}};
    for (const auto& c : cases) {
        Place(1, c.x, 1.5f);
        engine.Step(fc::Time::FIXED_FRAME);
        EXPECT_EQ(Local(1).x, c.after) << c.x;
        EXPECT_EQ(Local(1).y, 1.5f) << "the wrap keeps the height";
    }
}

TEST_F(PlayerSpineTest, TheBodyEnteringTheViewTakesTheOtherOnesHeightAndSpeed) {
    // Body 0 leaves on the right, body 1 stands exactly at the left edge: not yet in view.
    Place(0, 6.5f, 3.0f);
    bodies[0]->SetVelocity({0.0f, -2.0f});
    Place(1, 0.0f, -1.0f);
    engine.Step(fc::Time::FIXED_FRAME);
    EXPECT_FALSE(spines[0]->IsScreen());
    EXPECT_FALSE(spines[1]->IsScreen());
    EXPECT_EQ(Local(1).y, -1.0f);

    Place(1, 0.01f, -1.0f);
    engine.Step(fc::Time::FIXED_FRAME);
    ASSERT_TRUE(spines[1]->IsScreen());
    EXPECT_EQ(Local(1).y, 3.0f);
    EXPECT_EQ(Local(1).x, 0.01f);
    EXPECT_EQ(bodies[1]->Velocity().y, -2.0f);

    // Leaving at the right edge, exactly at the screen width.
    Place(1, 6.4f, 3.0f);
    engine.Step(fc::Time::FIXED_FRAME);
    EXPECT_FALSE(spines[1]->IsScreen());
}

}  // namespace
