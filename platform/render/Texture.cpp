/*
 * Makes textures from picture files or from pixels in memory, and keeps one per path. Load reads
 * the whole file, but for all except tiny pictures it takes only the size from the header and
 * leaves decoding to Pixels. A non-empty m_path marks a texture whose pixels can be fetched again:
 * Pixels, ReleasePixels and AdoptPixels all branch on it and fill or empty the same mutable
 * m_picture, without a lock.
 */
#include "platform/render/Texture.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace fc {
namespace {

// Counting starts at 1, so no texture gets the id 0.
std::atomic<uint64_t> s_nextId{1};

std::unordered_map<std::string, std::shared_ptr<Texture>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<Texture>> cache;
    return cache;
}

// Pictures this small are decoded at once: the solid-white test needs their pixels.
constexpr std::int64_t DECODE_AT_ONCE_PIXELS = 256;

std::optional<std::string> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // In one read where the size is known: a start loads every picture of the game.
    std::string bytes;
    if (in.seekg(0, std::ios::end)) {
        const std::streamoff size = in.tellg();
        if (size >= 0 && in.seekg(0, std::ios::beg)) {
            bytes.resize(static_cast<size_t>(size));
            // The peek proves the file ends where its size said. It also leaves the end-of-file
            // flag set, so the fallback below has to clear the stream before it can seek back.
            if (in.read(bytes.data(), size) && in.peek() == std::char_traits<char>::eof())
                return bytes;
        }
    }
    // A file that changes while it is read, or has no size to ask: as it comes.
    in.clear();
    in.seekg(0, std::ios::beg);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An empty buffer would pass as white, so the picture must be valid; FromPicture checks that
// before constructing.
bool AllOpaqueWhite(const Picture& p) {
    // Only small pictures are checked: a big white one is rare and costs a full scan.
    if (p.width * p.height > DECODE_AT_ONCE_PIXELS) return false;
    for (std::uint8_t byte : p.rgba)
        if (byte != 255) return false;
    return true;
}

}  // namespace

// The size is read from m_picture because the parameter has been moved from by then; this relies
// on m_picture being declared before m_width and m_height.
Texture::Texture(Private, Picture picture, std::string name)
    : m_picture(std::move(picture)),
      m_width(m_picture.width),
      m_height(m_picture.height),
      m_name(std::move(name)),
      m_id(s_nextId++) {
    m_solidWhite = AllOpaqueWhite(m_picture);
}

// m_solidWhite stays false: Load comes here only above 256 pixels, where AllOpaqueWhite would say
// false anyway.
Texture::Texture(Private, std::string path, int width, int height, std::string name)
    : m_path(std::move(path)),
      m_width(width),
      m_height(height),
      m_name(std::move(name)),
      m_id(s_nextId++) {}

// Failures are not cached, so a later call for the same path tries the file again.
std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::optional<std::string> bytes = ReadBytes(path);
    if (!bytes) {
        std::fprintf(stderr, "texture: cannot open %s\n", path.c_str());
        return nullptr;
    }
    std::string name = std::filesystem::path(path).stem().string();
    std::optional<std::pair<std::int64_t, std::int64_t>> size = Picture::PngHeaderSize(*bytes);
    if (!size) size = Picture::JpegHeaderSize(*bytes);
    std::shared_ptr<Texture> texture;
    // 16x16 is 256 pixels and decodes now; 17x16 is 272 and waits. A file with no readable header
    // size also goes to Decode, which settles whether it is a picture.
    if (size && Picture::IsAcceptableSize(size->first, size->second) &&
        size->first * size->second > DECODE_AT_ONCE_PIXELS) {
        texture = std::make_shared<Texture>(Private{}, path, static_cast<int>(size->first),
                                            static_cast<int>(size->second), std::move(name));
    } else {
        std::optional<Picture> picture = Picture::Decode(*bytes);
        if (!picture) {
            std::fprintf(stderr, "texture: %s is not a picture\n", path.c_str());
            return nullptr;
        }
        // Made this way the texture has no path, so ReleasePixels leaves its pixels alone.
        texture = FromPicture(std::move(*picture), std::move(name));
    }
    cache.emplace(path, texture);
    return texture;
}

const Picture& Texture::Pixels() const {
    if (m_picture.IsValid() || m_path.empty()) return m_picture;
    std::optional<std::string> bytes = ReadBytes(m_path);
    std::optional<Picture> picture = bytes ? Picture::Decode(*bytes) : std::nullopt;
    // Width and height were fixed at load, so a file replaced by one of another size is refused.
    if (picture && picture->width == m_width && picture->height == m_height) {
        m_picture = std::move(*picture);
    } else {
        // Changed or broken since it was loaded: transparent at the size the layout has used.
        std::fprintf(stderr, "texture: %s no longer decodes as a %dx%d picture\n",
                     m_path.c_str(), m_width, m_height);
        m_picture = Picture{m_width, m_height,
                            std::vector<std::uint8_t>(static_cast<size_t>(m_width) * m_height * 4)};
    }
    return m_picture;
}

void Texture::ReleasePixels() const {
    if (m_path.empty()) return;
    m_picture = Picture{};
}

bool Texture::AdoptPixels(Picture picture) const {
    if (m_path.empty() || m_picture.IsValid() || !picture.IsValid() ||
        picture.width != m_width || picture.height != m_height)
        return false;
    m_picture = std::move(picture);
    return true;
}

std::shared_ptr<Texture> Texture::FromPicture(Picture picture, std::string name) {
    if (!picture.IsValid()) return nullptr;
    return std::make_shared<Texture>(Private{}, std::move(picture), std::move(name));
}

std::shared_ptr<Texture> Texture::White() {
    static const std::shared_ptr<Texture> white =
        FromPicture(Picture{1, 1, {255, 255, 255, 255}}, "white");
    return white;
}

// The next Load of a path makes a second texture with a new id, even while the old one is in use.
// White is held outside this cache.
void Texture::ClearCache() { Cache().clear(); }

}  // namespace fc
