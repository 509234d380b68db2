#include "content/GameScenes.h"

#include "platform/core/Engine.h"

void RegisterGameScenes(fc::Engine& engine) {
    // The start scene: holds the application-wide objects once the game exists.
    engine.RegisterScene("Start", [](fc::Scene&) {});
}
