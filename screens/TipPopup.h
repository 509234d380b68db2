// The tip popup of the home screen: how to play, and a close button.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"

class PopupCurve;

/// Hidden before its first frame; ShowTipPopup opens it, "CLOSE" closes it. Its moving panel
/// is a child with isParentFalse, so the end of the closing hides the popup too.
class TipPopup final : public fc::Behaviour {
public:
    /// The popup's moving panel (set by the scene).
    void SetPopupCurve(PopupCurve* popupCurve) { m_popupCurve = popupCurve; }

    void OnStart() override;
    void ShowTipPopup();
    /// Every call clicks first; "CLOSE" closes the panel.
    void OnTouchButton(const std::string& name);

private:
    PopupCurve* m_popupCurve = nullptr;
};
