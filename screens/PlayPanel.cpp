/*
 * Switches the in-play display off at the start and on in ShowUI, and hands the score and
 * item-count texts on to the ScoreUI, dropping them when none is set.
 */
#include "screens/PlayPanel.h"

#include "platform/core/GameObject.h"
#include "screens/ScoreUI.h"

void PlayPanel::OnStart() { Object().SetActive(false); }

void PlayPanel::ShowUI() { Object().SetActive(true); }

void PlayPanel::SetScore(const std::string& score) {
    if (m_scoreUI) m_scoreUI->SetScore(score);
}

void PlayPanel::SetIcePommet(const std::string& icePommet) {
    if (m_scoreUI) m_scoreUI->SetIcePommet(icePommet);
}
