// The game-over screen.
#pragma once

#include <string>

#include "platform/core/GameObject.h"

namespace fc {
class Text;
}

/// Until the full screen lands: the final score, the best score and "RESTART".
class GameOverUI final : public fc::Behaviour {
public:
    void ShowGameOverUI(const std::string& score, bool isBest);
    /// The screen's button handler: every call clicks first; "RESTART" reloads the play.
    void OnTouchButton(const std::string& name);

    /// The texts the scene gives it (either may be null).
    void SetTexts(fc::Text* score, fc::Text* best);
    int ShowCount() const { return m_showCount; }
    const std::string& LastScore() const { return m_lastScore; }
    bool LastIsBest() const { return m_lastIsBest; }

private:
    int m_showCount = 0;
    std::string m_lastScore;
    bool m_lastIsBest = false;
    fc::Text* m_score = nullptr;
    fc::Text* m_best = nullptr;
};
