#include "platform/text/Crypto.h"

#include <climits>
#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace fc {

namespace {

constexpr size_t KEY_SIZE = 16;
constexpr size_t BLOCK_SIZE = 8;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Fetched once and kept for the whole run. Two-key Triple DES is still in OpenSSL 3's default
// provider; should a build move it to the legacy one, that is loaded (with the default one, which
// stops loading by itself once any provider is loaded explicitly).
const EVP_CIPHER* TwoKeyTripleDes() {
    static const EVP_CIPHER* s_cipher = [] {
        EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "DES-EDE-ECB", nullptr);
        if (!cipher) {
            ERR_clear_error();
            OSSL_PROVIDER_load(nullptr, "legacy");
            OSSL_PROVIDER_load(nullptr, "default");
            cipher = EVP_CIPHER_fetch(nullptr, "DES-EDE-ECB", nullptr);
            ERR_clear_error();
        }
        return cipher;
    }();
    return s_cipher;
}

// Runs the cipher over `input` in one go; nullopt on any failure, with the error queue emptied so
// that a bad stored value leaves no trace for the next caller.
std::optional<std::string> RunCipher(bool encrypt, std::string_view key16, std::string_view input) {
    const EVP_CIPHER* cipher = TwoKeyTripleDes();
    if (!cipher || key16.size() != KEY_SIZE || input.size() > INT_MAX - BLOCK_SIZE) {
        return std::nullopt;
    }
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        !EVP_CipherInit_ex2(ctx.get(), cipher, Bytes(key16), nullptr, encrypt ? 1 : 0, nullptr)) {
        ERR_clear_error();
        return std::nullopt;
    }
    std::string output(input.size() + BLOCK_SIZE, '\0');
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int updated = 0;
    int finished = 0;
    if (!EVP_CipherUpdate(ctx.get(), out, &updated, Bytes(input), static_cast<int>(input.size())) ||
        !EVP_CipherFinal_ex(ctx.get(), out + updated, &finished)) {
        ERR_clear_error();
        return std::nullopt;
    }
    output.resize(static_cast<size_t>(updated + finished));
    return output;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Md5(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr)) {
        ERR_clear_error();
        return {};
    }
    return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string TripleDesEcbEncrypt(std::string_view key16, std::string_view plain) {
    return RunCipher(true, key16, plain).value_or(std::string());
}

std::optional<std::string> TripleDesEcbDecrypt(std::string_view key16, std::string_view cipher) {
    if (cipher.empty() || cipher.size() % BLOCK_SIZE != 0) {
        return std::nullopt;
    }
    return RunCipher(false, key16, cipher);
}

std::string Base64Encode(std::string_view bytes) {
    if (bytes.size() > (INT_MAX / 4) * 3 - 3) {
        return {};
    }
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), Bytes(bytes),
                                     static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(size));
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0 || text.size() > INT_MAX) {
        return std::nullopt;
    }
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    // EVP_DecodeBlock tolerates white space and stray padding; the saved data must not.
    for (size_t i = 0; i + padding < text.size(); ++i) {
        if (Base64Value(text[i]) < 0) {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::string();
    }
    std::string bytes(text.size() / 4 * 3, '\0');
    const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()), Bytes(text),
                                     static_cast<int>(text.size()));
    if (size < 0) {
        ERR_clear_error();
        return std::nullopt;
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    bytes.resize(static_cast<size_t>(size) - padding);
    return bytes;
}

}  // namespace fc
