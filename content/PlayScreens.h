// The play scene's screens as far as they exist: start, score display, result and restart.
#pragma once

namespace fc {
class GameObject;
}
class GameOverUI;
class HomePanel;
class PlayPanel;

/// Fills the three screen objects (each a full-canvas element carrying its behaviour) with
/// their pictures, texts and controls, and sets which show when the scene starts: the home
/// screen only. The full screens replace this when they land.
void BuildPlayScreens(HomePanel& home, PlayPanel& play, GameOverUI& gameOver);
