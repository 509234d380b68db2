/*
 * Hands button events to the analytics SDK and runs its dependency check. The check's result
 * travels through the shared atomic that CurrentDependencyStatus reads, while SendAnalytics logs
 * without consulting it.
 */
#include "services/FirebaseManager.h"

#include "platform/core/InstanceAccessor.h"

using Status = fc::Analytics::DependencyStatus;

FirebaseManager* FirebaseManager::Instance() {
    return fc::FindOrCreateInstance(m_instance, "FirebaseManager");
}
void FirebaseManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

void FirebaseManager::InitializeFirebase() {
    fc::Analytics::DependencyTask task = fc::Analytics::CheckAndFixDependenciesAsync();
    // Captures a copy of the shared pointer and not `this`: reading the member inside the lambda
    // would go through a manager that may already be destroyed.
    task.ContinueWith([status = dependencyStatus](Status result) {
        status->store(result);
        // Any other result leaves collection at the SDK's default, unreported.
        if (result == Status::Available) fc::Analytics::SetAnalyticsCollectionEnabled(true);
    });
}

void FirebaseManager::SendAnalytics(const std::string& screenName, const std::string& eventName,
                                    const std::string& eventCode) {
    fc::Analytics::LogEvent(screenName, eventName, eventCode);
}

void FirebaseManager::SendAnalytics(const std::string& screenName) {
    fc::Analytics::LogEvent(screenName);
}
