#include "content/SceneBuilders.h"

#include "platform/core/Scene.h"

// Placeholder until the scene's content lands.
void BuildPlayScene(fc::Scene&) {}
