/*
 * Lets the logo animation bring its character to the front and, one second after its end, start
 * the play state.
 */
#include "app/Logo.h"

#include "app/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

void Logo::SetPommetZ() {
    if (m_logoPommetTr) m_logoPommetTr->Object().SetAsLastSibling();
}

void Logo::EndFrame() { Invoke(&Logo::InvokeSetState, 1.0f); }

void Logo::InvokeSetState() { GameManager::Instance()->SetGameState(CustomEnum::GameState::PLAY); }
