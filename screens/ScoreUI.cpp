#include "screens/ScoreUI.h"

#include "app/GameManager.h"
#include "platform/text/TextUtil.h"
#include "platform/ui/Text.h"

void ScoreUI::Wire(const Wiring& wiring) {
    m_bestText = wiring.bestText;
    m_scoreText = wiring.scoreText;
    m_icePommetText = wiring.icePommetText;
}

// The panel hides itself before this behaviour's first frame, which then comes only in the
// frame after ShowUI: written at creation too, the panel's first frame shows its texts.
void ScoreUI::OnCreated() { ShowStart(); }

void ScoreUI::OnStart() { ShowStart(); }

void ScoreUI::ShowStart() {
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
