// Analytics.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"

class FirebaseManager final : public fc::Behaviour {
public:
    static FirebaseManager* Instance();
    void OnCreated() override;
    void InitializeFirebase();
    /// Logs one event with its one text parameter.
    void SendAnalytics(const std::string& screenName, const std::string& eventName,
                       const std::string& eventCode);

private:
    static inline FirebaseManager* m_instance = nullptr;
};
