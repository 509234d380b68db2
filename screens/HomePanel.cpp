#include "screens/HomePanel.h"

#include "app/GameManager.h"
#include "gameplay/PlayScene.h"

// Completed by the screens work; until then the home screen simply hides.
void HomePanel::SetMoveUI() { Object().SetActive(false); }

void HomePanel::OnTouchButton(const std::string& name) {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    if (name.empty()) return;
    if (name == "START") {
        GameManager::Instance()->PlaySound(CustomEnum::Sound::OPENING, false);
        PlayScene::Instance()->SetPlayState(CustomEnum::PlayState::READY);
    }
}
