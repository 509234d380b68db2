// The instance accessor every application-wide manager uses.
#pragma once

#include "platform/core/Engine.h"

namespace fc {

/// Searches the loaded scenes for an active object carrying a T on every call and stores the
/// result in `slot`; only when none is found does it make an object named `name` with a new
/// T. Never hands out the stored instance without searching first, so it never returns an
/// instance destroyed by a scene change.
template <class T>
T* FindOrCreateInstance(T*& slot, const char* name) {
    Engine* engine = Engine::Current();
    slot = engine->FindObjectOfType<T>();
    if (!slot) slot = engine->CreateObject(name)->AddComponent<T>();
    return slot;
}

}  // namespace fc
