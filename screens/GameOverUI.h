// The game-over screen.
#pragma once

#include <string>

#include "platform/core/GameObject.h"

class GameOverUI final : public fc::Behaviour {
public:
    void ShowGameOverUI(const std::string& score, bool isBest);

    /// What it was last asked to show (for tests until the screen is complete).
    int ShowCount() const { return m_showCount; }
    const std::string& LastScore() const { return m_lastScore; }
    bool LastIsBest() const { return m_lastIsBest; }

private:
    int m_showCount = 0;
    std::string m_lastScore;
    bool m_lastIsBest = false;
};
