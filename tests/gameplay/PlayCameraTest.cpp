/*
 * Steps an engine by fixed frames and checks the camera's climb and the background that scrolls
 * along with it. SetMove adds a fixed distance to the given height, takes the sum as its target
 * and starts the scroller; reaching the target stops both. Two further tests exercise the scroller
 * on its own: its offset formula, and the shared material that it changes and later restores.
 */
#include "gameplay/PlayCamera.h"

#include <gtest/gtest.h>

#include "gameplay/BackgroundScroller.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"

namespace {

class PlayCameraTest : public ::testing::Test {
protected:
    fc::Engine engine;
    fc::GameObject* cameraObj = nullptr;
    PlayCamera* camera = nullptr;
    BackgroundScroller* background = nullptr;

    void SetUp() override {
        fc::GameObject* bg = engine.CreateObject("Background");
        bg->AddComponent<fc::SpriteRenderer>()->SetSharedMaterial(fc::Material::Create());
        background = bg->AddComponent<BackgroundScroller>();
        cameraObj = engine.CreateObject("PlayCamera");
        cameraObj->SetLocalPosition({3.2f, 5.68f, -10.0f});
        camera = cameraObj->AddComponent<PlayCamera>();
        camera->Wire({cameraObj->AddComponent<fc::Camera>(), fc::AnimationCurve::Linear(0, 0, 1, 1),
                      background});
        engine.Step(fc::Time::FIXED_FRAME);
    }
    float Y() const { return cameraObj->Position().y; }
};

// The mark is the height minus 5.68 plus 2.01, so 10 gives 6.33. Equality is exact, hence the last
// case writes out the sum in the order that rounds to the same float.
TEST_F(PlayCameraTest, BottomMarkIsThreePointSixSevenBelowTheCentre) {
    const std::pair<float, float> cases[] = {
        {10.0f, 6.33f}, {5.68f, 2.01f}, {0.0f, (0.0f + -5.68f) + 2.01f}};
    for (const auto& [y, bottom] : cases) {
        cameraObj->SetLocalPosition({3.2f, y, -10.0f});
        EXPECT_EQ(camera->GetBottomY(), bottom) << y;
    }
}

TEST_F(PlayCameraTest, ClimbEndsExactlyAtItsTargetAndStopsTheBackground) {
    ASSERT_TRUE(camera->SetMove(2.5f));
    const float target = 2.5f + 3.6699998f;
    EXPECT_EQ(camera->TargetY(), target);
    EXPECT_TRUE(background->IsMove());
    int frames = 0;
    // A step is 5 / 60 = 0.083, so five steps cover 0.417 of the 0.49 and the sixth passes it. The
    // frame limit ends the loop should the camera never arrive.
    while (camera->IsMoving() && frames < 100) {
        const float before = Y();
        engine.Step(fc::Time::FIXED_FRAME);
        ++frames;
        EXPECT_GE(Y(), before);
        EXPECT_LE(Y(), target);
    }
    EXPECT_EQ(Y(), target);  // 0.49 at 5 per second: the sixth step overshot and was set back
    EXPECT_EQ(frames, 6);
    EXPECT_FALSE(background->IsMove());
    EXPECT_EQ(cameraObj->Position().x, 3.2f);
    // The target was the bumping height: the bottom mark lands on it.
    EXPECT_NEAR(camera->GetBottomY(), 2.5f, 1e-6f);
}

// 1.0 + 3.67 = 4.67 lies below the camera's 5.68, so nothing starts, not even the background. A
// target equal to the camera's height is accepted and finishes in one step.
TEST_F(PlayCameraTest, MoveBelowTheCameraIsRefusedAndAMoveAtItsHeightEndsNextFrame) {
    // t = 5.68 - 3.67 below the camera by one float step.
    EXPECT_FALSE(camera->SetMove(1.0f));
    EXPECT_FALSE(camera->IsMoving());
    EXPECT_FALSE(background->IsMove());

    cameraObj->SetLocalPosition({3.2f, 2.0f + 3.6699998f, -10.0f});
    ASSERT_TRUE(camera->SetMove(2.0f));
    engine.Step(fc::Time::FIXED_FRAME);
    EXPECT_FALSE(camera->IsMoving());
    EXPECT_EQ(Y(), 2.0f + 3.6699998f);
}

TEST_F(PlayCameraTest, ALaterMoveReplacesTheTargetEvenWithALowerOne) {
    ASSERT_TRUE(camera->SetMove(6.0f));
    engine.Step(fc::Time::FIXED_FRAME);
    ASSERT_TRUE(camera->SetMove(3.0f));  // lower, but not below the camera
    EXPECT_EQ(camera->TargetY(), 3.0f + 3.6699998f);
    // The first target, 9.67, is dropped. One step has brought the camera to about 5.76, and the
    // 0.91 left to 6.67 takes eleven steps, well within thirty.
    for (int i = 0; i < 30; ++i) engine.Step(fc::Time::FIXED_FRAME);
    EXPECT_EQ(Y(), 3.0f + 3.6699998f);
}

// The offset is the fraction of seconds times speed: 7.5 * 0.2 = 1.5 gives 0.5, and a full turn
// such as 5 * 0.2 = 1 comes back to 0.
TEST(BackgroundScrollerOffset, WrapsTheScrollPhaseIntoOneTextureHeight) {
    const struct {
        float seconds, speed, offset;
    } cases[] = {{0.0f, 0.2f, 0.0f},
                 {2.5f, 0.2f, 0.5f},
                 {5.0f, 0.2f, 0.0f},
                 {7.5f, 0.2f, 0.5f},
                 {1.0f, 1.25f, 0.25f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(BackgroundScroller::OffsetAt(c.seconds, c.speed), c.offset) << c.seconds;
}

TEST(BackgroundScroller, ScrollsItsSharedMaterialAndRestoresItWhenDisabled) {
    fc::Engine other;
    fc::GameObject* bg = other.CreateObject("Background");
    auto material = fc::Material::Create();
    // Set before the scroller exists, so this is the offset it has to save and put back. The x
    // part is not zero, to show that scrolling changes y only.
    material->SetMainTextureOffset({0.1f, 0.3f});
    bg->AddComponent<fc::SpriteRenderer>()->SetSharedMaterial(material);
    auto* scroller = bg->AddComponent<BackgroundScroller>();
    other.Step(fc::Time::FIXED_FRAME);
    scroller->SetIsMove(true);
    other.Step(fc::Time::FIXED_FRAME);
    // The first scrolling frame shows phase 0, not the saved vertical offset.
    EXPECT_EQ(material->MainTextureOffset(), (fc::Vec2{0.1f, 0.0f}));
    for (int i = 0; i < 30; ++i) other.Step(fc::Time::FIXED_FRAME);
    EXPECT_NEAR(material->MainTextureOffset().y, 30 * 0.2f / 60.0f, 1e-4f);
    scroller->SetIsMove(false);
    other.Step(fc::Time::FIXED_FRAME);
    EXPECT_NEAR(material->MainTextureOffset().y, 0.1f, 1e-4f);  // stopped: the phase stays
    scroller->SetEnabled(false);
    EXPECT_EQ(material->MainTextureOffset(), (fc::Vec2{0.1f, 0.3f}));
}

}  // namespace
