#include "screens/GameOverUI.h"

// Completed by the screens work.
void GameOverUI::ShowGameOverUI(const std::string& score, bool isBest) {
    ++m_showCount;
    m_lastScore = score;
    m_lastIsBest = isBest;
    Object().SetActive(true);
}
