/*
 * Plays named frame lists on a figure by stepping a real Engine, and checks the sprite shown
 * together with the events and completions reported. The fixture sets up a looping candidate of
 * four frames and a short one of two, and both listeners write to one log, so their order is
 * checked as well. Times follow from 60 engine frames a second against 10 animation frames a
 * second, six to one.
 */
#include "platform/render/FigureAnimation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/Picture.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"

namespace fc {
namespace {

constexpr float FRAME = Time::FIXED_FRAME;

// Frames cut from one sheet of four cells.
std::vector<std::shared_ptr<Sprite>> Frames(int count) {
    // An opaque white sheet of 32 x 8 pixels. All cells look alike, so the tests tell frames apart
    // by their Sprite pointers. More than four would cut outside the sheet.
    auto sheet =
        Texture::FromPicture(Picture{4 * 8, 8, std::vector<std::uint8_t>(4 * 8 * 8 * 4, 255)});
    std::vector<std::shared_ptr<Sprite>> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(Sprite::Create(sheet, PixelRect{i * 8, 0, 8, 8}));
    return frames;
}

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* o = engine.CreateObject("Player");
        renderer = o->AddComponent<SpriteRenderer>();
        figure = o->AddComponent<FigureAnimation>();
        frames = Frames(4);
        figure->AddAnimation("walk", frames, 10.0f);  // 0.1 s a frame
        figure->AddAnimation("jump", {frames[0], frames[1]}, 10.0f);
        figure->SetEventListener([this](const std::string& e) { log.push_back("event:" + e); });
        figure->SetCompleteListener(
            [this](const std::string& a) { log.push_back("complete:" + a); });
    }
    void Run(int n) {
        for (int i = 0; i < n; ++i) engine.Step(FRAME);
    }

    Engine engine;
    SpriteRenderer* renderer = nullptr;
    FigureAnimation* figure = nullptr;
    std::vector<std::shared_ptr<Sprite>> frames;
    std::vector<std::string> log;
};

TEST_F(AnimationTest, LoopedAnimationCyclesFramesAndFiresEventsEachLap) {
    figure->AddEvent("walk", 0, "step");
    figure->AddEvent("walk", 2, "step2");
    ASSERT_TRUE(figure->SetAnimation(0, "walk", true));
    EXPECT_EQ(renderer->Sprite(), frames[0]) << "shown at once";
    EXPECT_TRUE(log.empty()) << "events wait for the frame update";

    Run(1);
    EXPECT_EQ(log, std::vector<std::string>{"event:step"});
    // Seven frames in all, 7 / 60 = 0.117 s, which is past the first 0.1 s and so in frame 1.
    Run(6);  // 0.117 s
    EXPECT_EQ(figure->CurrentFrame(), 1);
    EXPECT_EQ(renderer->Sprite(), frames[1]);
    // A lap lasts 4 x 0.1 = 0.4 s. After 25 frames the second lap is 0.017 s old: back at frame 0,
    // with its event fired again.
    Run(18);  // 0.417 s: the second lap has begun
    EXPECT_EQ(figure->CurrentFrame(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"event:step", "event:step2", "event:step"}));
    EXPECT_FALSE(figure->IsComplete());
}

TEST_F(AnimationTest, OnceAnimationHoldsItsLastFrameAndCompletesOnce) {
    figure->SetAnimation(0, "jump", false);
    Run(11);  // 0.183 s: last frame
    EXPECT_EQ(renderer->Sprite(), frames[1]);
    // Reaching the last frame isn't completion yet; that comes at 0.2 s, when the frame has had
    // its full time.
    EXPECT_TRUE(log.empty());
    Run(2);  // 0.217 s: it has shown its last frame for a frame's time
    EXPECT_TRUE(figure->IsComplete());
    Run(30);
    EXPECT_EQ(log, std::vector<std::string>{"complete:jump"});
    EXPECT_EQ(renderer->Sprite(), frames[1]);

    // Setting the same animation again starts it over, and the frames move it on again.
    figure->SetAnimation(0, "jump", false);
    EXPECT_EQ(renderer->Sprite(), frames[0]);
    EXPECT_FALSE(figure->IsComplete());
    Run(7);
    EXPECT_EQ(renderer->Sprite(), frames[1]);
}

TEST_F(AnimationTest, ListenersMayStartAnotherAnimationAndBadRequestsChangeNothing) {
    // Replaces the logging listener. It starts the loop from inside the completion call, and the
    // figure must not overwrite that with the end state of the finished animation.
    figure->SetCompleteListener(
        [this](const std::string&) { figure->SetAnimation(0, "walk", true); });
    figure->SetAnimation(0, "jump", false);
    Run(20);
    EXPECT_EQ(figure->CurrentAnimation(), "walk");
    EXPECT_TRUE(figure->Loop());

    // An unknown name, then a known one with a first argument other than 0: both return false and
    // leave the running animation alone.
    EXPECT_FALSE(figure->SetAnimation(0, "fly", false));
    EXPECT_FALSE(figure->SetAnimation(1, "jump", false));
    EXPECT_EQ(figure->CurrentAnimation(), "walk");

    // A long hitch fires at most one lap of events.
    figure->AddEvent("walk", 3, "e");
    log.clear();
    // 100 s would be 250 laps of 0.4 s, but the event is logged once.
    figure->Advance(100.0f);
    EXPECT_EQ(log, std::vector<std::string>{"event:e"});
}

}  // namespace
}  // namespace fc
