/*
 * Stops the game clock while the pause popup is up. The clock is not restored by the buttons but
 * by the deactivation hook, so finishing the closing motion and leaving the scene both go through
 * the same line.
 */
#include "screens/PauseUI.h"

#include "app/GameManager.h"
#include "gameplay/PlayScene.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "screens/PopupCurve.h"

void PauseUI::Wire(const Wiring& wiring) {
    m_pauseObj = wiring.pauseObj;
    m_popupCurve = wiring.popupCurve;
}

void PauseUI::OnStart() { Object().SetActive(false); }

void PauseUI::OnDisabled() { GetEngine().GetTime().timeScale = 1.0f; }

void PauseUI::ShowPauseUI() {
    GetEngine().GetTime().timeScale = 0.0f;
    Object().SetActive(true);
    if (m_pauseObj) m_pauseObj->SetActive(true);
}

void PauseUI::OnTouchButton(const std::string& name) {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    if (name.empty()) return;
    if (name == "RESTART") {
        GameManager::Instance()->ChangeScene("PlayScene");
    } else if (name == "CONTINUE") {
        PlayScene::Instance()->SetPlayState(CustomEnum::PlayState::PLAY);
        // This only starts the closing motion, which runs on unscaled time and so can finish while
        // the time scale is still 0.
        if (m_popupCurve) m_popupCurve->ClosePopup();
    }
}
