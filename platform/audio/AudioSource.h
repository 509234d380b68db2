// Plays clips: its own clip (looped or once) and one-shot sounds layered on top.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Behaviour.h"

namespace fc {

class AudioClip;

/// Its own clip plays on one mixer channel (a streamed clip on the mixer's music stream); every PlayOneShot takes another channel from the
/// shared pool (the pool grows when all are busy), so one-shots overlap each other and the
/// clip, and Play replaces only the clip. Stop, Pause and UnPause act on the clip and on the
/// one-shots still sounding; a
/// one-shot started while paused plays (a paused source still clicks). The volume scales
/// the clip and, times their own scale, the one-shots (capped at full volume). A disabled
/// or destroyed source stops. Without a device it plays nothing and reports not playing;
/// the play listener (Audio::SetPlayListener) is told either way.
class AudioSource final : public Behaviour {
public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& Clip() const { return m_clip; }
    void SetClip(std::shared_ptr<AudioClip> clip) { m_clip = std::move(clip); }
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    /// 0..1; values outside are clamped.
    float Volume() const { return m_volume; }
    void SetVolume(float volume);

    /// Plays the clip from its start, stopping the clip (not the one-shots) if it sounds;
    /// nothing without a clip.
    void Play();
    /// Plays `clip` once on top at Volume() x volumeScale.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
    void Stop();
    void Pause();
    void UnPause();
    /// The clip or a one-shot is sounding and not paused.
    bool IsPlaying() const;
    /// One-shots of this source still sounding, paused ones included.
    int OneShotsPlaying() const;

    void OnDisabled() override { Stop(); }

private:
    void StopMusic();

    uint64_t m_id;
    std::shared_ptr<AudioClip> m_clip;
    bool m_loop = false;
    float m_volume = 1.0f;
    bool m_paused = false;
};

}  // namespace fc
