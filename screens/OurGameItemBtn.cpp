#include "screens/OurGameItemBtn.h"

#include "app/GameManager.h"
#include "platform/host/PhoneHost.h"
#include "services/FirebaseManager.h"

std::string OurGameItemBtn::EventName(const std::string& aosBundleID) {
    static const std::string PREFIX = "com.velmora.";
    std::string id = aosBundleID;
    for (size_t at = id.find(PREFIX); at != std::string::npos; at = id.find(PREFIX, at))
        id.erase(at, PREFIX.size());
    return "ourgames_" + id;
}

void OurGameItemBtn::OnTouchButton() {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    if (!m_itemData) return;
    const std::string eventName = EventName(m_itemData->aosBundleID);
    fc::PhoneHost::OpenURL(m_itemData->landingPageURL);
    FirebaseManager::Instance()->SendAnalytics("our_games", eventName, "button_click");
}
