/*
 * Makes random values and hashes with OpenSSL and gives bytes out as hex text, two digits for
 * each. A failed generator or hash shows only in the value, an empty string or 0, so callers must
 * test for it.
 */
#include "board/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace board {

namespace {

std::string Hex(const unsigned char* data, size_t size) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += DIGITS[data[i] >> 4];
        out += DIGITS[data[i] & 15];
    }
    return out;
}

}  // namespace

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) return {};
    return Hex(buf.data(), buf.size());
}

long long RandomBelow(long long limit) {
    if (limit < 1) return 0;
    const unsigned long long range = static_cast<unsigned long long>(limit);
    // Draws above the last whole multiple of the range are dropped, so that every value is as likely.
    const unsigned long long top = ~0ULL - (~0ULL % range);
    for (;;) {
        unsigned long long v = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) return 0;
        // For limit 10, top is 2^64 - 6, a multiple of 10, and a v of 27 gives 7 + 1 = 8.
        if (v < top) return static_cast<long long>(v % range) + 1;
    }
}

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
    return Hex(digest, size);
}

bool SameSecret(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp needs equal sizes, so the length is compared first and may show in the time.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace board
