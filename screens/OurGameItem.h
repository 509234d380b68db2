// One entry of the more-games list: picture, name, description and its button.
#pragma once

#include <memory>

#include "platform/core/Behaviour.h"
#include "screens/JsonData.h"

class OurGameItemBtn;
namespace fc {
class Image;
class Sprite;
class Text;
}  // namespace fc

class OurGameItem final : public fc::Behaviour {
public:
    /// Set by the entry template; any may be missing.
    struct Wiring {
        fc::Image* gameImage = nullptr;
        fc::Text* nameText = nullptr;
        fc::Text* descText = nullptr;
        OurGameItemBtn* btn = nullptr;
    };
    void Wire(const Wiring& wiring);

    void SetItem(std::shared_ptr<const JsonData::OurgameJson> itemData);
    void SetImage(std::shared_ptr<fc::Sprite> sprite);

private:
    fc::Image* m_gameImage = nullptr;
    fc::Text* m_nameText = nullptr;
    fc::Text* m_descText = nullptr;
    OurGameItemBtn* m_btn = nullptr;
};
