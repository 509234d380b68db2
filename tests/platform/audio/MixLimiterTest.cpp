// The loudest overlap the game makes, with its own sounds at its own levels: the music, the
// looped sound, and every one-shot started twice on the same frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/BgmPlayer.h"
#include "app/SoundPlayer.h"
#include "content/GameScenes.h"
#include "content/GeneratedAssets.h"
#include "gameplay/CustomEnum.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixLimiter.h"
#include "platform/core/Engine.h"
#include "tests/app/TempDataDir.h"

namespace fc {
namespace {

constexpr int RATE = 44100;
constexpr int CHANNELS = 2;
constexpr int BLOCK = 1024;  // frames the mixer hands over at a time

using Sound = CustomEnum::Sound;

bool Looped(Sound s) { return s == Sound::WALK || s == Sound::RESULT_BEST_SCORE_LOOP; }

// A clip as the mixer holds it: floats, stereo, at the device's rate.
std::vector<float> Decode(const std::string& path) {
    SDL_AudioSpec wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wav, &buffer, &length)) return {};
    SDL_AudioCVT cvt;
    SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, CHANNELS, RATE);
    std::vector<Uint8> work(static_cast<size_t>(length) * std::max(1, cvt.len_mult));
    std::copy(buffer, buffer + length, work.begin());
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed) SDL_ConvertAudio(&cvt);
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
    std::vector<float> out(bytes / sizeof(float));
    std::memcpy(out.data(), work.data(), out.size() * sizeof(float));
    return out;
}

// A channel's volume as AudioSource gives it to the mixer.
int MixVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * SDL_MIX_MAXVOLUME + 0.5f);
}

// Adds a clip from frame 0 the way the mixer adds a channel, repeated to the end when looped.
void MixIn(std::vector<float>& mix, const std::vector<float>& clip, float volume, bool loop) {
    ASSERT_FALSE(clip.empty());
    for (size_t at = 0; at < mix.size(); at += clip.size()) {
        const size_t n = std::min(clip.size(), mix.size() - at);
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(mix.data() + at),
                           reinterpret_cast<const Uint8*>(clip.data()), AUDIO_F32SYS,
                           static_cast<Uint32>(n * sizeof(float)), MixVolume(volume));
        if (!loop) break;
    }
}

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

// The start scene's two players, holding the game's clips at the game's volumes.
class MixLimiterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Audio::Init(true);
        RegisterGameScenes(engine);
        ASSERT_TRUE(engine.LoadSceneNow("Start"));
        bgm = engine.FindObjectOfType<BgmPlayer>();
        sounds = engine.FindObjectOfType<SoundPlayer>();
        ASSERT_TRUE(bgm && sounds && bgm->GetAudioSource() && sounds->GetAudioSource());
    }

    static std::string SoundPath(Sound s) {
        return AssetPath("sounds/" + CustomEnum::ToString(s) + ".wav");
    }

    TempDataDir dataDir;
    Engine engine;
    BgmPlayer* bgm = nullptr;
    SoundPlayer* sounds = nullptr;
};

