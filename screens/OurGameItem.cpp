#include "screens/OurGameItem.h"

#include "platform/render/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/OurGameItemBtn.h"

void OurGameItem::Wire(const Wiring& wiring) {
    m_gameImage = wiring.gameImage;
    m_nameText = wiring.nameText;
    m_descText = wiring.descText;
    m_btn = wiring.btn;
}

void OurGameItem::SetItem(std::shared_ptr<const JsonData::OurgameJson> itemData) {
    if (!itemData) return;
    if (m_nameText) m_nameText->SetText(itemData->name);
    if (m_descText) m_descText->SetText(itemData->description);
    if (m_btn) m_btn->SetBtn(std::move(itemData));
}

void OurGameItem::SetImage(std::shared_ptr<fc::Sprite> sprite) {
    if (!m_gameImage) return;
    m_gameImage->SetSprite(std::move(sprite));
    // A server's picture may have any shape: fitted inside the slot, never stretched to it.
    m_gameImage->SetPreserveAspect(true);
}
