// The share popup: the result or the game shared to a social network, a short-message
// network or a messenger.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"

class ShareUI final : public fc::Behaviour {
public:
    /// Opens the popup; `isResult` shares a play's result with its `score` text.
    void ShowShareUI(bool isResult, const std::string& score);
};
