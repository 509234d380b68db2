/*
 * Runs a particle effect on a stepped engine and checks its life, its particle count and its drawn
 * pixels. The fixture builds one object with a ten-particle burst. The tests adjust the settings,
 * call Play and move time on by whole fixed frames, so results depend on frame counts and not on a
 * clock.
 */
#include "platform/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"

namespace fc {
namespace {

constexpr float FRAME = Time::FIXED_FRAME;

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* o = engine.CreateObject("Crash");
        o->SetLocalPosition({1.0f, 2.0f, 0.0f});
        ps = o->AddComponent<ParticleSystem>();
        ps->Settings().burstCount = 10;
        // The lifetime outlasts the 0.2 s of emission, so the effect still counts as playing at
        // 0.25 s.
        ps->Settings().startLifetime = 0.5f;
        ps->Settings().duration = 0.2f;
        ps->Settings().gravity = 10.0f;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(FRAME);
    }
    Engine engine;
    ParticleSystem* ps = nullptr;
};

TEST_F(ParticleTest, BurstLivesOutItsLifetimeThenStops) {
    EXPECT_FALSE(ps->IsPlaying());
    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    ASSERT_EQ(ps->Particles().size(), 10u);
    for (const auto& p : ps->Particles()) EXPECT_EQ(p.position, Vec2(1.0f, 2.0f));

    Run(15);  // 0.25 s: alive, fading, pulled down
    ASSERT_EQ(ps->Particles().size(), 10u);
    float meanVy = 0.0f;
    for (const auto& p : ps->Particles()) {
        EXPECT_LT(p.color.a, 1.0f);
        meanVy += p.velocity.y / 10.0f;
    }
    // Gravity of 10 takes about 2.5 off the vertical speed in 0.25 s, so the bound leaves room for
    // the start speeds.
    EXPECT_LT(meanVy, -1.0f);
    EXPECT_TRUE(ps->IsPlaying());

    Run(20);  // past 0.5 s
    EXPECT_TRUE(ps->Particles().empty());
    EXPECT_FALSE(ps->IsPlaying());

    // Played out, the frames pass it by; played again, they move it from the next frame on.
    ps->Play();
    Run(1);
    ASSERT_EQ(ps->Particles().size(), 10u);
    EXPECT_FLOAT_EQ(ps->Particles()[0].age, FRAME);
}

TEST_F(ParticleTest, PlayRestartsStopEndsEmissionAndRateEmitsOverTime) {
    ps->Play();
    Run(3);
    // Three frames are well inside the 0.5 s lifetime, so without a clear the count would be 20.
    ps->Play();
    EXPECT_EQ(ps->Particles().size(), 10u) << "a restart clears the old particles";
    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->Particles().size(), 10u) << "live particles play out";

    ps->Settings().burstCount = 0;
    ps->Settings().rateOverTime = 60.0f;
    ps->Settings().duration = 0.5f;
    // Particles outlive the one-second run, so the count is the number emitted: 60 a second for
    // 0.5 s is 30.
    ps->Settings().startLifetime = 5.0f;
    ps->Play();
    Run(60);  // one second; emission only during the first half
    EXPECT_NEAR(static_cast<double>(ps->Particles().size()), 30.0, 1.0);

    ps->Settings().looping = true;
    ps->Play();
    Run(60);
    EXPECT_NEAR(static_cast<double>(ps->Particles().size()), 60.0, 2.0);
    EXPECT_TRUE(ps->IsPlaying());
}

TEST_F(ParticleTest, EffectsDoNotDrawFromTheGamesRandomSequence) {
    Random::Seed(7);
    const int32_t first = Random::Range(0, 1 << 30);
    Random::Seed(7);
    ps->Play();
    Run(10);
    // Had the burst taken even one number from the shared sequence, a later value would come out
    // here.
    EXPECT_EQ(Random::Range(0, 1 << 30), first);
}

TEST_F(ParticleTest, ParticlesAreDrawnInTheirStartColour) {
    auto display = Display::Create(true, 640, 1136, "test");
    ASSERT_NE(display, nullptr);
    GameObject* cam = engine.CreateObject("Camera");
    cam->SetLocalPosition({3.2f, 5.68f, 0.0f});
    cam->AddComponent<Camera>();
    ps->Object().SetLocalPosition({3.2f, 5.68f, 0.0f});
    ps->Settings().startSpeedMin = ps->Settings().startSpeedMax = 0.0f;
    ps->Settings().startSize = 0.5f;
    ps->Settings().fadeOut = false;
    ps->SetStartColor({0.0f, 1.0f, 0.0f, 1.0f});
    ps->Play();
    display->DrawFrame(engine);
    const Color c = display->ReadPixel(320, 568);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.r, 0.0f);
    // 0.5 units at 100 pixels a unit is 50 pixels, 25 each side of the centre, so 40 away is
    // background.
    EXPECT_EQ(display->ReadPixel(320, 568 + 40).g, 0.0f) << "outside the half-unit square";
}

}  // namespace
}  // namespace fc
