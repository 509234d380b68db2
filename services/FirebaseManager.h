// Analytics: the start-up dependency check and the button events of the screens.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/sdk/Analytics.h"

class FirebaseManager final : public fc::Behaviour {
public:
    static FirebaseManager* Instance();
    void OnCreated() override;

    /// Starts the SDK's dependency check and returns at once. Its continuation runs on the
    /// SDK's worker thread and touches only the status and the collection switch.
    void InitializeFirebase();
    /// Logs one event named `screenName` with the one text parameter `eventName` = `eventCode`,
    /// whatever the dependency check found.
    void SendAnalytics(const std::string& screenName, const std::string& eventName,
                       const std::string& eventCode);
    /// Logs one event named `screenName` without a parameter.
    void SendAnalytics(const std::string& screenName);

    /// What the dependency check reported; `UnavailableOther` until it has. Any thread.
    fc::Analytics::DependencyStatus CurrentDependencyStatus() const {
        return dependencyStatus->load();
    }

private:
    static inline FirebaseManager* m_instance = nullptr;
    // Shared with the continuation, which may run after this behaviour is gone.
    std::shared_ptr<std::atomic<fc::Analytics::DependencyStatus>> dependencyStatus =
        std::make_shared<std::atomic<fc::Analytics::DependencyStatus>>(
            fc::Analytics::DependencyStatus::UnavailableOther);
};
