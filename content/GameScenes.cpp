/*
 * Hands the engine three scene builders, each under the name its scene goes by.
 */
#include "content/GameScenes.h"

#include "content/SceneBuilders.h"
#include "platform/core/Engine.h"

void RegisterGameScenes(fc::Engine& engine) {
    engine.RegisterScene("Start", BuildStartScene);
    engine.RegisterScene("LogoScene", BuildLogoScene);
    engine.RegisterScene("PlayScene", BuildPlayScene);
}
