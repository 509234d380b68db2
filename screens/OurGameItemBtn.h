// The button of one more-games entry: opens the game's landing page.
#pragma once

#include <memory>

#include "platform/core/Behaviour.h"
#include "screens/JsonData.h"

class OurGameItemBtn final : public fc::Behaviour {
public:
    void SetBtn(std::shared_ptr<const JsonData::OurgameJson> itemData) {
        m_itemData = std::move(itemData);
    }
    /// Clicks, opens the landing page, then reports the press as "ourgames_" and the game's
    /// identifier without our studio's "com.velmora." prefix.
    void OnTouchButton();

    /// The analytics event name of an entry with this identifier.
    static std::string EventName(const std::string& aosBundleID);

private:
    std::shared_ptr<const JsonData::OurgameJson> m_itemData;
};
