#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace fc {

/// A decoded picture in memory: RGBA8, row-major, top row first, no padding between rows.
/// A valid picture has width > 0, height > 0 and rgba.size() == width * height * 4.
/// Plain data: copy and compare freely; no renderer or window is needed to make or encode one.
struct Picture final {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    /// Decodes a PNG or a JPEG (told apart by their signatures) from the raw bytes of a file or
    /// a download. Every other format (GIF, BMP, XCF, ...) and anything that is not a picture
    /// (empty, truncated, text) gives nullopt; it never crashes. The size in the header is read
    /// first: a picture with a side of 0 or more than MAX_PIXELS pixels in all is refused before
    /// any decoding, since a few bytes from a server may otherwise claim gigabytes.
    static constexpr std::int64_t MAX_PIXELS = 4096LL * 4096LL;
    static std::optional<Picture> Decode(const std::string& bytes);
    /// The width and height a PNG's header claims, or nullopt when `bytes` is not a PNG.
    static std::optional<std::pair<std::int64_t, std::int64_t>> PngHeaderSize(const std::string& bytes);
    /// The width and height in a JPEG's frame header (the first SOFn marker), or nullopt when
    /// `bytes` is not a JPEG or ends before its frame header.
    static std::optional<std::pair<std::int64_t, std::int64_t>> JpegHeaderSize(const std::string& bytes);
    /// True when both sides are above 0 and together hold at most MAX_PIXELS pixels.
    static bool IsAcceptableSize(std::int64_t width, std::int64_t height);

    /// True when the size fields and the pixel buffer agree (see above).
    bool IsValid() const;

    /// Returns the picture as the bytes of a PNG file, or nullopt for an invalid picture or an
    /// encoder failure. Alpha is kept.
    std::optional<std::string> EncodePng() const;

    /// Writes EncodePng() to `path`, creating or replacing the file (the folder must exist).
    /// The bytes go to a temporary file beside it that is then renamed, so a failed write
    /// (returns false) never leaves a broken file under `path`.
    bool SavePng(const std::string& path) const;

    friend bool operator==(const Picture&, const Picture&) = default;
};

}  // namespace fc
