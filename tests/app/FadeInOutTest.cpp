/*
 * Drives the fade that covers a scene change frame by frame: fade-out, audio stop and load
 * request, build, activation, fade-in. Each fade lasts 0.5 s and is observed through the sprite's
 * alpha, while the fixture records which scenes were built and activated. StartFadeOut takes its
 * first step inside the call with the current frame's time, so the tests run a frame before
 * calling it.
 */
#include "app/FadeInOut.h"

#include <gtest/gtest.h>

#include "tests/app/AppFrameFixture.h"

namespace {

using CustomEnum::BGM;
using CustomEnum::Sound;

class FadeInOutTest : public AppFrameFixture {
protected:
    bool Loaded(const std::string& name) const {
        return std::find(activated.begin(), activated.end(), name) != activated.end();
    }
};

TEST_F(FadeInOutTest, QuarterSecondFramesFadeInTwoStepsThenStopAudioAndHoldTheLoadUntilBuilt) {
    // Gives the clock a 0.25 s frame, from which StartFadeOut takes its first step: 0.25 / 0.5 =
    // 0.5 alpha.
    engine.Step(0.25f);
    bgmPlayer->PlayBGM(BGM::MAIN, true);
    soundPlayer->PlaySound(Sound::WALK, true);

    fader->StartFadeOut("Next");  // first step at once, with this frame's 0.25 s
    EXPECT_TRUE(fader->IsFadeInOut());
    EXPECT_FLOAT_EQ(FadeAlpha(), 0.5f);

    engine.Step(0.25f);
    EXPECT_FLOAT_EQ(FadeAlpha(), 1.0f);
    EXPECT_TRUE(bgmSource->IsPlaying()) << "opaque, but the scene change is the next step";
    EXPECT_TRUE(soundSource->IsPlaying());

    engine.Step(0.25f);  // third step: the change
    EXPECT_FALSE(fader->IsFadeInOut()) << "a load is not a fade";
    EXPECT_FALSE(bgmSource->IsPlaying());
    EXPECT_FALSE(soundSource->IsPlaying());
    // The change step merely asks for the load; the build follows one frame later and the
    // activation one frame after that.
    EXPECT_EQ(builds["Next"], 0);

    engine.Step(0.25f);
    EXPECT_EQ(builds["Next"], 1);
    EXPECT_TRUE(activated.empty()) << "activation waits for the permission given after the build";

    engine.Step(0.25f);
    EXPECT_EQ(activated, std::vector<std::string>{"Next"});
    EXPECT_TRUE(fader->IsFadeInOut());
    // The activation frame already takes the first fade-in step, 1 - 0.5 = 0.5, in black.
    EXPECT_EQ(fadeSr->Color(), (fc::Color{0.0f, 0.0f, 0.0f, 0.5f}));

    Steps(2, 0.25f);
    EXPECT_FALSE(fader->IsFadeInOut());
    EXPECT_EQ(fadeSr->Color(), (fc::Color{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(engine.ActiveScene().Name(), "Next");
    EXPECT_TRUE(engine.SurvivesLoads(&fader->Object()));
}

TEST_F(FadeInOutTest, RequestsDuringAFadeOutOrFadeInAreDropped) {
    engine.Step(FRAME);
    fader->StartFadeOut("Next");
    for (int i = 0; i < 150; ++i) {
        // The condition limits requests to the fading phases. Without it, the first frame after
        // the fade-in would start another change and the scene would be built twice.
        if (fader->IsFadeInOut()) fader->StartFadeOut("Next");
        engine.Step(FRAME);
    }
    EXPECT_EQ(builds["Next"], 1);
    EXPECT_EQ(activated.size(), 1u);
    EXPECT_FALSE(fader->IsFadeInOut());
    EXPECT_FLOAT_EQ(FadeAlpha(), 0.0f);
}

TEST_F(FadeInOutTest, FadesRunOnRealTimeWhileTheGameClockIsHeld) {
    // At scale 0 game time does not advance, so a fade that used it would never finish.
    engine.GetTime().timeScale = 0.0f;
    engine.Step(FRAME);
    fader->StartFadeOut("Next");

    const int toOpaque = StepsUntil([&] { return FadeAlpha() >= 1.0f; }, 100);
    EXPECT_NEAR(toOpaque, 29, 1) << "0.5 s of 1/60 s frames, the first step counted at the start";
    const int toLoaded = StepsUntil([&] { return !activated.empty(); }, 100);
    EXPECT_LE(toLoaded, 4);
    const int toClear = StepsUntil([&] { return !fader->IsFadeInOut(); }, 100);
    EXPECT_NEAR(toClear, 30, 1);

    EXPECT_EQ(activated, std::vector<std::string>{"Next"});
    EXPECT_FLOAT_EQ(FadeAlpha(), 0.0f);
    EXPECT_EQ(engine.GetTime().time, 0.0);
}

TEST_F(FadeInOutTest, FadeOutKeepsTheSpriteHueAndFadeInStartsBlackFromTheFirstPosition) {
    const fc::Vec3 initPos = fader->Object().Position();
    EXPECT_EQ(fader->InitPos(), initPos);
    // Red tells the two phases apart: the fade-out changes alpha and keeps the hue, the fade-in
    // sets black.
    fadeSr->SetColor({1.0f, 0.0f, 0.0f, 0.0f});
    fader->SetPosition({3.2f, 40.0f, 0.0f});  // the play camera climbed
    EXPECT_EQ(fader->Object().Position(), (fc::Vec3{3.2f, 40.0f, 0.0f}));

    engine.Step(FRAME);
    fader->StartFadeOut("Next");
    engine.Step(FRAME);
    EXPECT_EQ(fadeSr->Color().r, 1.0f);
    EXPECT_GT(fadeSr->Color().a, 0.0f);
    EXPECT_EQ(fader->Object().Position().y, 40.0f) << "the fade-out stays where the camera put it";

    StepsUntil([&] { return !activated.empty(); }, 100);
    EXPECT_EQ(fader->Object().Position(), initPos);
    EXPECT_EQ(fadeSr->Color().r, 0.0f);
    // One fade-in step has already run, leaving about 1 - 1/30 = 0.967.
    EXPECT_GT(fadeSr->Color().a, 0.9f);
}

TEST_F(FadeInOutTest, AnUnknownSceneCostsABlinkAndLeavesTheFaderUsable) {
    engine.Step(FRAME);
    fader->StartFadeOut("Nowhere");
    // 90 frames are 1.5 s, enough for both half-second fades and the failed load between them.
    Steps(90);
    EXPECT_FALSE(fader->IsFadeInOut());
    EXPECT_FLOAT_EQ(FadeAlpha(), 0.0f);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(engine.ActiveScene().Name(), "Boot");

    fader->StartFadeOut("Next");
    Steps(90);
    EXPECT_EQ(activated, std::vector<std::string>{"Next"});
}

}  // namespace
