/*
 * Handles the home screen's buttons and clears the screen away when the play begins. START only
 * asks PlayScene for READY; the panel moves when the play-state controller then calls SetMoveUI.
 * That call starts two elements at once and leaves the third, and the hiding of the panel, to
 * delayed calls.
 */
#include "screens/HomePanel.h"

#include "app/GameManager.h"
#include "gameplay/PlayScene.h"
#include "platform/core/GameObject.h"
#include "screens/HomeUI.h"
#include "screens/OurGamesUI.h"
#include "screens/TipPopup.h"
#include "services/FirebaseManager.h"

void HomePanel::Wire(const Wiring& wiring) {
    m_homeUIArray = wiring.homeUIArray;
    m_startBtnObj = wiring.startBtnObj;
    m_ourGameUI = wiring.ourGameUI;
    m_tipPopup = wiring.tipPopup;
}

// An index past the end or a null entry is skipped, so a shorter array just moves fewer elements.
void HomePanel::MoveElement(size_t index) {
    if (index < m_homeUIArray.size() && m_homeUIArray[index]) m_homeUIArray[index]->SetMove();
}

void HomePanel::SetMoveUI() {
    // Hidden in the same call, so START cannot be touched twice.
    if (m_startBtnObj) m_startBtnObj->SetActive(false);
    MoveElement(0);
    MoveElement(1);
    Invoke(&HomePanel::InvokePatternBG, PATTERN_DELAY);
    // The delay must outlast the last flight: element 2 starts at 0.1 s and moves for just over
    // HomeUI::MOVE_TIME (0.5 s), so it is done at about 0.6 s.
    Invoke(&HomePanel::InvokeActiveFalse, HIDE_DELAY);
}

void HomePanel::InvokePatternBG() { MoveElement(2); }

void HomePanel::InvokeActiveFalse() { Object().SetActive(false); }

void HomePanel::OnTouchButton(const std::string& name) {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    if (name.empty()) return;
    if (name == "START") {
        GameManager::Instance()->PlaySound(CustomEnum::Sound::OPENING, false);
        PlayScene::Instance()->SetPlayState(CustomEnum::PlayState::READY);
    } else if (name == "OURGAMES") {
        if (m_ourGameUI) m_ourGameUI->ShowOurGamesUI();
        FirebaseManager::Instance()->SendAnalytics("home", "home_bt_ourgames", "button_click");
    } else if (name == "TIP") {
        if (m_tipPopup) m_tipPopup->ShowTipPopup();
        FirebaseManager::Instance()->SendAnalytics("home", "home_bt_tip", "button_click");
    }
    // "SOUND": the sound button switches the setting itself.
}
