// The home screen.
#pragma once

#include <string>

#include "platform/core/GameObject.h"

/// Until the full home screen lands this is its start path only: a "START" control and the
/// panel hiding when the play becomes READY.
class HomePanel final : public fc::Behaviour {
public:
    /// The home screen's elements fly off; called when the play becomes READY.
    void SetMoveUI();
    /// The panel's button handler: every call clicks first; "START" plays the opening sound
    /// and asks the play for READY.
    void OnTouchButton(const std::string& name);
};
