// The home screen.
#pragma once

#include "platform/core/GameObject.h"

class HomePanel final : public fc::Behaviour {
public:
    /// The home screen's elements fly off; called when the play becomes READY.
    void SetMoveUI();
};
