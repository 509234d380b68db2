// The in-play display: score, best score, item count.
#pragma once

#include <string>

#include "platform/core/GameObject.h"

namespace fc {
class Text;
}

/// Until the full display lands it shows the score and the item count as texts.
class PlayPanel final : public fc::Behaviour {
public:
    void ShowUI();
    void SetScore(const std::string& score);
    void SetIcePommet(const std::string& icePommet);

    /// The texts the scene gives it (either may be null).
    void SetTexts(fc::Text* score, fc::Text* icePommet);
    const std::string& ScoreText() const { return m_scoreText; }
    const std::string& IcePommetText() const { return m_icePommetText; }

private:
    std::string m_scoreText;
    std::string m_icePommetText;
    fc::Text* m_score = nullptr;
    fc::Text* m_icePommet = nullptr;
};
