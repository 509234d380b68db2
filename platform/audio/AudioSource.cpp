/*
 * Turns a source's calls into SDL_mixer channels and remembers which source started what. Play and
 * PlayOneShot start a channel and then write its entry in the shared channel table; volume
 * changes, Stop, Pause and the queries go back through that table to find the channels carrying
 * the source's id. A streamed clip uses the mixer's single music stream instead, whose owner is
 * kept apart. Without an open device the mixer is left alone, while settings are kept and the play
 * listener is still told.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"

namespace fc {
namespace {

constexpr int MAX_CHANNELS = 256;

// Who last started each mixer channel. A channel that finished keeps its entry until it is
// reused, which is harmless: halting or pausing a silent channel does nothing.
struct ChannelUse {
    uint64_t source = 0;
    float scale = 1.0f;  // the one-shot's volume scale; 1 for the source's own clip
    bool oneShot = false;
};
std::vector<ChannelUse> s_channels;
// Ids start at 1 because 0 marks a channel or the music stream as owned by nobody.
uint64_t s_nextSource = 1;
// The source whose streamed clip the mixer's one music stream plays; 0 for none.
uint64_t s_musicOwner = 0;

// Rounds to the nearest step of MIX_MAX_VOLUME (128): 0.3 gives 38.4 + 0.5, cut to 38. The clamp
// keeps a scaled one-shot from exceeding full volume.
int ToMixVolume(float v) {
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

int StartChannel(Mix_Chunk* chunk, int loops) {
    int ch = Mix_PlayChannel(-1, chunk, loops);
    // No free channel: the pool doubles, for example from 8 to 16, up to MAX_CHANNELS, and the
    // start is tried once more. At the limit the sound is dropped with -1 rather than cutting off
    // another.
    if (ch < 0) {
        const int count = Mix_AllocateChannels(-1);
        if (count >= MAX_CHANNELS) return -1;
        Mix_AllocateChannels(std::min(MAX_CHANNELS, count * 2));
        ch = Mix_PlayChannel(-1, chunk, loops);
    }
    if (ch >= static_cast<int>(s_channels.size())) s_channels.resize(static_cast<size_t>(ch) + 1);
    return ch;
}

template <class F>
void ForEachOwned(uint64_t source, F&& f) {
    for (size_t ch = 0; ch < s_channels.size(); ++ch)
        if (s_channels[ch].source == source) f(static_cast<int>(ch), s_channels[ch]);
}

}  // namespace

AudioSource::AudioSource() : m_id(s_nextSource++) {}

AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (!Audio::DeviceOpen()) return;
    if (s_musicOwner == m_id) Mix_VolumeMusic(ToMixVolume(m_volume));
    ForEachOwned(m_id, [&](int ch, const ChannelUse& use) {
        Mix_Volume(ch, ToMixVolume(m_volume * use.scale));
    });
}

void AudioSource::Play() {
    if (!m_clip) return;
    // Replaces only the own clip: one-shots started before sound on.
    if (Audio::DeviceOpen()) {
        ForEachOwned(m_id, [](int ch, ChannelUse& use) {
            if (use.oneShot) return;
            Mix_HaltChannel(ch);
            use.source = 0;
        });
        // Also needed when the new clip is not streamed, since the clip played before it may have
        // been.
        StopMusic();
    }
    Audio::NotifyPlay(m_clip->Name(), m_loop);
    if (!Audio::DeviceOpen()) return;
    if (auto* music = static_cast<Mix_Music*>(m_clip->Music())) {
        // Mix_PlayMusic counts plays, 0 or 1 both meaning once.
        if (Mix_PlayMusic(music, m_loop ? -1 : 1) != 0) return;
        Mix_VolumeMusic(ToMixVolume(m_volume));
        s_musicOwner = m_id;
        return;
    }
    auto* chunk = static_cast<Mix_Chunk*>(m_clip->Chunk());
    if (!chunk) return;
    const int ch = StartChannel(chunk, m_loop ? -1 : 0);
    if (ch < 0) return;
    // The entry replaces that of the channel's last user, so the earlier source no longer reaches
    // this channel.
    s_channels[ch] = {m_id, 1.0f, false};
    Mix_Volume(ch, ToMixVolume(m_volume));
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip) return;
    Audio::NotifyPlay(clip->Name(), false);
    auto* chunk = static_cast<Mix_Chunk*>(clip->Chunk());
    if (!Audio::DeviceOpen() || !chunk) return;
    const int ch = StartChannel(chunk, 0);
    if (ch < 0) return;
    s_channels[ch] = {m_id, volumeScale, true};
    Mix_Volume(ch, ToMixVolume(m_volume * volumeScale));
}

void AudioSource::StopMusic() {
    if (s_musicOwner != m_id) return;
    Mix_HaltMusic();
    s_musicOwner = 0;
}

void AudioSource::Stop() {
    m_paused = false;
    if (!Audio::DeviceOpen()) return;
    ForEachOwned(m_id, [](int ch, ChannelUse& use) {
        Mix_HaltChannel(ch);
        use.source = 0;
    });
    StopMusic();
}

void AudioSource::Pause() {
    m_paused = true;
    if (!Audio::DeviceOpen()) return;
    ForEachOwned(m_id, [](int ch, const ChannelUse&) { Mix_Pause(ch); });
    if (s_musicOwner == m_id) Mix_PauseMusic();
}

void AudioSource::UnPause() {
    m_paused = false;
    if (!Audio::DeviceOpen()) return;
    ForEachOwned(m_id, [](int ch, const ChannelUse&) { Mix_Resume(ch); });
    if (s_musicOwner == m_id) Mix_ResumeMusic();
}

int AudioSource::OneShotsPlaying() const {
    if (!Audio::DeviceOpen()) return 0;
    int count = 0;
    ForEachOwned(m_id, [&](int ch, const ChannelUse& use) {
        // Finished one-shots keep their entries, so the mixer is asked whether the channel still
        // plays; it also says yes for a paused one.
        if (use.oneShot && Mix_Playing(ch)) ++count;
    });
    return count;
}

bool AudioSource::IsPlaying() const {
    if (!Audio::DeviceOpen()) return false;
    bool playing = s_musicOwner == m_id && Mix_PlayingMusic() && !Mix_PausedMusic();
    ForEachOwned(m_id, [&](int ch, const ChannelUse&) {
        playing = playing || (Mix_Playing(ch) && !Mix_Paused(ch));
    });
    return playing;
}

}  // namespace fc
