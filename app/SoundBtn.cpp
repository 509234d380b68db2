/*
 * Turns the button's two events, being enabled and being touched, into calls of SetSound, which
 * saves the setting, swaps the picture and drives the music through GameManager.
 */
#include "app/SoundBtn.h"

#include "app/GameManager.h"
#include "gameplay/CustomEnum.h"
#include "platform/ui/Image.h"

void SoundBtn::OnEnabled() {
    const bool isSound = GameManager::Instance()->GetData(CustomEnum::GameDataKey::SETTING_SOUND) == "1";
    m_isSound = isSound;
    SetSound(isSound);
}

void SoundBtn::SetSound(bool isSound) {
    m_isSound = isSound;
    GameManager* manager = GameManager::Instance();
    manager->SetData(CustomEnum::GameDataKey::SETTING_SOUND, isSound ? "1" : "0");
    if (m_soundImage) m_soundImage->SetSprite(m_soundSprite[isSound ? 1 : 0]);
    if (isSound) {
        manager->PlayBGM(CustomEnum::BGM::MAIN, true, 0.0f);
    } else {
        manager->StopBGM();
        manager->StopSound();
    }
}

void SoundBtn::OnTouchButton() {
    SetSound(!m_isSound);
    // Comes after SetSound, so the click sound meets the new setting, not the old.
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
}
