#include "services/FirebaseManager.h"

#include "platform/core/InstanceAccessor.h"

FirebaseManager* FirebaseManager::Instance() { return fc::FindOrCreateInstance(m_instance, "FirebaseManager"); }
void FirebaseManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

// Completed by the services work.
void FirebaseManager::InitializeFirebase() {}
void FirebaseManager::SendAnalytics(const std::string&, const std::string&, const std::string&) {}
