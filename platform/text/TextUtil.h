#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fc {

/// Appends `codePoint` encoded as UTF-8 (1 to 4 bytes). Values above U+10FFFF and surrogates
/// append U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

/// Decodes arbitrary bytes as UTF-8 text the way the saved-data keys were made, returning the
/// text as valid UTF-8. Lead bytes C0-FD start sequences of 2 to 6 bytes; a sequence broken by a
/// byte outside 80-BF, or cut off by the end, gives one U+FFFD per byte taken into it and the
/// breaking byte is read afresh. A complete sequence that is overlong or a surrogate below
/// U+10000, or lies above U+10FFFF, gives one U+FFFD per byte; any other gives its character.
/// Stray bytes 80-BF, FE and FF give one U+FFFD each.
std::string Utf8DecodeLenient(std::string_view bytes);

/// A decimal number and nothing else: an optional minus sign and one or more ASCII digits, no
/// white space, no plus sign, no trailing text. Nullopt when it does not parse or lies outside
/// [min, max]. Options, records and stored numbers all read through this.
std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t min = INT64_MIN,
                                        int64_t max = INT64_MAX);

/// Parses a decimal int32: optional white space (tab, line feed, vertical tab, form feed,
/// carriage return, space) around an optional + or - sign and one or more ASCII digits. No group
/// separators, no white space between sign and digits. Nullopt when the text does not parse or
/// the number does not fit.
std::optional<int32_t> ParseInt32(std::string_view text);

/// Plain decimal: a minus sign for negative numbers, no separators, no leading zeros.
std::string FormatInt(int64_t value);

/// The invariant-culture "N<decimals>" format: commas between groups of three integer digits, a
/// point and exactly `decimals` (clamped to 0-99) fraction digits. The value is taken to 15
/// significant digits, then rounded half away from zero; a result of zero carries no minus sign.
/// NaN gives "NaN", infinities "Infinity" and "-Infinity".
std::string FormatN(double value, int decimals);
/// As above for a single-precision value, which is taken to 7 significant digits first, so that
/// 0.105f (stored as 0.10499999...) gives "0.11" with two decimals.
std::string FormatN(float value, int decimals);

/// A composite format as the interface texts use it: "{i}" becomes args[i]; a brace that does
/// not open a known index stays as it is ("{9}" with one argument, "{x}", a lone "{").
std::string FormatText(std::string_view format, const std::vector<std::string>& args);

/// Every occurrence of `from` (not empty) replaced by `to`, left to right; a replacement is never
/// searched again.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

/// Two lowercase hexadecimal digits per byte.
std::string ToHex(std::string_view bytes);

/// Exactly two hexadecimal digits (either case) as a byte; nullopt otherwise.
std::optional<uint8_t> ParseHexByte(std::string_view twoDigits);
/// An even number of hexadecimal digits (either case) as bytes; nullopt otherwise.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view digits);

/// Percent-encodes UTF-8 text for a URL query: A-Z a-z 0-9 - . _ ~ are kept, every other byte
/// becomes %XX (upper case), a space included (%20).
std::string UrlEncode(std::string_view text);

/// True when every lead byte has its continuation bytes: 00-7F alone, C2-DF with one, E0-EF with
/// two, F0-F4 with three, each continuation 80-BF. Only lead bytes and lengths are checked: an
/// overlong three- or four-byte form, a surrogate or a value above U+10FFFF passes, as the board
/// has always taken its names and records. C0, C1, F5-FF, a stray 80-BF and a cut-off sequence
/// fail.
bool ValidUtf8(std::string_view text);

}  // namespace fc
