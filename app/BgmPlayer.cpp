/*
 * Plays one music clip at a time through a single audio source, at once or after a wait. Both ways
 * end in PlayBGM, which looks the clip up through GetClip and restarts the source. The clip list
 * and the source have to be set first.
 */
#include "app/BgmPlayer.h"

#include "app/GameManager.h"
#include "gameplay/PlayScene.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Trace.h"

void BgmPlayer::PlayBGM(CustomEnum::BGM bgmIndex, bool isLoop) {
    if (m_audioClip.empty() || !m_audioSource) return;
    if (m_audioSource->IsPlaying()) m_audioSource->Stop();
    std::shared_ptr<fc::AudioClip> clip = GetClip(bgmIndex);
    m_audioSource->SetLoop(isLoop);
    m_audioSource->SetClip(clip);
    m_audioSource->Play();
    // Traced where the track really starts; a missing file starts nothing.
    if (clip) fc::Trace::Emit("bgm", {{"name", CustomEnum::ToString(bgmIndex)}, {"loop", isLoop}});
}

// Replaces only a start that is still waiting; a track already playing goes on until the new wait
// ends in PlayBGM.
void BgmPlayer::PlayBGMDelay(CustomEnum::BGM bgmIndex, bool isLoop, float time) {
    m_bgmDelayCoroutine.Stop();  // harmless when it has ended or never ran
    m_bgmDelayCoroutine = StartTask(CPlayBGMDelay(bgmIndex, isLoop, time));
}

void BgmPlayer::StopBGM() {
    if (m_audioSource) m_audioSource->Stop();
}

void BgmPlayer::PauseBGM() {
    if (m_audioSource) m_audioSource->Pause();
}

void BgmPlayer::ResumeBGM() {
    if (m_audioSource) m_audioSource->UnPause();
}

fc::Task BgmPlayer::CPlayBGMDelay(CustomEnum::BGM bgmIndex, bool isLoop, float time) {
    co_await fc::WaitForSeconds(time);
    // Both conditions are read after the wait, because either can change while the task sleeps.
    if (PlayScene::Instance()->PlayState() == CustomEnum::PlayState::GAMEOVER) co_return;
    if (GameManager::Instance()->GetData(CustomEnum::GameDataKey::SETTING_SOUND) == "0") co_return;
    PlayBGM(bgmIndex, isLoop);
}

std::shared_ptr<fc::AudioClip> BgmPlayer::GetClip(CustomEnum::BGM bgmIndex) const {
    // A negative value would wrap to a huge size_t, so one comparison rejects both ends; with
    // three clips, index 3 gives nullptr.
    const auto i = static_cast<size_t>(bgmIndex);
    return i < m_audioClip.size() ? m_audioClip[i] : nullptr;
}
