#include "platform/render/Texture.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace fc {
namespace {

std::atomic<uint64_t> s_nextId{1};

std::unordered_map<std::string, std::shared_ptr<Texture>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<Texture>> cache;
    return cache;
}

bool AllOpaqueWhite(const Picture& p) {
    // Only small pictures are checked: a big white one is rare and costs a full scan.
    if (p.width * p.height > 256) return false;
    for (std::uint8_t byte : p.rgba)
        if (byte != 255) return false;
    return true;
}

}  // namespace

Texture::Texture(Private, Picture picture, std::string name)
    : m_picture(std::move(picture)), m_name(std::move(name)), m_id(s_nextId++) {
    m_solidWhite = AllOpaqueWhite(m_picture);
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "texture: cannot open %s\n", path.c_str());
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<Picture> picture = Picture::Decode(bytes);
    if (!picture) {
        std::fprintf(stderr, "texture: %s is not a picture\n", path.c_str());
        return nullptr;
    }
    auto texture = FromPicture(std::move(*picture), std::filesystem::path(path).stem().string());
    cache.emplace(path, texture);
    return texture;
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

void Texture::ClearCache() { Cache().clear(); }

}  // namespace fc
