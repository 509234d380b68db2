#include "services/AdMobManager.h"

#include "platform/core/InstanceAccessor.h"

AdMobManager* AdMobManager::Instance() { return fc::FindOrCreateInstance(m_instance, "AdMobManager"); }
void AdMobManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

// Completed by the services work; until then no ad is ever loaded.
void AdMobManager::Initialize() {}
void AdMobManager::RequestAd(AdType) {}
void AdMobManager::ShowInterstitial(fc::Callback callBack) {
    if (callBack) callBack();
}