// Mixed from the decoded files exactly as the mixer sums its channels, then limited block by
// block as the device asks for it.
TEST_F(MixLimiterTest, TheLoudestOverlapStaysUnderFullScaleAndLevelsKeepTheirRatios) {
    const float musicVolume = bgm->GetAudioSource()->Volume();
    const float loopVolume = SoundPlayer::LOOP_VOLUME;
    const float oneShotVolume = loopVolume * SoundPlayer::ONE_SHOT_SCALE;
    const std::vector<float> music = Decode(AssetPath("music/MAIN.wav"));
    const std::vector<float> walk = Decode(SoundPath(Sound::WALK));

    // Music, the walk and one one-shot: the everyday overlap is left as it was mixed.
    for (size_t i = 0; i < CustomEnum::SOUND_NAMES.size(); ++i) {
        const auto sound = static_cast<Sound>(i);
        if (Looped(sound)) continue;
        const std::vector<float> shot = Decode(SoundPath(sound));
        std::vector<float> mix(shot.size());
        MixIn(mix, music, musicVolume, true);
        MixIn(mix, walk, loopVolume, true);
        MixIn(mix, shot, oneShotVolume, false);
        std::vector<float> out = mix;
        MixLimiter limiter(RATE, CHANNELS);
        for (size_t at = 0; at < out.size(); at += BLOCK * CHANNELS)
            limiter.Process(
                out.data() + at,
                static_cast<int>(std::min<size_t>(BLOCK * CHANNELS, out.size() - at) / CHANNELS));
        size_t changed = 0;
        for (size_t s = 0; s < out.size(); ++s)
            if (out[s] != mix[s] * MixLimiter::MASTER_GAIN) ++changed;
        EXPECT_EQ(changed, 0u) << CustomEnum::ToString(sound) << ": peak "
                               << Peak(mix) * MixLimiter::MASTER_GAIN;
    }

    // Every one-shot twice, on the same frame, over the music and the walk; then a quiet second.
    std::vector<float> mix(static_cast<size_t>(RATE) * CHANNELS * 4);
    MixIn(mix, music, musicVolume, true);
    MixIn(mix, walk, loopVolume, true);
    for (size_t i = 0; i < CustomEnum::SOUND_NAMES.size(); ++i) {
        if (Looped(static_cast<Sound>(i))) continue;
        const std::vector<float> shot = Decode(SoundPath(static_cast<Sound>(i)));
        MixIn(mix, shot, oneShotVolume, false);
        MixIn(mix, shot, oneShotVolume, false);
    }
    ASSERT_GT(Peak(mix) * MixLimiter::MASTER_GAIN, 1.0f) << "the overlap must need limiting";

    std::vector<float> out = mix;
    MixLimiter limiter(RATE, CHANNELS);
    std::vector<float> gains;  // the limiter's gain after each block
    for (size_t at = 0; at < out.size(); at += BLOCK * CHANNELS) {
        limiter.Process(
            out.data() + at,
            static_cast<int>(std::min<size_t>(BLOCK * CHANNELS, out.size() - at) / CHANNELS));
        gains.push_back(limiter.Gain());
    }
    EXPECT_LE(Peak(out), MixLimiter::CEILING + 1e-6f);
    EXPECT_GE(Peak(out), MixLimiter::CEILING - 1e-6f) << "limited to the ceiling, not below it";

    // Both sides of a frame get the same gain, so every sound in it keeps its share.
    size_t unequal = 0;
    for (size_t f = 0; f + 1 < out.size(); f += 2)
        if (std::fabs(mix[f]) > 0.05f && std::fabs(mix[f + 1]) > 0.05f &&
            std::fabs(out[f] / mix[f] - out[f + 1] / mix[f + 1]) > 1e-4f)
            ++unequal;
    EXPECT_EQ(unequal, 0u);
    EXPECT_LT(*std::min_element(gains.begin(), gains.end()), 0.5f);
    EXPECT_GT(gains.back(), 0.99f) << "the gain comes back once the one-shots have ended";
}

// Through the game's players and the mixer into SDL's disk driver, as a recorded headless run.
TEST_F(MixLimiterTest, TheGamesLoudestOverlapRecordedThroughTheDiskDriverNeverReachesFullScale) {
    if (!Audio::Waiting()) GTEST_SKIP() << "the device was opened by an earlier test";
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("fc-mix-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const bool open = Audio::DeviceOpen();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(open);
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk") << "a headless run records when asked";

    bgm->PlayBGM(CustomEnum::BGM::MAIN, true);
    sounds->PlaySound(Sound::WALK, true);
    for (int twice = 0; twice < 2; ++twice)
        for (size_t i = 0; i < CustomEnum::SOUND_NAMES.size(); ++i)
            if (!Looped(static_cast<Sound>(i))) sounds->PlaySound(static_cast<Sound>(i), false);
    // The disk driver mixes in real time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Audio::Shutdown();

    std::ifstream in(file, std::ios::binary);
    std::vector<float> samples;
    float s = 0.0f;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    std::filesystem::remove(file);
    ASSERT_GT(samples.size(), static_cast<size_t>(RATE) * CHANNELS) << "over a second recorded";
    size_t full = 0;
    for (float v : samples)
        if (std::fabs(v) >= 1.0f) ++full;
    EXPECT_EQ(full, 0u);
    EXPECT_GE(Peak(samples), MixLimiter::CEILING - 1e-3f)
        << "the overlap was recorded at its loudest";
}

}  // namespace
}  // namespace fc
