// Native alert dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Callback.h"

class AlertManager final : public fc::Behaviour {
public:
    enum class AlertType : int32_t { OK = 0, YES_OR_NO = 1 };

    static AlertManager* Instance();
    void OnCreated() override;

    /// Returns at once; the dialog shows when the host's interface thread runs the request.
    void ShowDialog(const std::string& title, const std::string& message, AlertType type,
                    fc::Callback positiveCallFunc, fc::Callback negativeCallFunc);

private:
    static inline AlertManager* m_instance = nullptr;
};
