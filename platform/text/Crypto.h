#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fc {

/// The 16-byte MD5 digest of `bytes`, as raw bytes.
std::string Md5(std::string_view bytes);

/// Two-key Triple DES (encrypt-decrypt-encrypt; key bytes 0-7 are the first and third DES key,
/// 8-15 the second), ECB, PKCS#7 padding: n plain bytes give 8 * (n / 8 + 1) cipher bytes.
/// Returns the empty text when `key16` is not 16 bytes long.
std::string TripleDesEcbEncrypt(std::string_view key16, std::string_view plain);

/// The inverse of `TripleDesEcbEncrypt`. Nullopt for a key that is not 16 bytes, a cipher text
/// that is empty or not a whole number of blocks, or bad padding; no library error stays queued.
std::optional<std::string> TripleDesEcbDecrypt(std::string_view key16, std::string_view cipher);

/// Standard Base64 (RFC 4648 alphabet with + and /), padded with =, no line breaks.
std::string Base64Encode(std::string_view bytes);

/// Strict inverse of `Base64Encode`: nullopt for a length that is not a multiple of 4, a
/// character outside the alphabet (white space included), or misplaced padding.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace fc
