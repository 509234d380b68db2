// Pictures that sprites, materials and images draw from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/Picture.h"

namespace fc {

/// An immutable RGBA picture, uploaded to a renderer the first time a display draws it (and
/// again after that display's renderer is replaced). Made through Load (cached by path, so
/// every sprite of one file shares one texture) or FromPicture. No renderer or window is needed
/// to make one. A file's pixels are decoded when they are first needed (a run that never draws
/// never decodes them) and may be dropped once a renderer holds its own copy: they decode again
/// from the file when asked for. Frame-loop thread only.
class Texture final {
public:
    /// The texture of a picture file (PNG or JPEG), one per path, kept for the run; its size
    /// comes from the file's header. A missing file or one that is not a picture gives nullptr
    /// and one line on stderr; one whose pixels turn out broken when decoded draws as
    /// transparent, with one line on stderr.
    static std::shared_ptr<Texture> Load(const std::string& path);
    /// A texture of the given pixels; an invalid picture gives nullptr. Not cached.
    static std::shared_ptr<Texture> FromPicture(Picture picture, std::string name = {});
    /// A 1x1 opaque white texture, shared (solid rectangles, the screen fader).
    static std::shared_ptr<Texture> White();
    /// Drops the path cache (tests); textures still referenced stay alive.
    static void ClearCache();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /// The file stem of a loaded texture, or the name given to FromPicture.
    const std::string& Name() const { return m_name; }
    /// The pixels (decoded from the file if they are not in memory), for the display, for
    /// encoding (the share picture) and tests. Valid until ReleasePixels.
    const Picture& Pixels() const;
    /// Drops a file's decoded pixels (a renderer has uploaded them); a texture made from a
    /// picture in memory keeps its pixels. For Display.
    void ReleasePixels() const;
    /// Takes a file's pixels decoded elsewhere (off the frame loop), so that Pixels() need not
    /// decode them; refused (false) when pixels are in memory already, for a texture made from
    /// a picture, or for a picture of another size.
    bool AdoptPixels(Picture picture) const;
    /// The file a loaded texture decodes from; "" for one made from a picture.
    const std::string& Path() const { return m_path; }
    /// The pixels are decoded and in memory (tests).
    bool PixelsInMemory() const { return m_picture.IsValid(); }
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
    Texture(Private, std::string path, int width, int height, std::string name);

private:
    mutable Picture m_picture;
    std::string m_path;  // a file's texture: where its pixels decode from again
    int m_width = 0;
    int m_height = 0;
    std::string m_name;
    uint64_t m_id;
    bool m_solidWhite = false;
    mutable RendererSlot m_slot;
};

}  // namespace fc
