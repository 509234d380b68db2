// Builders of the game's scenes (one source file each under content/).
#pragma once

namespace fc {
class Scene;
}

/// The start scene: GameManager with the fader, the music player and the sound player.
void BuildStartScene(fc::Scene& scene);
/// "LogoScene": the maker's logo animation, leading to the play scene.
void BuildLogoScene(fc::Scene& scene);
/// "PlayScene": the play field, the character, the camera and the screens of a play.
void BuildPlayScene(fc::Scene& scene);
