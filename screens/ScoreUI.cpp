/*
 * Writes the three texts of the play display, skipping any that is not set. OnStart fills in the
 * starting values, and later changes arrive as ready-made strings through the setters.
 */
#include "screens/ScoreUI.h"

#include "app/GameManager.h"
#include "platform/text/TextUtil.h"
#include "platform/ui/Text.h"

void ScoreUI::Wire(const Wiring& wiring) {
    m_bestText = wiring.bestText;
    m_scoreText = wiring.scoreText;
    m_icePommetText = wiring.icePommetText;
}

void ScoreUI::OnStart() {
    SetBestScore();
    SetScore("0");
    SetIcePommet("0");
}

void ScoreUI::SetScore(const std::string& score) {
    if (m_scoreText) m_scoreText->SetText(score);
}

void ScoreUI::SetIcePommet(const std::string& icePommet) {
    if (m_icePommetText) m_icePommetText->SetText(icePommet);
}

// A stored text of 12 shows as "BEST 12".
void ScoreUI::SetBestScore() {
    if (m_bestText)
        m_bestText->SetText(fc::FormatText(
            "BEST {0}", {GameManager::Instance()->GetData(CustomEnum::GameDataKey::BEST_SCORE)}));
}
