/*
 * Shows the tip popup together with its moving panel, and leaves hiding both to the end of the
 * panel's closing motion.
 */
#include "screens/TipPopup.h"

#include "app/GameManager.h"
#include "platform/core/GameObject.h"
#include "screens/PopupCurve.h"

void TipPopup::OnStart() { Object().SetActive(false); }

void TipPopup::ShowTipPopup() {
    Object().SetActive(true);
    // The panel deactivated itself at its last closing, so activating the popup alone would not
    // start the opening again.
    if (m_popupCurve) m_popupCurve->Object().SetActive(true);
}

void TipPopup::OnTouchButton(const std::string& name) {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    if (name.empty()) return;
    if (name == "CLOSE" && m_popupCurve) m_popupCurve->ClosePopup();
}
