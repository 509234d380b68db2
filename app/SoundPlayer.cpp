#include "app/SoundPlayer.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Trace.h"

void SoundPlayer::PlaySound(CustomEnum::Sound soundIndex, bool isLoop) {
    if (m_audioClip.empty() || !m_audioSource) return;
    std::shared_ptr<fc::AudioClip> clip = ClipOf(soundIndex);
    if (!isLoop) {
        m_audioSource->PlayOneShot(clip, ONE_SHOT_SCALE);
    } else {
        // Play() replaces the looped sound only; one-shots still sounding play to their end.
        m_audioSource->SetLoop(true);
        m_audioSource->SetClip(clip);
        m_audioSource->SetVolume(LOOP_VOLUME);
        m_audioSource->Play();
    }
    // Traced where the sound really starts; a missing file starts nothing.
    if (clip) fc::Trace::Emit("sound", {{"name", CustomEnum::ToString(soundIndex)}, {"loop", isLoop}});
}

void SoundPlayer::StopSound() {
    if (m_audioSource) m_audioSource->Stop();
}

void SoundPlayer::PauseSound() {
    if (m_audioSource) m_audioSource->Pause();
}

void SoundPlayer::ResumeSound() {
    if (m_audioSource) m_audioSource->UnPause();
}

std::shared_ptr<fc::AudioClip> SoundPlayer::ClipOf(CustomEnum::Sound soundIndex) const {
    const auto i = static_cast<size_t>(soundIndex);
    return i < m_audioClip.size() ? m_audioClip[i] : nullptr;
}
