#include "screens/PlayPanel.h"

#include "platform/ui/Text.h"

// Completed by the screens work.
void PlayPanel::ShowUI() { Object().SetActive(true); }

void PlayPanel::SetScore(const std::string& score) {
    m_scoreText = score;
    if (m_score) m_score->SetText(score);
}

void PlayPanel::SetIcePommet(const std::string& icePommet) {
    m_icePommetText = icePommet;
    if (m_icePommet) m_icePommet->SetText(icePommet + " / 5");
}

void PlayPanel::SetTexts(fc::Text* score, fc::Text* icePommet) {
    m_score = score;
    m_icePommet = icePommet;
}
