// The hint under the climber at the start of a play; it goes once the first line is climbed.
#pragma once

#include "platform/core/Behaviour.h"

class TapHint final : public fc::Behaviour {
public:
    void OnUpdate() override;
};
