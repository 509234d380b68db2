// The logo screen's behaviour, driven by the events of the logo animation.
#pragma once

#include "platform/core/Behaviour.h"

namespace fc {
class RectTransform;
}

/// Sits in "LogoScene". No code calls its methods: the logo animation's events do. Frame
/// loop only.
class Logo final : public fc::Behaviour {
public:
    /// The logo character's element (set by the scene).
    void SetLogoPommetTr(fc::RectTransform* logoPommetTr) { m_logoPommetTr = logoPommetTr; }
    fc::RectTransform* LogoPommetTr() const { return m_logoPommetTr; }

    /// Moves the character's element last among its siblings, so it is drawn over them.
    void SetPommetZ();
    /// Schedules InvokeSetState after 1 s of game time (the end of the animation).
    void EndFrame();
    /// GameState PLAY, which takes the game to "PlayScene" through the fader.
    void InvokeSetState();

private:
    fc::RectTransform* m_logoPommetTr = nullptr;
};
