#include "screens/GameOverUI.h"

#include "app/GameManager.h"
#include "platform/ui/Text.h"

// Completed by the screens work.
void GameOverUI::ShowGameOverUI(const std::string& score, bool isBest) {
    ++m_showCount;
    m_lastScore = score;
    m_lastIsBest = isBest;
    if (m_score) m_score->SetText(score);
    // The best score is saved before this is called, so it includes this play.
    if (m_best)
        m_best->SetText((isBest ? "NEW BEST  " : "BEST  ") +
                        GameManager::Instance()->GetData(CustomEnum::GameDataKey::BEST_SCORE));
    Object().SetActive(true);
}

void GameOverUI::OnTouchButton(const std::string& name) {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    if (name.empty()) return;
    if (name == "RESTART") GameManager::Instance()->ChangeScene("PlayScene");
}

void GameOverUI::SetTexts(fc::Text* score, fc::Text* best) {
    m_score = score;
    m_best = best;
}
