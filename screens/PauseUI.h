// The pause popup: the game clock stands still until it has closed.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"

class PopupCurve;
namespace fc {
class GameObject;
}

/// Opened by the play display's pause control. It sets the time scale to 0 and back to 1 when
/// its object is deactivated: at the end of its panel's closing (the panel has isParentFalse)
/// or when the scene is left by "RESTART". The play state stays PLAY throughout.
class PauseUI final : public fc::Behaviour {
public:
    /// Set by the scene.
    struct Wiring {
        fc::GameObject* pauseObj = nullptr;  ///< the popup's content, shown with it
        PopupCurve* popupCurve = nullptr;    ///< its moving panel
    };
    void Wire(const Wiring& wiring);

    void OnStart() override;
    void OnDisabled() override;
    void ShowPauseUI();
    /// Every call clicks first. "RESTART" reloads the play scene; "CONTINUE" closes the panel
    /// (the clock runs again only once the closing has ended).
    void OnTouchButton(const std::string& name);

private:
    fc::GameObject* m_pauseObj = nullptr;
    PopupCurve* m_popupCurve = nullptr;
};
