/*
 * Checks how pictures are encoded to PNG, saved, and decoded from PNG or JPEG bytes. Most tests
 * build a known RGBA picture with Gradient, send it through encoding or a file and compare the
 * decoded picture as a whole. The bad inputs are mostly made from a valid PNG by cutting it,
 * flipping bytes or rewriting its header, and decoding must then return nothing.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/Picture.h"
#include "tests/support/TempDir.h"

namespace fc {
namespace {

using TempFolder = test::TempDir;

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string,
    // which then fails to decode in the calling test.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every pixel different, alpha from opaque to clear, so a swapped channel or row shows.
Picture Gradient(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.rgba.push_back(static_cast<std::uint8_t>(x * 40));
            picture.rgba.push_back(static_cast<std::uint8_t>(y * 60));
            picture.rgba.push_back(static_cast<std::uint8_t>(200 - x * 10 - y * 5));
            // The cast wraps modulo 256: in a 5 x 3 picture the last pixel has index 4 + 2 * 5 =
            // 14, and 255 - 280 = -25 becomes 231.
            picture.rgba.push_back(static_cast<std::uint8_t>(255 - (x + y * width) * 20));
        }
    }
    return picture;
}

TEST(Picture, EncodeThenDecodeKeepsEveryPixel) {
    const Picture original = Gradient(5, 3);
    const std::optional<std::string> png = original.EncodePng();
    ASSERT_TRUE(png.has_value());
    // The PNG signature starts with the byte 0x89, so the letters begin at index 1.
    EXPECT_EQ(png->substr(1, 3), "PNG");
    const std::optional<Picture> decoded = Picture::Decode(*png);
    ASSERT_TRUE(decoded.has_value());
    // Exact equality also covers the colours of nearly clear pixels, which would be lost if alpha
    // were multiplied into them.
    EXPECT_EQ(*decoded, original);
}

TEST(Picture, SavePngWritesOrReplacesAFile) {
    TempFolder folder;
    const std::string path = folder.File("shot.png");
    ASSERT_TRUE(Gradient(2, 2).SavePng(path));
    // Both pictures have four pixels and so equally long buffers; only the right width and height
    // tell the new file from the old one.
    ASSERT_TRUE(Gradient(4, 1).SavePng(path));
    const std::optional<Picture> decoded = Picture::Decode(ReadFile(path));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, Gradient(4, 1));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary left beside it
}

TEST(Picture, InvalidPicturesAreNotEncoded) {
    Picture empty;
    Picture shortBuffer = Gradient(3, 3);
    // Leaves 35 bytes where 3 x 3 pixels need 36.
    shortBuffer.rgba.pop_back();
    Picture negative = Gradient(2, 2);
    // The product -2 * -2 * 4 is still 16, the true buffer length, so each side must be checked by
    // its sign and not only through the product.
    negative.width = -2;
    negative.height = -2;
    for (const Picture* picture : {&empty, &shortBuffer, &negative}) {
        EXPECT_FALSE(picture->IsValid());
        EXPECT_FALSE(picture->EncodePng().has_value());
    }
    TempFolder folder;
    EXPECT_FALSE(shortBuffer.SavePng(folder.File("bad.png")));
    // This picture is valid; saving fails because the parent folder does not exist and is not
    // created.
    EXPECT_FALSE(Gradient(2, 2).SavePng(folder.File("missing/x.png")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(Picture, BytesThatAreNoPictureDecodeToNothing) {
    const std::string png = *Gradient(8, 8).EncodePng();
    std::string corrupt = png;
    // Starting at 40 leaves the signature and the header chunk, 33 bytes together, intact, so the
    // damage is met only after a header that reads well.
    for (std::size_t i = 40; i < corrupt.size(); i += 3) {
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"text", "<html><body>Not found</body></html>"},
        {"signature only", png.substr(0, 8)},
        {"truncated", png.substr(0, png.size() / 2)},
        {"corrupt data", corrupt},
        {"zeros", std::string(4096, '\0')},
        {"jpeg marker only", std::string("\xFF\xD8\xFF\xE0", 4)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Picture::Decode(bytes).has_value());
    }
}

TEST(Picture, JpegDecodesToOpaqueRgba) {
    // The image cache re-encodes downloaded JPEGs, so a JPEG must come out in the same layout.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    // The surface has no alpha channel, so the 255 expected below has to be supplied by the
    // decoder.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 100, 50));
    TempFolder folder;
    const std::string path = folder.File("banner.jpg");
    ASSERT_EQ(IMG_SaveJPG(surface, path.c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(surface);

    const std::optional<Picture> decoded = Picture::Decode(ReadFile(path));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 16);
    EXPECT_EQ(decoded->height, 8);
    ASSERT_TRUE(decoded->IsValid());
    for (std::size_t i = 0; i < decoded->rgba.size(); i += 4) {
        // JPEG is lossy, so the colours may be off by a few steps; the alpha value must be exact.
        EXPECT_NEAR(decoded->rgba[i], 200, 6);
        EXPECT_NEAR(decoded->rgba[i + 1], 100, 6);
        EXPECT_NEAR(decoded->rgba[i + 2], 50, 6);
        ASSERT_EQ(decoded->rgba[i + 3], 255);
    }
    // PNG is lossless, so this second round has to match exactly, unlike the JPEG step.
    const std::optional<Picture> again = Picture::Decode(*decoded->EncodePng());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *decoded);
}

// A small PNG whose header claims another size, with the header's checksum made right.
std::string WithClaimedSize(std::string png, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        // After the 8-byte signature, the chunk's length and its type, the width is at bytes 16 to
        // 19 and the height at 20 to 23, highest byte first: 60000 becomes 00 00 EA 60.
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i) {  // chunk type and its 13 bytes of data
        crc ^= static_cast<uint8_t>(png[i]);
        // CRC-32 one bit at a time. The subtraction turns the low bit into a mask of all ones or
        // all zeros, so the polynomial is applied only when that bit is set.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

TEST(Picture, HugeClaimedSizesAreRefusedBeforeDecoding) {
    const std::optional<std::string> png = Gradient(4, 3).EncodePng();
    ASSERT_TRUE(png);
    const auto size = Picture::PngHeaderSize(*png);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, 4);
    EXPECT_EQ(size->second, 3);
    // The text is long enough to hold a header, so it is refused for its signature and not for its
    // length.
    EXPECT_FALSE(Picture::PngHeaderSize("GIF89a and more bytes than a header needs"));
    // A few kilobytes claiming 60000 x 60000 pixels (14 GB of RGBA) give nothing, at once.
    const std::string bomb = WithClaimedSize(*png, 60000, 60000);
    // Reading the header reports the claimed size as it stands; refusing it is left to Decode.
    EXPECT_EQ(Picture::PngHeaderSize(bomb)->first, 60000);
    EXPECT_FALSE(Picture::Decode(bomb));
    // The same rewriting with the true size still decodes, which proves the checksum is right and
    // that the larger claim was refused for its size.
    EXPECT_TRUE(Picture::Decode(WithClaimedSize(*png, 4, 3)));
}

}  // namespace
}  // namespace fc
