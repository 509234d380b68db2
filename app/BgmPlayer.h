// The music player: one track at a time on its own source, optionally started after a delay.
// Used by GameManager (PlayBGM, PlayBGMDelay, StopBGM, PauseBGM, ResumeBGM, GetClip), which adds
// the gate of the saved sound setting; nothing else calls it.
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
/// indexed by BGM (MAIN, OPENING, GAMEOVER); a null entry (a missing file) plays nothing.
/// Every track that starts is traced as "bgm" with its BGM name and loop flag. Frame loop only.
class BgmPlayer final : public fc::Behaviour {
public:
    /// Set by the start scene's builder.
    void SetClips(std::vector<std::shared_ptr<fc::AudioClip>> clips) { m_audioClip = std::move(clips); }
    void SetAudioSource(fc::AudioSource* audioSource) { m_audioSource = audioSource; }
    fc::AudioSource* GetAudioSource() const { return m_audioSource; }

    /// Stops what plays and starts `bgmIndex` from its beginning (also the same track).
    /// Nothing with an empty clip list or no source.
    void PlayBGM(CustomEnum::BGM bgmIndex, bool isLoop);
    /// Replaces any waiting delayed start with one that fires after `time` seconds of game
    /// time (see CPlayBGMDelay).
    void PlayBGMDelay(CustomEnum::BGM bgmIndex, bool isLoop, float time);
    void StopBGM();
    /// Pause keeps the position; Resume goes on from there.
    void PauseBGM();
    void ResumeBGM();
    /// Waits `time` seconds of game time, then plays unless the play has ended (GAMEOVER) or
    /// the saved sound setting is "0" by then. Stopping the music does not cancel it.
    fc::Task CPlayBGMDelay(CustomEnum::BGM bgmIndex, bool isLoop, float time);

    /// The clip of `bgmIndex`; nullptr when there is none.
    std::shared_ptr<fc::AudioClip> GetClip(CustomEnum::BGM bgmIndex) const;

private:
    std::vector<std::shared_ptr<fc::AudioClip>> m_audioClip;
    fc::AudioSource* m_audioSource = nullptr;
    fc::TaskHandle m_bgmDelayCoroutine;
};
