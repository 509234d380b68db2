#include "screens/OurGameItem.h"

#include "platform/render/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/OurGameItemBtn.h"
#include "screens/TextFit.h"

void OurGameItem::Wire(const Wiring& wiring) {
    m_gameImage = wiring.gameImage;
    m_nameText = wiring.nameText;
    m_descText = wiring.descText;
    m_btn = wiring.btn;
}

void OurGameItem::SetItem(std::shared_ptr<const JsonData::OurgameJson> itemData) {
    if (!itemData) return;
    // The server's texts may be any length: each is cut to its box, never over its neighbours.
    if (m_nameText) SetTextFitted(*m_nameText, itemData->name);
    if (m_descText) SetTextFitted(*m_descText, itemData->description);
    if (m_btn) m_btn->SetBtn(std::move(itemData));
}

void OurGameItem::SetImage(std::shared_ptr<fc::Sprite> sprite) {
    if (!m_gameImage) return;
    m_gameImage->SetSprite(std::move(sprite));
    // A server's picture may have any shape: fitted inside the slot, never stretched to it.
    m_gameImage->SetPreserveAspect(true);
}
