// The in-play display: score, best score and the item count.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"

class ScoreUI;

/// Hidden until the play starts (ShowUI); the play-state controller feeds it the score and the
/// item count as text and hides it at the game over.
class PlayPanel final : public fc::Behaviour {
public:
    /// The panel's texts (set by the scene; may be null).
    void SetScoreUI(ScoreUI* scoreUI) { m_scoreUI = scoreUI; }

    void OnStart() override;
    void ShowUI();
    void SetScore(const std::string& score);
    void SetIcePommet(const std::string& icePommet);

private:
    ScoreUI* m_scoreUI = nullptr;
};
