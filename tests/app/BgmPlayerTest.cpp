/*
 * Checks the music player against its audio source and the "bgm" events in the trace. The trace
 * shows how many starts there were and in which order, which the source alone cannot tell. Delayed
 * starts are driven by stepping the engine by hand, so the tests count frames instead of waiting
 * in real time.
 */
#include "app/BgmPlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "tests/app/AppFrameFixture.h"

namespace {

using CustomEnum::BGM;
using CustomEnum::GameDataKey;
using CustomEnum::PlayState;

class BgmPlayerTest : public AppFrameFixture {
protected:
    // Name and loop flag of each traced start, oldest first. Repeats are kept, since a restart of
    // the same track has to show up as a second entry.
    std::vector<std::pair<std::string, bool>> Tracks() const {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& e : EventsOf("bgm")) out.emplace_back(e["name"].get<std::string>(), e["loop"].get<bool>());
        return out;
    }
};

TEST_F(BgmPlayerTest, PlayStopsWhatPlaysAndStartsTheTrackAgainEvenWhenItIsTheSame) {
    bgmPlayer->PlayBGM(BGM::OPENING, false);
    EXPECT_EQ(bgmSource->Clip(), bgmClips[1]);
    EXPECT_FALSE(bgmSource->Loop());

    bgmPlayer->PlayBGM(BGM::MAIN, true);
    // The source looks the same after one call or two; only the second MAIN entry in the trace
    // proves the restart.
    bgmPlayer->PlayBGM(BGM::MAIN, true);
    EXPECT_EQ(bgmSource->Clip(), bgmClips[0]);
    EXPECT_TRUE(bgmSource->Loop());
    EXPECT_TRUE(bgmSource->IsPlaying());
    EXPECT_EQ(Tracks(), (std::vector<std::pair<std::string, bool>>{{"OPENING", false}, {"MAIN", true}, {"MAIN", true}}));
    EXPECT_EQ(bgmPlayer->GetClip(BGM::GAMEOVER), bgmClips[2]);
}

TEST_F(BgmPlayerTest, StopPauseAndResumeActOnTheMusicSource) {
    bgmPlayer->PlayBGM(BGM::MAIN, true);
    bgmPlayer->PauseBGM();
    EXPECT_FALSE(bgmSource->IsPlaying());
    bgmPlayer->ResumeBGM();
    EXPECT_TRUE(bgmSource->IsPlaying());
    bgmPlayer->StopBGM();
    EXPECT_FALSE(bgmSource->IsPlaying());
}

TEST_F(BgmPlayerTest, WithoutClipsOrWithAMissingFileNothingStartsOrIsTraced) {
    std::vector<std::shared_ptr<fc::AudioClip>> missing = bgmClips;
    // The list keeps its length, so MAIN's index 0 is valid but holds no clip.
    missing[0] = nullptr;  // MAIN.wav could not be read
    bgmPlayer->SetClips(missing);
    bgmPlayer->PlayBGM(BGM::MAIN, true);
    EXPECT_FALSE(bgmSource->IsPlaying());
    // The other case: OPENING's index 1 now lies past the end of the list.
    bgmPlayer->SetClips({});
    bgmPlayer->PlayBGM(BGM::OPENING, false);
    EXPECT_FALSE(bgmSource->IsPlaying());
    EXPECT_EQ(bgmPlayer->GetClip(BGM::OPENING), nullptr);
    EXPECT_TRUE(Tracks().empty());
}

TEST_F(BgmPlayerTest, OnlyTheLatestDelayedStartFiresAfterItsGameTime) {
    bgmPlayer->PlayBGMDelay(BGM::OPENING, false, 1.0f);
    Steps(30);
    bgmPlayer->PlayBGMDelay(BGM::MAIN, true, 1.0f);
    // By now 30 + 58 = 88 frames have passed since the first request, enough for it to have fired,
    // but only 58 since the second. The four frames after this carry the second past its one
    // second.
    Steps(58);
    EXPECT_TRUE(Tracks().empty()) << "the first start was replaced; the second is not due yet";
    Steps(4);
    EXPECT_EQ(Tracks(), (std::vector<std::pair<std::string, bool>>{{"MAIN", true}}));
    EXPECT_EQ(bgmSource->Clip(), bgmClips[0]);
    // A further 120 frames would reveal a start that repeats itself.
    Steps(120);
    EXPECT_EQ(Tracks().size(), 1u);
}

struct DelayCase {
    const char* name;
    // Takes the base fixture because its members are public, so the free lambdas below can reach
    // the player, the scene and the engine.
    std::function<void(AppFrameFixture&)> duringWait;
    bool plays;
};

// So that test listings show the case's name, not the bytes of the record.
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class BgmDelayTest : public BgmPlayerTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(BgmDelayTest, WhatHappensDuringTheWaitDecidesTheStart) {
    bgmPlayer->PlayBGMDelay(BGM::MAIN, true, 1.0f);
    // The case acts at frame 10, well inside the wait; the 70 frames after it bring the total to
    // 80, past the one-second delay.
    Steps(10);
    GetParam().duringWait(*this);
    Steps(70);
    EXPECT_EQ(!Tracks().empty(), GetParam().plays);
}

// StopBGM does not cancel a waiting start, so MusicStopped still plays. With timeScale at 0 the
// frames go on but game time stands still, so that wait never runs out. The case names become part
// of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, BgmDelayTest,
    ::testing::Values(
        DelayCase{"Nothing", [](AppFrameFixture&) {}, true},
        DelayCase{"MusicStopped", [](AppFrameFixture& f) { f.bgmPlayer->StopBGM(); }, true},
        DelayCase{"PlayEnded", [](AppFrameFixture& f) { f.playScene->SetPlayState(PlayState::GAMEOVER); }, false},
        DelayCase{"SoundSwitchedOff", [](AppFrameFixture& f) { f.manager->SetData(GameDataKey::SETTING_SOUND, "0"); }, false},
        DelayCase{"GameClockHeld", [](AppFrameFixture& f) { f.engine.GetTime().timeScale = 0.0f; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
