// Native alert dialogs, built and answered on the host's user-interface thread.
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

    /// From the frame loop. Returns at once; the dialog shows when the host's user-interface
    /// thread runs the request. `OK` has the one button "OK"; `YES_OR_NO` has "Yes" and "no".
    /// Null callbacks do nothing. The callbacks run on the user-interface thread: they must not
    /// touch scene objects.
    void ShowDialog(const std::string& title, const std::string& message, AlertType type,
                    fc::Callback positiveCallFunc, fc::Callback negativeCallFunc);
    /// The network-error alert: an empty title, the localised COMM_ERR text, one "OK", no
    /// callbacks (downloads, the more-games list, advertisements).
    void ShowNetworkError();

private:
    static inline AlertManager* m_instance = nullptr;
    AlertType m_type = AlertType::OK;
    fc::Callback m_positiveCallFunc;
    fc::Callback m_negativeCallFunc;
};
