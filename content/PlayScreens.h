// The play scene's screens: home with the tip popup, the play display with the pause popup,
// and the game-over screen.
#pragma once

namespace fc {
class GameObject;
}
class GameBannerPopup;
class GameOverUI;
class HomePanel;
class PlayPanel;

/// What the play-state controller is wired to.
struct PlayScreens {
    HomePanel* homePanel = nullptr;
    PlayPanel* playPanel = nullptr;
    GameOverUI* gameOverUI = nullptr;
    GameBannerPopup* gameBannerPopup = nullptr;
};

/// Builds every screen under `canvas` (an interface root laid out in rendering pixels), in
/// drawing order: home, play display, game over, then the popups: more-games list, share,
/// pause, tip, game banner. Each screen is laid
/// out with anchors and scaled down as a whole where the rendering is too short for its design
/// size, so that it fits every rendering size the game chooses (640 x 360 to 640 x 1493, and
/// 640 to 1136 x 1136). Call once the rendering resolution is set.
PlayScreens BuildPlayScreens(fc::GameObject& canvas);
