// The play-state controller: one per load of the play scene.
#pragma once

#include "gameplay/CustomEnum.h"
#include "gameplay/SafeInt.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Callback.h"

class BlockLineMaker;
class GameBannerPopup;
class GameOverUI;
class HomePanel;
class PlayCamera;
class PlayPanel;
class Player;
namespace fc {
class GameObject;
}

/// Owns the play state, the score and the count of collected ice items, and performs the side
/// effects of each state change in a fixed order. Enters HOME before its first frame; GAMEOVER
/// is final (the next play reloads the scene). Frame loop only.
class PlayScene final : public fc::Behaviour {
public:
    /// The scene objects the play scene's builder wires in. Any may be missing (a controller
    /// made by the instance accessor has none).
    struct Wiring {
        Player* player = nullptr;
        HomePanel* homePanel = nullptr;
        PlayPanel* playPanel = nullptr;
        GameOverUI* gameOverUI = nullptr;
        PlayCamera* playCamera = nullptr;
        fc::GameObject* loadingUIObj = nullptr;
        GameBannerPopup* gameBannerPopup = nullptr;
        BlockLineMaker* blockLineMaker = nullptr;
    };

    /// The loaded scenes' controller, searched on every call; made on an object named
    /// "PlayScene" when there is none.
    static PlayScene* Instance();

    void Wire(const Wiring& wiring);

    CustomEnum::PlayState PlayState() const { return m_playState; }
    /// Performs the state change; writing the current state does nothing at all.
    void SetPlayState(CustomEnum::PlayState v);

    /// Shows or hides the loading indicator; touches nothing when it is already so.
    void ShowLoadingUI(bool isShow);
    /// The delayed call that starts the play, 0.5 s of game time after READY.
    void InvokePlayStart();
    void SetScore(int score);
    void SetScore(const std::string& score);
    CustomUtil::SafeInt GetScore() const { return m_scoreSafe; }
    CustomUtil::SafeInt GetIcePommet() const { return m_icePommetSafe; }
    /// Counts one collected ice item; the fifth switches the following lines to ice and the
    /// count starts again at 0.
    void PlusIcePommet();
    void SetIcePommet(const std::string& icePommet);
    /// Stores the score as the best score when it is strictly greater; true when it was.
    bool SaveBestScore();
    /// Asks the camera to climb to the body at local height `targetY`; once the camera stands
    /// above one and a half half-heights of the view, recycles the lines below it.
    void CameraMove(float targetY);
    /// The back-key check, each frame: only in HOME it asks whether to leave the game.
    void UpdateGameQuit();
    /// Ends a play: the score to the leaderboard, an interstitial every fifth game over, then
    /// the game-over screen.
    fc::Task CGameOver();

    void OnStart() override;
    void OnUpdate() override;

    /// Above this camera height the lines below the view are recycled (1.5 x 5.68 in single
    /// precision, one step below the float nearest 8.52).
    static constexpr float RECYCLE_CAMERA_Y = 8.5199995f;

    // Wired by the play scene (Wire); read by the character's bodies. Never set by the
    // controller itself; any may be null, and what would touch a null one is skipped.
    Player* m_player = nullptr;
    HomePanel* m_homePanel = nullptr;
    PlayPanel* m_playPanel = nullptr;
    GameOverUI* m_gameOverUI = nullptr;
    PlayCamera* m_playCamera = nullptr;
    fc::GameObject* m_loadingUIObj = nullptr;
    GameBannerPopup* m_gameBannerPopup = nullptr;
    BlockLineMaker* m_blockLineMaker = nullptr;

private:
    void ShowGameOver();

    static inline PlayScene* m_instance = nullptr;
    CustomUtil::SafeInt m_scoreSafe;
    CustomUtil::SafeInt m_icePommetSafe;
    CustomEnum::PlayState m_playState = CustomEnum::PlayState::NONE;
};
