#include "screens/TapHint.h"

#include "gameplay/PlayScene.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

void TapHint::OnUpdate() {
    // Looked up, not made: a hint outside a play scene has nothing to wait for.
    const PlayScene* scene = GetEngine().FindObjectOfType<PlayScene>();
    if (scene && scene->GetScore().GetValue() >= 1) Object().SetActive(false);
}
