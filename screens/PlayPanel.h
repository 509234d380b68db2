// The in-play display: score, best score, item count.
#pragma once

#include <string>

#include "platform/core/GameObject.h"

class PlayPanel final : public fc::Behaviour {
public:
    void ShowUI();
    void SetScore(const std::string& score);
    void SetIcePommet(const std::string& icePommet);

    /// What the display shows (for tests until the screen is complete).
    const std::string& ScoreText() const { return m_scoreText; }
    const std::string& IcePommetText() const { return m_icePommetText; }

private:
    std::string m_scoreText;
    std::string m_icePommetText;
};
