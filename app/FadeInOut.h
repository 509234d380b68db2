// The screen fader: every scene change darkens the view, loads the scene, and brightens it.
// Used by GameManager (StartFadeOut from ChangeScene, SetPosition from SetFadeInOutPosition).
#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {
class GameObject;
class SpriteRenderer;
}  // namespace fc

/// Lives in the start scene beside GameManager and survives every load, so its tasks go on
/// while the old scene is replaced. Fades count unscaled frame time: they run at full speed
/// while the game clock is held at zero. Frame loop only.
///
/// Cycle: idle (clear) -> StartFadeOut -> fading out -> opaque: ChangeScene -> loading ->
/// load done (or failed) -> StartFadeIn -> fading in -> idle. A load is not counted as a
/// running fade.
class FadeInOut final : public fc::Behaviour {
public:
    /// Length of one fade, in real seconds.
    static constexpr float FADE_TIME = 0.5f;

    /// The world sprite that covers the camera's view in front of everything (set by the
    /// scene). Without one the fader keeps its timing and writes no colour.
    void SetFadeSprite(fc::SpriteRenderer* fadeSr) { m_fadeSr = fadeSr; }
    fc::SpriteRenderer* FadeSprite() const { return m_fadeSr; }

    /// Takes the fader's own placement and its first world position (where every fade-in
    /// starts again).
    void OnStart() override;

    /// Starts CPlayFadeOut unless a fade is running; a request during a fade is dropped.
    /// Called by GameManager::ChangeScene only.
    void StartFadeOut(const std::string& sceneName);
    /// Back to the first position and CPlayFadeIn, unless a fade is running. Called by the
    /// load task only.
    void StartFadeIn();
    /// Moves the fader (world position), so that it stays over a camera that has climbed.
    void SetPosition(fc::Vec3 pos);
    /// Stops music and sound effects, then starts the LoadSceneAsync task. Called at the end
    /// of a fade-out.
    void ChangeScene(const std::string& sceneName);

    /// Clear to opaque in FADE_TIME, then ChangeScene.
    fc::Task CPlayFadeOut(std::string sceneName);
    /// Opaque to clear in FADE_TIME.
    fc::Task CPlayFadeIn();
    /// Loads `name` replacing the loaded scenes, letting it activate only once the progress
    /// is above 0.8; when done (an unknown name is done at once, failed) paints opaque black
    /// and fades in, so a bad name costs a blink and never leaves the view dark.
    fc::Task LoadSceneAsync(std::string name);

    bool IsFadeInOut() const { return m_isFadeInOut; }
    float Timer() const { return m_timer; }
    fc::Vec3 InitPos() const { return m_initPos; }

private:
    void WriteColor(const fc::Color& color);
    fc::Color CurrentColor() const;

    float m_timer = 0.0f;
    fc::SpriteRenderer* m_fadeSr = nullptr;
    bool m_isFadeInOut = false;
    fc::GameObject* m_tr = nullptr;
    fc::Vec3 m_initPos;
};
