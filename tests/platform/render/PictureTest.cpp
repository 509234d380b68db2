/*
 * Checks the conversion between encoded image bytes and plain RGBA pixels, and the size limits
 * that guard it. Good pictures go through encoding, saving and decoding and must come back equal.
 * Bad input is made by hand: small builders assemble PNG, JPEG, GIF, BMP and XCF bytes or patch
 * the size in a real header, and Decode must return nothing for it. Matching inputs with an honest
 * size are decoded as well, which shows that a refusal comes from the claimed size and not from a
 * badly built file.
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

// A file that cannot be opened gives an empty string, so callers see a failed decode and not an
// error from here.
std::string ReadFile(const std::filesystem::path& path) {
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
            // Alpha falls by 20 a pixel and wraps as a byte: in a 5 x 3 picture pixel 12 has 15
            // and pixel 13, at -5, has 251.
            picture.rgba.push_back(static_cast<std::uint8_t>(255 - (x + y * width) * 20));
        }
    }
    return picture;
}

TEST(Picture, EncodeThenDecodeKeepsEveryPixel) {
    const Picture original = Gradient(5, 3);
    const std::optional<std::string> png = original.EncodePng();
    ASSERT_TRUE(png.has_value());
    // A PNG signature starts with the byte 0x89, so the letters begin at offset 1.
    EXPECT_EQ(png->substr(1, 3), "PNG");
    const std::optional<Picture> decoded = Picture::Decode(*png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, original);
}

TEST(Picture, SavePngWritesOrReplacesAFile) {
    TempFolder folder;
    const std::string path = folder.File("shot.png");
    ASSERT_TRUE(Gradient(2, 2).SavePng(path));
    // The second picture has another shape, so a save that left the first file in place would show
    // in the decoded size.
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
    // A 3 x 3 picture needs 36 bytes; this leaves 35.
    shortBuffer.rgba.pop_back();
    Picture negative = Gradient(2, 2);
    // The product of -2 and -2 is 4, which matches the 16 bytes held, so a check of the buffer
    // length alone would accept this picture. The sign of each side has to be tested too.
    negative.width = -2;
    negative.height = -2;
    for (const Picture* picture : {&empty, &shortBuffer, &negative}) {
        EXPECT_FALSE(picture->IsValid());
        EXPECT_FALSE(picture->EncodePng().has_value());
    }
    TempFolder folder;
    EXPECT_FALSE(shortBuffer.SavePng(folder.File("bad.png")));
    EXPECT_FALSE(Gradient(2, 2).SavePng(folder.File("missing/x.png")));
    // Neither refused save may leave an empty file or create the missing folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(Picture, BytesThatAreNoPictureDecodeToNothing) {
    const std::string png = *Gradient(8, 8).EncodePng();
    std::string corrupt = png;
    // The signature and the IHDR chunk take the first 33 bytes. Starting at 40 keeps the size
    // readable, so the damage is met in the chunks that follow and not in the header.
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
    // One flat colour keeps JPEG loss small, so the decoded channels can be held to a tolerance of
    // 6.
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
        EXPECT_NEAR(decoded->rgba[i], 200, 6);
        EXPECT_NEAR(decoded->rgba[i + 1], 100, 6);
        EXPECT_NEAR(decoded->rgba[i + 2], 50, 6);
        // JPEG stores no alpha, so the decoder has to fill it in, and the value must be exact.
        ASSERT_EQ(decoded->rgba[i + 3], 255);
    }
    const std::optional<Picture> again = Picture::Decode(*decoded->EncodePng());
    ASSERT_TRUE(again.has_value());
    // PNG is lossless, so after the first lossy decode a further round trip may not change a byte.
    EXPECT_EQ(*again, *decoded);
}

// A small PNG whose header claims another size, with the header's checksum made right.
std::string WithClaimedSize(std::string png, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        // Width sits at offset 16 and height at 20, after the 8-byte signature, the chunk length
        // and the chunk type. Both are big-endian: 60000 is written as 00 00 EA 60.
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // This is the CRC-32 that PNG uses. With a stale checksum a decoder could refuse the file for
    // that reason, and the test would say nothing about the size.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i) {  // chunk type and its 13 bytes of data
        crc ^= static_cast<uint8_t>(png[i]);
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    // The checksum follows the 13 data bytes, at offsets 29 to 32, high byte first.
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
    EXPECT_FALSE(Picture::PngHeaderSize("GIF89a and more bytes than a header needs"));
    // A few kilobytes claiming 60000 x 60000 pixels (14 GB of RGBA) give nothing, at once.
    const std::string bomb = WithClaimedSize(*png, 60000, 60000);
    // Reading the header reports the claimed size as it stands; it is Decode that turns it down.
    EXPECT_EQ(Picture::PngHeaderSize(bomb)->first, 60000);
    EXPECT_FALSE(Picture::Decode(bomb));
    // Patching in the true size must still decode, which proves the offsets and the checksum above
    // are right.
    EXPECT_TRUE(Picture::Decode(WithClaimedSize(*png, 4, 3)));
}

}  // namespace
}  // namespace fc

namespace fc {
namespace {

// Takes ints because a braced list of char would reject constants such as 0xFF as narrowing where
// char is signed.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// The shift binds tighter than the mask, so this is (v >> 8) & 0xFF. Be16(0xB640) gives B6 40 and
// Le16 gives 40 B6. PNG and JPEG fields are big-endian, GIF and BMP fields little-endian.
std::string Be16(std::uint32_t v) { return Bytes({int(v >> 8 & 0xFF), int(v & 0xFF)}); }
std::string Le16(std::uint32_t v) { return Bytes({int(v & 0xFF), int(v >> 8 & 0xFF)}); }
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be32(std::uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// A JPEG small enough to mail, complete up to its scan, whose frame header claims
// `width` x `height`. `sof` picks baseline (0xC0) or progressive (0xC2).
std::string TinyJpeg(std::uint32_t width, std::uint32_t height, int sof = 0xC0) {
    std::string jpeg = Bytes({0xFF, 0xD8});
    // A segment length counts its own two bytes but not the marker: 2 + 5 for the name + 9 = 16.
    // The explicit 5 keeps the zero byte that ends the name.
    jpeg += Bytes({0xFF, 0xE0}) + Be16(16) + std::string("JFIF\0", 5) +
            Bytes({1, 1, 0, 0, 1, 0, 1, 0, 0});
    // Length 67 is 2 + 1 table id + 64 entries. The entries are all 1, as a zero divisor would not
    // be valid.
    jpeg += Bytes({0xFF, 0xDB}) + Be16(67) + Bytes({0}) + std::string(64, '\x01');
    // Height comes before width in a frame header. Length 11 covers the precision, both sizes, the
    // component count and three bytes for the single grey component.
    jpeg += Bytes({0xFF, sof}) + Be16(11) + Bytes({8}) + Be16(height) + Be16(width) +
            Bytes({1, 1, 0x11, 0});
    // One-code Huffman tables for DC and AC: every block is flat grey.
    jpeg += Bytes({0xFF, 0xC4}) + Be16(20) + Bytes({0x00, 1}) + std::string(15, '\0') + Bytes({0});
    // Length 20 is 2 + 1 table id + 16 code counts + 1 symbol. The counts give a single one-bit
    // code, for symbol 0; the id 0x10 marks the AC table.
    jpeg += Bytes({0xFF, 0xC4}) + Be16(20) + Bytes({0x10, 1}) + std::string(15, '\0') + Bytes({0});
    jpeg += Bytes({0xFF, 0xDA}) + Be16(8) + Bytes({1, 1, 0x00, 0, 63, 0});
    // Each 8 x 8 block takes two zero bits, one for DC and one for end of block. A 16 x 16 picture
    // has four blocks, so these two bytes are enough for it; then comes the end marker.
    jpeg += Bytes({0x00, 0x00, 0xFF, 0xD9});
    return jpeg;
}

// Returns the bytes of a real encoder's file, JPEG or BMP, or an empty string on failure. Callers
// must check for that, since empty input is refused by Decode and would pass as an expected
// refusal.
std::string SurfaceBytes(bool jpeg, int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) return {};
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 30, 160, 90));
    test::TempDir folder("picture");
    const std::string path = folder.File("out");
    const int status = jpeg ? IMG_SaveJPG(surface, path.c_str(), 90) : SDL_SaveBMP(surface, path.c_str());
    // Freed before the status is looked at, so a failed save releases the surface as well.
    SDL_FreeSurface(surface);
    return status == 0 ? ReadFile(path) : std::string();
}

// Overwrites the size in the first frame header of a real JPEG.
std::string WithJpegSize(std::string jpeg, std::uint32_t width, std::uint32_t height) {
    // The search starts after the two-byte start marker. From the 0xFF the header holds marker,
    // length and precision in 5 bytes, then height and width, so the bound keeps all the bytes
    // written inside the string. Without a baseline frame header the data comes back unchanged.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (static_cast<std::uint8_t>(jpeg[i]) == 0xFF && static_cast<std::uint8_t>(jpeg[i + 1]) == 0xC0) {
            jpeg.replace(i + 5, 2, Be16(height));
            jpeg.replace(i + 7, 2, Be16(width));
            break;
        }
    }
    return jpeg;
}

TEST(Picture, RealJpegAndPngDecodeAtTheirHeaderSize) {
    const std::string jpeg = SurfaceBytes(true, 24, 10);
    ASSERT_FALSE(jpeg.empty()) << IMG_GetError();
    // The encoder writes APP0, DQT and friends before the frame header: the walk skips them.
    EXPECT_EQ(Picture::JpegHeaderSize(jpeg), (std::pair<std::int64_t, std::int64_t>{24, 10}));
    const std::optional<Picture> fromJpeg = Picture::Decode(jpeg);
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromJpeg->width, 24);
    EXPECT_EQ(fromJpeg->height, 10);

    const std::string png = *Gradient(7, 5).EncodePng();
    // Each header reader must turn down the other format, so one file cannot be measured by both.
    EXPECT_FALSE(Picture::JpegHeaderSize(png));
    EXPECT_FALSE(Picture::PngHeaderSize(jpeg));
    EXPECT_EQ(Picture::Decode(png), Gradient(7, 5));
}

TEST(Picture, HostileAndForeignFilesAreRefusedBeforeDecoding) {
    const std::string png = *Gradient(4, 3).EncodePng();
    const std::string jpeg = SurfaceBytes(true, 16, 8);
    const std::string bmp = SurfaceBytes(false, 4, 4);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(bmp.empty());
    // The classic 1x1 GIF: a real picture, but not a format the game takes.
    const std::string smallGif = std::string("GIF89a") + Le16(1) + Le16(1) + Bytes({0x80, 0, 0}) +
                                 Bytes({0, 0, 0, 255, 255, 255}) + Bytes({0x2C}) + Le32(0) +
                                 Le16(1) + Le16(1) + Bytes({0, 2, 2, 0x44, 0x01, 0, 0x3B});
    // 35 bytes whose screen and image claim 65535 x 65535.
    const std::string hugeGif = std::string("GIF89a") + Le16(0xFFFF) + Le16(0xFFFF) +
                                Bytes({0, 0, 0, 0x2C}) + Le32(0) + Le16(0xFFFF) + Le16(0xFFFF) +
                                Bytes({0, 2, 2, 0x44, 0x01, 0, 0x3B}) + std::string(4, '\0');
    // The 14-byte file header and 40-byte info header make the pixel offset 54, and 16 bytes of
    // pixels make the file size 70. Only the dimensions are untrue: 40000 x 40000 at 24 bits would
    // need 4.8 GB.
    const std::string hugeBmp = std::string("BM") + Le32(70) + Le32(0) + Le32(54) + Le32(40) +
                                Le32(40000) + Le32(40000) + Le16(1) + Le16(24) + Le32(0) +
                                Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + std::string(16, '\0');
    // The explicit length 14 keeps the zero byte in the signature, where a plain C string would
    // end.
    const std::string hugeXcf = std::string("gimp xcf file\0", 14) + Be32(0x7FFFFFFF) +
                                Be32(0x7FFFFFFF) + Be32(0);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cases cover oversized claims, zero sides, other formats and broken structure. In the PNG
    // cases, substr(0, 33) keeps just the signature and IHDR so that another chunk can be
    // attached, and dropping 6 bytes cuts the 12-byte IEND chunk in half.
    const std::vector<Case> cases = {
        {"tiny JPEG claiming 16448 x 46656", TinyJpeg(16448, 46656)},
        {"tiny progressive JPEG claiming 65535 x 65535", TinyJpeg(65535, 65535, 0xC2)},
        {"tiny JPEG one pixel over the cap", TinyJpeg(4097, 4096)},
        {"JPEG whose height comes later (DNL)", TinyJpeg(64, 0)},
        {"JPEG of zero width", TinyJpeg(0, 64)},
        {"real JPEG patched to 20000 x 20000", WithJpegSize(jpeg, 20000, 20000)},
        {"JPEG ending inside its frame header", TinyJpeg(16, 16).substr(0, 110)},
        {"JPEG with a scan before any frame header",
         Bytes({0xFF, 0xD8, 0xFF, 0xDA}) + Be16(8) + Bytes({1, 1, 0, 0, 63, 0, 0xFF, 0xD9})},
        {"PNG claiming 4294967295 x 4294967295 (a 64-bit product overflows)",
         WithClaimedSize(png, 0xFFFFFFFFu, 0xFFFFFFFFu)},
        {"PNG claiming 2147483647 x 2147483647", WithClaimedSize(png, 0x7FFFFFFFu, 0x7FFFFFFFu)},
        {"PNG one pixel over the cap", WithClaimedSize(png, 4097, 4096)},
        {"PNG of zero width", WithClaimedSize(png, 0, 3)},
        {"small GIF", smallGif},
        {"GIF claiming 65535 x 65535", hugeGif},
        {"real BMP", bmp},
        {"BMP claiming 40000 x 40000", hugeBmp},
        {"XCF claiming 2147483647 x 2147483647", hugeXcf},
        {"text", "GIF or PNG? neither: just words"},
        // SDL_image ignores a short read, so libpng rereads stale bytes: this one looped forever.
        {"PNG ending after an ancillary chunk, with no IEND",
         std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(9) + Be32(9) +
             Bytes({8, 2, 0, 0, 1}) + Be32(0x18F4A1D1) + Be32(6) + "tRNS" + std::string(6, '\0') +
             Be32(0xFFD8FF6E)},
        {"PNG cut inside its IEND", png.substr(0, png.size() - 6)},
        // A JPEG signature and a frame header of 257 x 26377 that "<svg" spells: SDL_image's
        // own check takes it for no JPEG, and its typed load then tried the SVG reader.
        {"JPEG signature before an SVG",
         Bytes({0xFF, 0xD8, 0xFF, 0xC0}) + "<svg\t\x01\x01=\"x\" width=\"4\" height=\"4\">" +
             "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>"},
        {"PNG whose chunk claims more bytes than follow",
         png.substr(0, 33) + Be32(0x7FFFFFF0) + "tEXt" + std::string(20, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Picture::Decode(c.bytes));
    }
    // The same small files at an honest size still load, so the refusals above are the size's.
    EXPECT_TRUE(Picture::Decode(WithJpegSize(jpeg, 16, 8)));
    EXPECT_TRUE(Picture::Decode(TinyJpeg(16, 16)));
    EXPECT_TRUE(Picture::Decode(WithClaimedSize(png, 4, 3)));
    EXPECT_TRUE(Picture::Decode(png + "bytes after the IEND are no matter"));
    // The size of a refused picture can still be read from its header.
    EXPECT_EQ(Picture::JpegHeaderSize(TinyJpeg(16448, 46656)),
              (std::pair<std::int64_t, std::int64_t>{16448, 46656}));
}

TEST(Picture, SizeCapHoldsAtItsEdges) {
    struct Case {
        std::int64_t width;
        std::int64_t height;
        bool ok;
    };
    // The limit is on the pixel count, not on each side: 1 x 16777216 passes just as 4096 x 4096
    // does, and one pixel more fails. The product of -4 and -4 is a harmless-looking 16, so the
    // sides need their own check, and INT64_MAX x 2 overflows if simply multiplied.
    const std::vector<Case> cases = {
        {4096, 4096, true},      {4097, 4096, false},     {1, 4096 * 4096, true},
        {1, 4096 * 4096 + 1, false}, {0, 10, false},      {10, 0, false},
        {-4, -4, false},         {0xFFFFFFFFLL, 0xFFFFFFFFLL, false},
        {INT64_MAX, 2, false},   {2, INT64_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(Picture::IsAcceptableSize(c.width, c.height), c.ok);
    }
}

}  // namespace
}  // namespace fc
