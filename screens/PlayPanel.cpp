#include "screens/PlayPanel.h"

// Completed by the screens work.
void PlayPanel::ShowUI() { Object().SetActive(true); }
void PlayPanel::SetScore(const std::string& score) { m_scoreText = score; }
void PlayPanel::SetIcePommet(const std::string& icePommet) { m_icePommetText = icePommet; }
