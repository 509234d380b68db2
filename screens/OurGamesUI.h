// The more-games list popup.
#pragma once

#include "platform/core/Behaviour.h"

class OurGamesUI final : public fc::Behaviour {
public:
    /// Opens the list and loads its document.
    void ShowOurGamesUI();
};
