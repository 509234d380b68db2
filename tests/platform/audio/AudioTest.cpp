/*
 * Writes short WAV files into a temporary folder, loads them as whole or streamed clips and plays
 * them through AudioSource components, checking lengths, playing state and reported starts. Audio
 * is shared by the whole process: it is set up once for the suite, and its device stays unopened
 * until it is first needed. The test of clips loaded before that point therefore has to run before
 * those that open the device, and skips itself otherwise. The playback checks are skipped where no
 * device can be opened.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"

namespace fc {
namespace {

// A PCM WAV of a quiet tone, written by hand so the test knows its exact length.
// `note` adds a LIST chunk of that text between the format and the data.
void WriteWav(const std::filesystem::path& path, int rate, int channels, int bits, double seconds,
              const std::string& note = "") {
    // A fraction of a frame is cut off: 11025 Hz for 1.25 s is 13781.25, so 13781 frames are
    // written. The loss is far below the 0.01 s the length checks allow.
    const int frames = static_cast<int>(rate * seconds);
    const int bytesPerSample = bits / 8;
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * bytesPerSample);
    std::ofstream out(path, std::ios::binary);
    // Writes the value's bytes as they lie in memory. WAV numbers are little-endian, so this
    // relies on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The extra 8 bytes are the chunk's own id and size fields.
    const uint32_t noteBytes = note.empty() ? 0 : 8 + static_cast<uint32_t>(note.size());
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes. The 36 is 4 for WAVE, 24 for the format
    // chunk and 8 for the head of the data chunk.
    u32(36 + noteBytes + dataBytes);
    out.write("WAVEfmt ", 8);
    // The format chunk holds 16 bytes, and the 1 that follows marks uncompressed PCM.
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 44100 Hz in 16-bit stereo gives 176400 and 4.
    u32(static_cast<uint32_t>(rate * channels * bytesPerSample));
    u16(static_cast<uint16_t>(channels * bytesPerSample));
    u16(static_cast<uint16_t>(bits));
    if (!note.empty()) {
        out.write("LIST", 4);
        // RIFF pads chunks of odd size with one more byte, which is not written here, so a note
        // must have an even length, as the 8 characters of INFOabcd do.
        u32(static_cast<uint32_t>(note.size()));
        out.write(note.data(), static_cast<std::streamsize>(note.size()));
    }
    out.write("data", 4);
    u32(dataBytes);
    for (int i = 0; i < frames; ++i) {
        const double v = 0.1 * std::sin(i * 0.05);
        // Every channel gets the same sample, so the channel count changes the amount of data but
        // not the length in seconds.
        for (int c = 0; c < channels; ++c) {
            if (bits == 16) {
                const int16_t s = static_cast<int16_t>(v * 32767);
                out.write(reinterpret_cast<const char*>(&s), 2);
            } else {
                // 8-bit WAV samples are unsigned with silence at 128, while 16-bit ones are signed
                // around 0. At a tenth of full volume the values stay between 115 and 140.
                const uint8_t s = static_cast<uint8_t>(128 + v * 127);
                out.write(reinterpret_cast<const char*>(&s), 1);
            }
        }
    }
}

class AudioTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one, so whether the device is
    // open carries over from test to test.
    static void SetUpTestSuite() { Audio::Init(true); }

    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("fc-audio-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The listener is global and may hold references to locals of a test that has ended.
        // Clearing it here also covers tests that stopped early at an ASSERT or a skip.
        Audio::SetPlayListener(nullptr);
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
};

TEST_F(AudioTest, ClipLengthComesFromTheDecodedSamples) {
    struct Case {
        int rate, channels, bits;
        double seconds;
    };
    // The rates all differ, and since the rate is the only varying part of the file name, each
    // case gets its own file.
    const Case cases[] = {
        {22050, 1, 16, 0.5}, {44100, 2, 16, 0.5}, {11025, 2, 8, 1.25}, {48000, 1, 16, 3.0}};
    for (const Case& c : cases) {
        const auto path = dir / ("tone" + std::to_string(c.rate) + ".wav");
        WriteWav(path, c.rate, c.channels, c.bits, c.seconds);
        std::shared_ptr<AudioClip> clip = AudioClip::Load(path.string());
        ASSERT_NE(clip, nullptr) << path;
        EXPECT_NEAR(clip->Length(), c.seconds, 0.01)
            << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bit";
        // The clip's name is the file name without folder and extension.
        EXPECT_EQ(clip->Name(), "tone" + std::to_string(c.rate));
    }

    EXPECT_EQ(AudioClip::Load((dir / "missing.wav").string()), nullptr);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // load below.
    std::ofstream(dir / "noise.wav") << "this is not a sound file";
    EXPECT_EQ(AudioClip::Load((dir / "noise.wav").string()), nullptr);
}

// A headless run opens its device with the first sound: what was loaded before must report
// the lengths the open mixer gives and still play.
TEST_F(AudioTest, ClipsLoadedBeforeTheHeadlessDeviceOpensKeepTheirLengthsAndPlay) {
    // Tests in one process run in the order they are defined unless shuffled, and the one above
    // only loads clips, so the device is normally still unopened here.
    if (!Audio::Waiting()) GTEST_SKIP() << "the device was opened by an earlier test";
    struct Case {
        int rate, channels, bits;
        double seconds;
        const char* note;  // a chunk before the data, which the length must step over
    };
    const Case cases[] = {{44100, 1, 16, 0.7, ""},
                          {44100, 2, 16, 1.3, ""},
                          {22050, 1, 16, 0.5, ""},
                          {11025, 2, 8, 1.25, ""},
                          {22050, 2, 16, 0.9, "INFOabcd"}};
    std::vector<std::filesystem::path> paths;
    std::vector<std::shared_ptr<AudioClip>> sounds, tracks;
    for (const Case& c : cases) {
        // Channels and note belong in the name because two rates occur twice; without them a later
        // case would overwrite an earlier file.
        paths.push_back(dir / ("tone" + std::to_string(c.rate) + "-" + std::to_string(c.channels) +
                               c.note + ".wav"));
        WriteWav(paths.back(), c.rate, c.channels, c.bits, c.seconds, c.note);
        // Both kinds are loaded while no device is open, so their lengths have to be worked out
        // without the mixer. They are compared with fresh loads once it is open.
        sounds.push_back(AudioClip::Load(paths.back().string()));
        tracks.push_back(AudioClip::LoadStreamed(paths.back().string()));
        ASSERT_TRUE(sounds.back() && tracks.back()) << paths.back();
    }
    EXPECT_TRUE(Audio::Waiting()) << "loading alone opens no device";

    Engine engine;
    auto* source = engine.CreateObject("BgmPlayer")->AddComponent<AudioSource>();
    source->SetVolume(0.5f);
    source->SetClip(tracks[1]);
    source->SetLoop(true);
    EXPECT_TRUE(Audio::Waiting()) << "a source opens no device until it plays";
    source->Play();
    // Only after the first Play() can the test tell whether a device could be opened, so the skip
    // comes here and not at the top.
    if (!Audio::IsOpen()) GTEST_SKIP() << "no audio device, not even the dummy one";
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    // The track was stopped first, so what sounds now is the one-shot alone, played from a clip
    // loaded before the device opened.
    source->PlayOneShot(sounds[0]);
    EXPECT_EQ(source->OneShotsPlaying(), 1);

    for (size_t i = 0; i < paths.size(); ++i) {
        // Exact equality is meant: the second clip is loaded with the device open, and the early
        // one must report the very same length, not just a close one.
        EXPECT_EQ(sounds[i]->Length(), AudioClip::Load(paths[i].string())->Length()) << paths[i];
        EXPECT_EQ(tracks[i]->Length(), AudioClip::LoadStreamed(paths[i].string())->Length())
            << paths[i];
    }
    EXPECT_EQ(AudioClip::Load((dir / "missing.wav").string()), nullptr);
}

TEST_F(AudioTest, SourcePlaysStopsPausesAndLayersOneShots) {
    if (!Audio::DeviceOpen()) GTEST_SKIP() << "no audio device, not even the dummy one";
    WriteWav(dir / "music.wav", 22050, 1, 16, 2.0);
    WriteWav(dir / "click.wav", 22050, 1, 16, 2.0);
    auto music = AudioClip::Load((dir / "music.wav").string());
    auto click = AudioClip::Load((dir / "click.wav").string());
    ASSERT_TRUE(music && click);

    std::vector<std::pair<std::string, bool>> started;
    // Called for each start of a sound with its clip's name and loop flag, whichever source plays
    // it.
    Audio::SetPlayListener(
        [&](const std::string& name, bool loop) { started.emplace_back(name, loop); });

    Engine engine;
    auto* source = engine.CreateObject("BgmPlayer")->AddComponent<AudioSource>();
    auto* other = engine.CreateObject("SoundPlayer")->AddComponent<AudioSource>();
    EXPECT_FALSE(source->IsPlaying());
    source->Play();  // no clip: nothing, no event
    EXPECT_TRUE(started.empty());

    source->SetClip(music);
    source->SetLoop(true);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    source->Pause();
    // A paused source does not count as playing, although UnPause() can take it up again.
    EXPECT_FALSE(source->IsPlaying());
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying());

    // Playing the same clip twice layers it: the second call starts another sound, and both starts
    // are reported.
    source->PlayOneShot(click, 2.0f);
    source->PlayOneShot(click, 2.0f);
    other->PlayOneShot(click);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying()) << "stop ends the one-shots too";
    EXPECT_TRUE(other->IsPlaying()) << "but not another source's";

    // Only a one-shot left: still playing until stopped.
    source->PlayOneShot(click);
    EXPECT_TRUE(source->IsPlaying());
    // The object is switched off without calling Stop(), so the source has to end its sounds by
    // itself when it is disabled.
    source->Object().SetActive(false);
    EXPECT_FALSE(source->IsPlaying()) << "a disabled source is silent";

    // One start of the music and four clicks: two from source, one from other and the last one
    // from source. The Play() without a clip and the UnPause() add no entry.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"music", true}, {"click", false}, {"click", false}, {"click", false}, {"click", false}};
    EXPECT_EQ(started, expected);
}

TEST_F(AudioTest, PlayReplacesOnlyTheClipAndLeavesTheOneShotsSounding) {
    if (!Audio::DeviceOpen()) GTEST_SKIP() << "no audio device";
    // Two seconds is far longer than the calls below take, so a one-shot missing from the count
    // was cut off and did not simply end.
    WriteWav(dir / "walk.wav", 22050, 1, 16, 2.0);
    WriteWav(dir / "crush.wav", 22050, 1, 16, 2.0);
    auto walk = AudioClip::Load((dir / "walk.wav").string());
    auto crush = AudioClip::Load((dir / "crush.wav").string());
    ASSERT_TRUE(walk && crush);
    Engine engine;
    auto* source = engine.CreateObject("SoundPlayer")->AddComponent<AudioSource>();
    source->SetClip(walk);
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(crush, 2.0f);
    source->PlayOneShot(crush, 2.0f);
    EXPECT_EQ(source->OneShotsPlaying(), 2);

    // Each Play() has to replace the looping clip alone. If it silenced the whole source or took
    // over a one-shot's channel, the count would drop below 2.
    for (int restart = 0; restart < 3; ++restart) {
        source->Play();
        EXPECT_EQ(source->OneShotsPlaying(), 2) << "restart " << restart;
        EXPECT_TRUE(source->IsPlaying());
    }
    source->Stop();
    EXPECT_EQ(source->OneShotsPlaying(), 0);
    EXPECT_FALSE(source->IsPlaying());

    // A clip that is not looped is replaced the same way.
    source->SetLoop(false);
    source->PlayOneShot(crush);
    source->Play();
    // The second call replaces a clip that is still sounding, now without looping, and the single
    // one-shot must survive that too.
    source->Play();
    EXPECT_EQ(source->OneShotsPlaying(), 1);
    source->Stop();
}

// Music streams from its file: one track at a time, paused, resumed and stopped with its source,
// the one-shots of that source still on their own channels.
TEST_F(AudioTest, StreamedClipsShareTheOneMusicStream) {
    WriteWav(dir / "opening.wav", 44100, 2, 16, 1.5);
    WriteWav(dir / "main.wav", 22050, 1, 16, 2.0);
    WriteWav(dir / "click.wav", 22050, 1, 16, 2.0);
    auto opening = AudioClip::LoadStreamed((dir / "opening.wav").string());
    auto main = AudioClip::LoadStreamed((dir / "main.wav").string());
    auto click = AudioClip::Load((dir / "click.wav").string());
    ASSERT_TRUE(opening && main && click);
    EXPECT_NEAR(opening->Length(), 1.5, 0.01);
    EXPECT_NEAR(main->Length(), 2.0, 0.01);
    EXPECT_EQ(main->Name(), "main");
    EXPECT_EQ(AudioClip::LoadStreamed((dir / "missing.wav").string()), nullptr);
    std::ofstream(dir / "noise.wav") << "this is not a sound file";
    EXPECT_EQ(AudioClip::LoadStreamed((dir / "noise.wav").string()), nullptr);
    // The skip comes after the length and failure checks, so those run even on a machine without a
    // device.
    if (!Audio::DeviceOpen()) GTEST_SKIP() << "no audio device";

    Engine engine;
    auto* bgm = engine.CreateObject("BgmPlayer")->AddComponent<AudioSource>();
    auto* other = engine.CreateObject("Other")->AddComponent<AudioSource>();
    // The two tracks differ in rate and channel count, so switching between them also changes the
    // format being streamed.
    bgm->SetClip(opening);
    bgm->SetLoop(true);
    bgm->Play();
    EXPECT_TRUE(bgm->IsPlaying());
    bgm->Pause();
    EXPECT_FALSE(bgm->IsPlaying());
    bgm->UnPause();
    EXPECT_TRUE(bgm->IsPlaying());
    bgm->PlayOneShot(click);
    // The track is swapped without a Stop() in between; Play() itself has to end the old one.
    bgm->SetClip(main);
    bgm->Play();
    EXPECT_TRUE(bgm->IsPlaying());
    EXPECT_EQ(bgm->OneShotsPlaying(), 1) << "a new track leaves the one-shots sounding";

    other->SetClip(opening);
    // There is only one music stream, so this takes it away from bgm, which is not told to stop.
    other->Play();
    EXPECT_TRUE(other->IsPlaying());
    // Stop() must end the stream only if it still belongs to this source; otherwise it would
    // silence the track that other has just started.
    bgm->Stop();
    EXPECT_FALSE(bgm->IsPlaying());
    EXPECT_TRUE(other->IsPlaying()) << "stopping a source whose track was replaced leaves the new one";
    // Here the source does own the stream, so switching its object off ends the music as well.
    other->Object().SetActive(false);
    EXPECT_FALSE(other->IsPlaying());
}

TEST_F(AudioTest, ManyOverlappingOneShotsGrowThePool) {
    if (!Audio::DeviceOpen()) GTEST_SKIP() << "no audio device";
    WriteWav(dir / "pop.wav", 22050, 1, 16, 2.0);
    auto pop = AudioClip::Load((dir / "pop.wav").string());
    ASSERT_NE(pop, nullptr);
    Engine engine;
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 40; ++i) {
        sources.push_back(engine.CreateObject("s")->AddComponent<AudioSource>());
        sources.back()->PlayOneShot(pop);
    }
    // Checked only after all forty have started, so a sound that lost its channel to a later one
    // would show up here.
    for (AudioSource* s : sources) EXPECT_TRUE(s->IsPlaying());
    for (AudioSource* s : sources) s->Stop();
}

}  // namespace
}  // namespace fc
