#include "platform/render/Picture.h"

#include "platform/render/ImageLib.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fc {

namespace {

constexpr int BYTES_PER_PIXEL = 4;

// SDL2 has no growable memory stream, so the PNG encoder writes through this one.
struct MemoryWriter {
    std::string bytes;
    std::size_t position = 0;
};

MemoryWriter& WriterOf(SDL_RWops* rw) {
    return *static_cast<MemoryWriter*>(rw->hidden.unknown.data1);
}

Sint64 WriterSize(SDL_RWops* rw) { return static_cast<Sint64>(WriterOf(rw).bytes.size()); }

Sint64 WriterSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryWriter& writer = WriterOf(rw);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) {
        base = static_cast<Sint64>(writer.position);
    } else if (whence == RW_SEEK_END) {
        base = static_cast<Sint64>(writer.bytes.size());
    }
    const Sint64 target = base + offset;
    if (target < 0) {
        return SDL_SetError("seek before the start of a memory stream");
    }
    writer.position = static_cast<std::size_t>(target);
    return target;
}

std::size_t WriterRead(SDL_RWops* rw, void* out, std::size_t size, std::size_t count) {
    MemoryWriter& writer = WriterOf(rw);
    if (size == 0 || writer.position >= writer.bytes.size()) {
        return 0;
    }
    const std::size_t whole = std::min(count, (writer.bytes.size() - writer.position) / size);
    std::memcpy(out, writer.bytes.data() + writer.position, whole * size);
    writer.position += whole * size;
    return whole;
}

std::size_t WriterWrite(SDL_RWops* rw, const void* in, std::size_t size, std::size_t count) {
    MemoryWriter& writer = WriterOf(rw);
    const std::size_t length = size * count;
    if (writer.position + length > writer.bytes.size()) {
        writer.bytes.resize(writer.position + length);
    }
    std::memcpy(writer.bytes.data() + writer.position, in, length);
    writer.position += length;
    return count;
}

int WriterClose(SDL_RWops* /*rw*/) { return 0; }

