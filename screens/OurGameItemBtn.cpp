/*
 * Keeps a shared record of one game and, on a press, opens its page and reports the press under a
 * name made from its identifier.
 */
#include "screens/OurGameItemBtn.h"

#include "app/GameManager.h"
#include "platform/host/PhoneHost.h"
#include "platform/text/TextUtil.h"
#include "services/FirebaseManager.h"

std::string OurGameItemBtn::EventName(const std::string& aosBundleID) {
    // An identifier without the prefix stays whole: "org.demo" gives "ourgames_org.demo".
    return "ourgames_" + fc::ReplaceAll(aosBundleID, "com.velmora.", "");
}

void OurGameItemBtn::OnTouchButton() {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    // Until SetBtn has given a record, a press only clicks.
    if (!m_itemData) return;
    const std::string eventName = EventName(m_itemData->aosBundleID);
    fc::PhoneHost::OpenURL(m_itemData->landingPageURL);
    FirebaseManager::Instance()->SendAnalytics("our_games", eventName, "button_click");
}
