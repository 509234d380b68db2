/*
 * Checks the MD5, two-key triple DES and Base64 helpers against known answers, against OpenSSL
 * called directly, and by round trips. Most cipher tests share one key, and RawEncrypt supplies
 * cipher texts that the padding encrypter would not produce itself. The round trip goes the whole
 * way from plain text through cipher bytes and Base64 text and back. Malformed input must come
 * back as an empty optional, with nothing left in OpenSSL's error queue.
 */
#include "platform/text/Crypto.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/text/TextUtil.h"

namespace fc {
namespace {

// An MD5 digest is 16 bytes, just the length of the two 8-byte DES keys the cipher takes.
const std::string SAVE_KEY = Md5("k7rw2nq9vhz04tb8");

// Bad hex gives an empty string, so a mistyped vector fails the comparison that uses it instead of
// reading an empty optional.
std::string FromHex(const char* hex) {
    const auto bytes = ParseHex(hex);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Encrypts whole blocks with no padding, to make cipher texts whose padding is wrong.
std::string RawEncrypt(const char* cipherName, const std::string& key, const std::string& blocks) {
    // The fetched cipher and the context both belong to this function, so both are freed below,
    // once the last call has used them.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, cipherName, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // One spare block, since an update may in general write more than it was given; the resize at
    // the end cuts off what was not used.
    std::string out(blocks.size() + 8, '\0');
    int n = 0;
    int tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    // The null after the key is the IV, which ECB does not use. The key must have the length the
    // named cipher expects: 16 bytes for DES-EDE-ECB, 24 for DES-EDE3-ECB.
    EVP_EncryptInit_ex2(ctx, cipher, reinterpret_cast<const unsigned char*>(key.data()), nullptr,
                        nullptr);
    // This has to follow the init and come before the data. With padding left on, OpenSSL would
    // add a well-formed block of its own after the caller's broken one, and the decrypter would
    // see only that.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, o, &n, reinterpret_cast<const unsigned char*>(blocks.data()),
                      static_cast<int>(blocks.size()));
    EVP_EncryptFinal_ex(ctx, o + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    // For whole blocks the update writes everything and the final call adds nothing: 8 bytes in
    // give n = 8 and tail = 0.
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

TEST(CryptoMd5, DigestsTheSavedNames) {
    EXPECT_EQ(ToHex(Md5("SETTING_SOUND")), "77bad68c49f4f898358e93a37a19e8e9");
    EXPECT_EQ(ToHex(Md5("BEST_SCORE")), "2e0f63905ca2ec579b9f8046ffecb51f");
    EXPECT_EQ(ToHex(Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CryptoTripleDes, MatchesTheDesReferenceWhenBothKeysAreEqual) {
    // E(K) D(K) E(K) is single DES: the classic "Now is t" vector, then a block of padding.
    const std::string k = FromHex("0123456789abcdef");
    // Eight bytes fill a block, so the padding takes a second one and the result is 16 bytes. Only
    // the first block has a reference value.
    const std::string cipher = TripleDesEcbEncrypt(k + k, "Now is t");
    ASSERT_EQ(cipher.size(), 16u);
    EXPECT_EQ(ToHex(cipher.substr(0, 8)), "3fa40e8a984d4815");
}

TEST(CryptoTripleDes, UsesTheFirstHalfOfTheKeyAsTheThirdKey) {
    const std::string block = "8 bytes!";
    // K1 K2 becomes K1 K2 K1, the 24 bytes the three-key cipher wants. Only the first 8 bytes are
    // compared below, because the helper appends a padding block and RawEncrypt does not.
    const std::string threeKeys = SAVE_KEY + SAVE_KEY.substr(0, 8);
    EXPECT_EQ(TripleDesEcbEncrypt(SAVE_KEY, block).substr(0, 8),
              RawEncrypt("DES-EDE3-ECB", threeKeys, block));
}

TEST(CryptoTripleDes, PadsToWholeBlocksAndRoundTrips) {
    struct Case {
        std::string plain;
        size_t base64Size;
        const char* ending;
    };
    // The Base64 length is 4 characters for every 3 bytes begun. A cipher text of 8 bytes gives 12
    // with one '=', 16 bytes give 24 with two, and 24 bytes divide evenly into 32 with none.
    const Case cases[] = {
        {"", 12, "="},
        {"1", 12, "="},
        {"1234567", 12, "="},
        {"12345678", 24, "=="},
        {"123456789", 24, "=="},
        {std::string("\0\xFF\xEF\xBF\xBD\x01 \xED\x95\x9C", 11), 24, "=="},
        {"0123456789abcdef", 32, ""},
    };
    for (const Case& c : cases) {
        const std::string cipher = TripleDesEcbEncrypt(SAVE_KEY, c.plain);
        // Padding is added even to whole blocks: 7 bytes give 8, but 8 bytes give 16. That is how
        // the decrypter can always take the last byte as a padding count.
        EXPECT_EQ(cipher.size(), 8 * (c.plain.size() / 8 + 1)) << c.plain;
        const std::string text = Base64Encode(cipher);
        EXPECT_EQ(text.size(), c.base64Size) << c.plain;
        EXPECT_TRUE(text.ends_with(c.ending)) << text;
        // Text ending in "==" also ends in "=", so this second check is what pins the exact number
        // of signs.
        EXPECT_FALSE(text.ends_with(std::string(c.ending) + "=")) << text;
        // ECB: the same text always stores the same way.
        EXPECT_EQ(TripleDesEcbEncrypt(SAVE_KEY, c.plain), cipher);
        const auto back = Base64Decode(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(TripleDesEcbDecrypt(SAVE_KEY, *back), c.plain);
    }
}

TEST(CryptoTripleDes, RejectsBrokenCipherTextsCleanly) {
    // Five bytes and three of padding make a single block, so the cases cut from it are 7 and 9
    // bytes long.
    const std::string good = TripleDesEcbEncrypt(SAVE_KEY, "12345");
    struct Case {
        const char* what;
        std::string cipher;
    };
    // Valid padding is 1 to 8 bytes, each holding the count. 0 and 9 fall outside that range, and
    // a last byte of 2 after a 3 breaks the rule that they all agree.
    const Case cases[] = {
        {"empty", ""},
        {"short block", good.substr(0, 7)},
        {"one byte over", good + "x"},
        {"padding byte 0", RawEncrypt("DES-EDE-ECB", SAVE_KEY, std::string("ABCDEFG\0", 8))},
        {"padding byte 9", RawEncrypt("DES-EDE-ECB", SAVE_KEY, "ABCDEFG\x09")},
        {"padding bytes differ", RawEncrypt("DES-EDE-ECB", SAVE_KEY, "ABCDEF\x03\x02")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TripleDesEcbDecrypt(SAVE_KEY, c.cipher), std::nullopt) << c.what;
        // OpenSSL queues errors per thread, so one left here could be taken by a later call for
        // its own failure. Peeking does not remove it.
        EXPECT_EQ(ERR_peek_error(), 0u) << c.what;
    }
    EXPECT_EQ(TripleDesEcbDecrypt(SAVE_KEY.substr(0, 15), good), std::nullopt);
    // The encrypter reports a bad key with an empty string, which cannot be mistaken for a result
    // because padding makes real output at least 8 bytes.
    EXPECT_EQ(TripleDesEcbEncrypt(SAVE_KEY.substr(0, 15), "x"), "");
}

TEST(CryptoBase64, EncodesTheReferenceVectors) {
    // The last case reaches the two symbols outside letters and digits: FB FF 00 splits into the
    // six-bit values 62, 63, 60 and 0, written "+/8A".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\x00", 3), "+/8A"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Encode(bytes), text);
        EXPECT_EQ(Base64Decode(text), bytes) << text;
    }
}

// The decoder is strict: missing, surplus or misplaced '=' signs, whitespace, and the URL
// alphabet's '-' and '_' all fail the whole text instead of being skipped.
TEST(CryptoBase64, RejectsAnythingButPaddedStandardText) {
    for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "====", "Zm9v\n", "Zm 9", "Zg=a",
                            "=Zg=", "Zm-v", "Zm_v", "Zm9vYmFy===="}) {
        EXPECT_EQ(Base64Decode(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace fc
