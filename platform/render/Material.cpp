/*
 * Makes a shareable material and moves the caller's texture reference, possibly null, into it.
 */
#include "platform/render/Material.h"

#include "platform/render/Texture.h"

namespace fc {

std::shared_ptr<Material> Material::Create(std::shared_ptr<Texture> mainTexture) {
    auto m = std::make_shared<Material>();
    m->m_mainTexture = std::move(mainTexture);
    return m;
}

}  // namespace fc
