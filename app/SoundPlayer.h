// The sound-effect player: one-shot sounds layered on top, and one looped sound at a time.
// Used by GameManager (PlaySound, StopSound, PauseSound, ResumeSound), which adds the gate of
// the saved sound setting; nothing else calls it.
#pragma once

#include <memory>
#include <vector>

#include "gameplay/CustomEnum.h"
#include "platform/core/Behaviour.h"

namespace fc {
class AudioClip;
class AudioSource;
}  // namespace fc

/// Lives on the start scene's GameManager object and survives every load. The clip list is
/// indexed by Sound (13 entries, BTN_COMMON to WALK); a null entry plays nothing. Every sound
/// that starts is traced as "sound" with its Sound name and loop flag. Frame loop only.
class SoundPlayer final : public fc::Behaviour {
public:
    /// One-shots play at this multiple of the source's volume.
    static constexpr float ONE_SHOT_SCALE = 2.0f;
    /// The source's volume from the first looped sound on.
    static constexpr float LOOP_VOLUME = 0.5f;

    /// Set by the start scene's builder.
    void SetClips(std::vector<std::shared_ptr<fc::AudioClip>> clips) { m_audioClip = std::move(clips); }
    void SetAudioSource(fc::AudioSource* audioSource) { m_audioSource = audioSource; }
    fc::AudioSource* GetAudioSource() const { return m_audioSource; }

    /// Once: on top of whatever sounds, never interrupting it. Looped: replaces the looped
    /// sound and leaves the source's volume at LOOP_VOLUME. Nothing with an empty clip list or
    /// no source.
    void PlaySound(CustomEnum::Sound soundIndex, bool isLoop);
    /// Stops the looped sound and every one-shot still sounding.
    void StopSound();
    void PauseSound();
    void ResumeSound();

private:
    std::shared_ptr<fc::AudioClip> ClipOf(CustomEnum::Sound soundIndex) const;

    std::vector<std::shared_ptr<fc::AudioClip>> m_audioClip;
    fc::AudioSource* m_audioSource = nullptr;
};
