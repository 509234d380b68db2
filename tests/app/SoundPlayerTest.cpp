/*
 * Checks how SoundPlayer shares one audio source between a looped sound, which owns the source's
 * clip, and one-shots, which play over it without changing clip, loop flag or volume. The tests
 * call the player and then read the source directly. The traced "sound" events show which requests
 * were really played.
 */
#include "app/SoundPlayer.h"

#include <gtest/gtest.h>

#include "tests/app/AppFrameFixture.h"

namespace {

using CustomEnum::Sound;

class SoundPlayerTest : public AppFrameFixture {
protected:
    // The clip list is indexed by the enum's value, so a test can tell which sound the source
    // holds.
    std::shared_ptr<fc::AudioClip> SoundClip(Sound s) const { return soundClips[static_cast<size_t>(s)]; }
    // Name and loop flag of each traced sound, in the order played.
    std::vector<std::pair<std::string, bool>> Sounds() const {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& e : EventsOf("sound")) out.emplace_back(e["name"].get<std::string>(), e["loop"].get<bool>());
        return out;
    }
};

TEST_F(SoundPlayerTest, ALoopedSoundReplacesTheLoopedOneAndOneShotsLeaveItPlaying) {
    soundPlayer->PlaySound(Sound::WALK, true);
    EXPECT_EQ(soundSource->Clip(), SoundClip(Sound::WALK));
    EXPECT_TRUE(soundSource->Loop());
    EXPECT_FLOAT_EQ(soundSource->Volume(), 0.5f);

    soundPlayer->PlaySound(Sound::JUMP, false);
    soundPlayer->PlaySound(Sound::ICE_CRUSH_1, false);
    EXPECT_EQ(soundSource->Clip(), SoundClip(Sound::WALK)) << "one-shots play on top";
    EXPECT_TRUE(soundSource->Loop());
    EXPECT_TRUE(soundSource->IsPlaying());
    EXPECT_FLOAT_EQ(soundSource->Volume(), 0.5f);

    soundPlayer->PlaySound(Sound::RESULT_BEST_SCORE_LOOP, true);
    EXPECT_EQ(soundSource->Clip(), SoundClip(Sound::RESULT_BEST_SCORE_LOOP));
    EXPECT_TRUE(soundSource->IsPlaying());
    // The count is still two, from JUMP and ICE_CRUSH_1: changing the looped clip must not stop
    // the source as a whole.
    EXPECT_EQ(soundSource->OneShotsPlaying(), 2) << "the looped restart cut the one-shots";

    EXPECT_EQ(Sounds(), (std::vector<std::pair<std::string, bool>>{
                            {"WALK", true}, {"JUMP", false}, {"ICE_CRUSH_1", false}, {"RESULT_BEST_SCORE_LOOP", true}}));
}

TEST_F(SoundPlayerTest, ALandingRestartsTheWalkWithoutCuttingTheCrushAndItemSounds) {
    soundPlayer->PlaySound(Sound::WALK, true);
    // A jump through the ice: the jump stops everything, then crush and item sounds start.
    soundPlayer->StopSound();
    soundPlayer->PlaySound(Sound::JUMP, false);
    soundPlayer->PlaySound(Sound::ICE_CRUSH_2, false);
    soundPlayer->PlaySound(Sound::ITEM, false);
    ASSERT_EQ(soundSource->OneShotsPlaying(), 3);
    // The source's clip is still WALK from before the stop, so this covers starting the same clip
    // again, where the test above changes to another one.
    soundPlayer->PlaySound(Sound::WALK, true);  // the landing
    EXPECT_EQ(soundSource->OneShotsPlaying(), 3);
    EXPECT_EQ(soundSource->Clip(), SoundClip(Sound::WALK));
    // This time the walk is already playing when it is asked for again.
    soundPlayer->PlaySound(Sound::WALK, true);  // and the next one
    EXPECT_EQ(soundSource->OneShotsPlaying(), 3);

    soundPlayer->StopSound();
    // Unlike a looped start, StopSound ends the one-shots as well.
    EXPECT_EQ(soundSource->OneShotsPlaying(), 0);
    EXPECT_FALSE(soundSource->IsPlaying());
}

TEST_F(SoundPlayerTest, StopPauseAndResumeActOnLoopedAndOneShotSounds) {
    soundPlayer->PlaySound(Sound::WALK, true);
    soundPlayer->PlaySound(Sound::ITEM, false);
    soundPlayer->PauseSound();
    EXPECT_FALSE(soundSource->IsPlaying());
    soundPlayer->ResumeSound();
    EXPECT_TRUE(soundSource->IsPlaying());
    soundPlayer->StopSound();
    EXPECT_FALSE(soundSource->IsPlaying());

    // No looped sound is running now, so IsPlaying has to be true on account of the one-shot.
    soundPlayer->PlaySound(Sound::CRUSH, false);
    EXPECT_TRUE(soundSource->IsPlaying()) << "a one-shot alone sounds too";
    soundPlayer->StopSound();
    EXPECT_FALSE(soundSource->IsPlaying());
}

TEST_F(SoundPlayerTest, AnEmptyListOrAMissingClipPlaysAndTracesNothing) {
    std::vector<std::shared_ptr<fc::AudioClip>> missing = soundClips;
    // A null entry keeps the list's length, so the other sounds stay at their own indexes.
    missing[static_cast<size_t>(Sound::JUMP)] = nullptr;
    soundPlayer->SetClips(missing);
    soundPlayer->PlaySound(Sound::JUMP, false);
    EXPECT_FALSE(soundSource->IsPlaying());

    // With an empty list, even the index of WALK is out of range and must be caught before the
    // lookup.
    soundPlayer->SetClips({});
    soundPlayer->PlaySound(Sound::WALK, true);
    EXPECT_FALSE(soundSource->IsPlaying());
    EXPECT_EQ(soundSource->Clip(), nullptr);
    EXPECT_TRUE(Sounds().empty());
}

}  // namespace
