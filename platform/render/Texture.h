// Pictures that sprites, materials and images draw from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/Picture.h"

namespace fc {

/// An immutable RGBA picture kept in memory, uploaded to a renderer the first time a display
/// draws it (and again after that display's renderer is replaced). Made through Load (cached by
/// path, so every sprite of one file shares one texture and the file is decoded once) or
/// FromPicture. No renderer or window is needed to make one.
class Texture final {
public:
    /// The texture of a picture file (PNG, JPEG, ...), decoded once per path and kept for the
    /// run. A missing file or one that is not a picture gives nullptr and one line on stderr.
    static std::shared_ptr<Texture> Load(const std::string& path);
    /// A texture of the given pixels; an invalid picture gives nullptr. Not cached.
    static std::shared_ptr<Texture> FromPicture(Picture picture, std::string name = {});
    /// A 1x1 opaque white texture, shared (solid rectangles, the screen fader).
    static std::shared_ptr<Texture> White();
    /// Drops the path cache (tests); textures still referenced stay alive.
    static void ClearCache();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return m_picture.width; }
    int Height() const { return m_picture.height; }
    /// The file stem of a loaded texture, or the name given to FromPicture.
    const std::string& Name() const { return m_name; }
    /// The pixels, for encoding (the share picture) and tests.
    const Picture& Pixels() const { return m_picture; }
    /// Every pixel is opaque white: drawn as a tinted rectangle, without sampling.
    bool IsSolidWhite() const { return m_solidWhite; }
    /// Unique for the run; never reused.
    uint64_t Id() const { return m_id; }

    /// The display's upload of this texture: valid only while `owner` is the generation of
    /// the renderer drawing. For Display only.
    struct RendererSlot {
        uint64_t owner = 0;
        void* handle = nullptr;
    };
    RendererSlot& Slot() const { return m_slot; }

private:
    struct Private {};

public:
    Texture(Private, Picture picture, std::string name);

private:
    Picture m_picture;
    std::string m_name;
    uint64_t m_id;
    bool m_solidWhite = false;
    mutable RendererSlot m_slot;
};

}  // namespace fc
