// The game-over screen: title, score, best score, standing, and what to do next.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

class OurGamesUI;
class ShareUI;
namespace fc {
class GameObject;
class Text;
}  // namespace fc

/// Hidden from the scene load until the play-state controller calls ShowGameOverUI, once per
/// play, after the best score has been saved; then shown until the scene is left.
class GameOverUI final : public fc::Behaviour {
public:
    /// The standing's colour when the board gave one, and when it did not.
    static constexpr const char* RANK_COLOR = "b0ee61";
    static constexpr const char* NO_RANK_COLOR = "808080";

    /// Set by the scene; any may be missing.
    struct Wiring {
        std::vector<fc::GameObject*> titleObj;  ///< 0: plain game over, 1: new best
        fc::Text* bestText = nullptr;
        fc::Text* scoreText = nullptr;
        fc::Text* rankText = nullptr;
        fc::GameObject* gameOverObj = nullptr;  ///< the result panel's content, shown last
        OurGamesUI* ourGameUI = nullptr;
        ShareUI* shareUI = nullptr;
    };
    void Wire(const Wiring& wiring);

    void OnStart() override;
    /// `score` in decimal digits (a text that does not parse is shown as it is and ranked as
    /// 0); `isBest` when it has just been saved as the new best score.
    void ShowGameOverUI(const std::string& score, bool isBest);
    /// Every call clicks first; "SHARE", "RANK" and "OURGAMES" report the press after their
    /// action, "RESTART" reloads the play scene.
    void OnTouchButton(const std::string& name);

private:
    std::vector<fc::GameObject*> m_titleObj;
    fc::Text* m_BestText = nullptr;
    fc::Text* m_scoreText = nullptr;
    fc::Text* m_rankText = nullptr;
    fc::GameObject* m_gameOverObj = nullptr;
    OurGamesUI* m_ourGameUI = nullptr;
    ShareUI* m_shareUI = nullptr;
};
