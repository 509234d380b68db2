#include "services/AlertManager.h"

#include "platform/core/InstanceAccessor.h"

AlertManager* AlertManager::Instance() { return fc::FindOrCreateInstance(m_instance, "AlertManager"); }
void AlertManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

// Completed by the services work.
void AlertManager::ShowDialog(const std::string&, const std::string&, AlertType, fc::Callback, fc::Callback) {}
