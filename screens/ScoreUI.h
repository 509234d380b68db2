// The texts of the play display.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"

namespace fc {
class Text;
}

/// When created (the scene wires it before then) and again before its first frame it shows the saved best score (as it was before this play; it is not
/// updated during the play), a score of "0" and an item count of "0".
class ScoreUI final : public fc::Behaviour {
public:
    /// Set by the scene; any may be null.
    struct Wiring {
        fc::Text* bestText = nullptr;
        fc::Text* scoreText = nullptr;
        fc::Text* icePommetText = nullptr;
    };
    void Wire(const Wiring& wiring);

    void OnCreated() override;
    void OnStart() override;
    void SetScore(const std::string& score);
    void SetIcePommet(const std::string& icePommet);
    /// "BEST " and the saved best-score text exactly as stored.
    void SetBestScore();

private:
    void ShowStart();

    fc::Text* m_bestText = nullptr;
    fc::Text* m_scoreText = nullptr;
    fc::Text* m_icePommetText = nullptr;
};
