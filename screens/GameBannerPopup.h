// The promotional banner popup, once per run.
#pragma once

#include "platform/core/GameObject.h"

class GameBannerPopup final : public fc::Behaviour {
public:
    void ShowGameBannerPopup();
};
