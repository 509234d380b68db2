#include "services/SocialManager.h"

#include "platform/core/InstanceAccessor.h"

SocialManager* SocialManager::Instance() { return fc::FindOrCreateInstance(m_instance, "SocialManager"); }
void SocialManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

// Completed by the services work; until then the account is not reached.
void SocialManager::Init() {}
void SocialManager::InitTopPercent(const std::string&) {}
void SocialManager::ReportScore(int, const std::string&) {}
std::optional<std::string> SocialManager::GetTopPercentPrecess(int) const { return std::nullopt; }
void SocialManager::ShowLeaderboardUI() {}
