/*
 * Sizes an interface element from its sprite's region and pixel density.
 */
#include "platform/ui/Image.h"

#include "platform/core/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/ui/RectTransform.h"

namespace fc {

void Image::SetNativeSize() {
    auto* rt = Object().GetComponent<RectTransform>();
    if (!m_sprite || !rt) return;
    // With a default of 100, a sprite at 200 gives 0.5.
    const float density = fc::Sprite::DEFAULT_PIXELS_PER_UNIT / m_sprite->PixelsPerUnit();
    rt->SetSizeDelta({m_sprite->Region().width * density, m_sprite->Region().height * density});
}

}  // namespace fc