// SDL_image's PNG reader ignores short reads: past the end of the bytes libpng sees its last
// chunk again and again, and a cut-off ancillary chunk repeats forever. So every chunk must lie
// whole within the bytes, up to the IEND that ends the file.
bool PngChunksComplete(const std::string& bytes) {
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        std::size_t length = 0;
        for (std::size_t i = 0; i < 4; ++i)
            length = (length << 8) | static_cast<std::uint8_t>(bytes[at + i]);
        // Length, type and CRC around the data.
        if (length > bytes.size() - at - 12) return false;
        const bool end = bytes.compare(at + 4, 4, "IEND") == 0;
        at += 12 + length;
        if (end) return true;
    }
    return false;
}

}  // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> Picture::PngHeaderSize(const std::string& bytes) {
    static const char SIGNATURE[] = "\x89PNG\r\n\x1a\n";
    // Signature, then the IHDR chunk: length, type, width and height as big-endian words.
    if (bytes.size() < 24 || bytes.compare(0, 8, SIGNATURE, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto word = [&bytes](std::size_t at) {
        std::int64_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
        return v;
    };
    return std::pair{word(16), word(20)};
}

std::optional<std::pair<std::int64_t, std::int64_t>> Picture::JpegHeaderSize(const std::string& bytes) {
    auto byte = [&bytes](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
    if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (byte(at) != 0xFF) return std::nullopt;
        // Any number of 0xFF may pad before the marker code.
        while (at < bytes.size() && byte(at) == 0xFF) ++at;
        if (at >= bytes.size()) return std::nullopt;
        const std::uint8_t marker = byte(at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        // Image data or the end before any frame header: nothing to size.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00) return std::nullopt;
        if (at + 2 > bytes.size()) return std::nullopt;
        const std::size_t length = (std::size_t{byte(at)} << 8) | byte(at + 1);
        if (length < 2) return std::nullopt;
        // SOF0..SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        if (frame) {
            // Length, precision, then height and width as big-endian 16-bit numbers.
            if (length < 7 || at + 7 > bytes.size()) return std::nullopt;
            const std::int64_t height = (std::int64_t{byte(at + 3)} << 8) | byte(at + 4);
            const std::int64_t width = (std::int64_t{byte(at + 5)} << 8) | byte(at + 6);
            return std::pair{width, height};
        }
        at += length;
    }
    return std::nullopt;
}

bool Picture::IsAcceptableSize(std::int64_t width, std::int64_t height) {
    // Divided, not multiplied: two 32-bit sides overflow a signed 64-bit product.
    return width > 0 && height > 0 && width <= MAX_PIXELS && height <= MAX_PIXELS / width;
}

std::optional<Picture> Picture::Decode(const std::string& bytes) {
    // SDL refuses an empty buffer and measures streams in int.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    // Only the two formats the content server sends; every other loader is attack surface.
    bool png = false;
    std::optional<std::pair<std::int64_t, std::int64_t>> size;
    if ((size = PngHeaderSize(bytes))) {
        if (!PngChunksComplete(bytes)) return std::nullopt;
        png = true;
    } else {
        size = JpegHeaderSize(bytes);
    }
    if (!size || !IsAcceptableSize(size->first, size->second)) {
        return std::nullopt;
    }
    // Without the library every picture is a broken one.
    const ImageLib* image = ImageLib::Get();
    if (image == nullptr) {
        return std::nullopt;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) {
        return std::nullopt;
    }
    // That format's own loader, never IMG_LoadTyped_RW: it takes the type only for formats
    // without a signature and otherwise tries every reader whose check matches (an SVG
    // anywhere in the first bytes), whatever size that reader then allocates.
    SDL_Surface* decoded = nullptr;
    if (png ? image->isPNG(source) : image->isJPG(source)) {
        decoded = png ? image->LoadPNG_RW(source) : image->LoadJPG_RW(source);
    }
    SDL_RWclose(source);
    if (decoded == nullptr) {
        return std::nullopt;
    }
    // Whatever the file held (palette, grey, RGB, colour key), callers get one layout.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (converted == nullptr) {
        return std::nullopt;
    }

    std::optional<Picture> result;
    if (IsAcceptableSize(converted->w, converted->h) && SDL_LockSurface(converted) == 0) {
        Picture picture;
        picture.width = converted->w;
        picture.height = converted->h;
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * BYTES_PER_PIXEL;
        picture.rgba.resize(rowBytes * static_cast<std::size_t>(picture.height));
        const auto* pixels = static_cast<const std::uint8_t*>(converted->pixels);
        for (int y = 0; y < picture.height; ++y) {
            std::memcpy(picture.rgba.data() + rowBytes * static_cast<std::size_t>(y),
                        pixels + static_cast<std::ptrdiff_t>(converted->pitch) * y, rowBytes);
        }
        SDL_UnlockSurface(converted);
        result = std::move(picture);
    }
    SDL_FreeSurface(converted);
    return result;
}

bool Picture::IsValid() const {
    if (width <= 0 || height <= 0 || width > INT_MAX / BYTES_PER_PIXEL) {
        return false;
    }
    return rgba.size() ==
           static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * BYTES_PER_PIXEL;
}

std::optional<std::string> Picture::EncodePng() const {
    const ImageLib* image = IsValid() ? ImageLib::Get() : nullptr;
    if (image == nullptr) {
        return std::nullopt;
    }
    // The surface only borrows the pixels; the encoder reads them and never writes.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                           32, width * BYTES_PER_PIXEL, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return std::nullopt;
    }
    SDL_RWops* sink = SDL_AllocRW();
    if (sink == nullptr) {
        SDL_FreeSurface(surface);
        return std::nullopt;
    }
    MemoryWriter writer;
    sink->type = SDL_RWOPS_UNKNOWN;
    sink->hidden.unknown.data1 = &writer;
    sink->size = WriterSize;
    sink->seek = WriterSeek;
    sink->read = WriterRead;
    sink->write = WriterWrite;
    sink->close = WriterClose;

    const int status = image->SavePNG_RW(surface, sink, 0);
    SDL_FreeRW(sink);
    SDL_FreeSurface(surface);
    if (status != 0 || writer.bytes.empty()) {
        return std::nullopt;
    }
    return std::move(writer.bytes);
}

bool Picture::SavePng(const std::string& path) const {
    const std::optional<std::string> png = EncodePng();
    if (!png || path.empty()) {
        return false;
    }
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(png->data(), static_cast<std::streamsize>(png->size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace fc
