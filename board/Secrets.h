// Random identifiers, token hashes and their comparison, on OpenSSL.
#pragma once

#include <string>

namespace board {

/// `bytes` random bytes from OpenSSL's generator, as lower-case hex. Empty when it failed.
std::string RandomHex(size_t bytes);
/// A random number in 1..limit (limit >= 1); 0 when the generator failed.
long long RandomBelow(long long limit);
/// SHA-256 of `text`, lower-case hex.
std::string Sha256Hex(const std::string& text);
/// Equal strings, in a time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b);

}  // namespace board
