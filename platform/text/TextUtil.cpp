/*
 * Converts between text and bytes, numbers, hex and URL form, and fills or edits strings. The
 * functions keep no state between calls. Malformed input is handled in one of two ways: the
 * parsers refuse it as a whole with nullopt, while Utf8DecodeLenient always yields text and puts
 * U+FFFD in place of what it cannot decode. Both FormatN overloads share FormatGrouped, which
 * works on decimal digits rather than on the binary value, and AppendUtf8 is the encoder behind
 * the lenient decoder.
 */
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fc {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

void AppendReplacements(std::string& out, int count) {
    for (int i = 0; i < count; ++i) {
        AppendUtf8(out, REPLACEMENT);
    }
}

// A complete sequence of `length` bytes with value `value`.
void AppendSequence(std::string& out, uint32_t value, int length) {
    if (value < 0x10000) {
        // A value below U+10000 never needs four or more bytes, so those lengths are overlong
        // whatever the value.
        const bool overlong =
            (length == 2 && value <= 0x7F) || (length == 3 && value < 0x800) || length >= 4;
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        if (overlong || surrogate) {
            // One U+FFFD per byte of the sequence, not one for the whole: C0 80 gives two.
            AppendReplacements(out, length);
        } else {
            AppendUtf8(out, value);
        }
    } else if (value <= 0x10FFFF) {
        // Even from an overlong 5- or 6-byte form: the rule checks overlength only below U+10000.
        AppendUtf8(out, value);
    } else {
        AppendReplacements(out, length);
    }
}

bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char LOWER_HEX[] = "0123456789abcdef";
constexpr char UPPER_HEX[] = "0123456789ABCDEF";

// `significant` digits of |value| in scientific form, rounded to `decimals` places and laid out
// with groups; the shared body of both FormatN overloads.
std::string FormatGrouped(double value, int decimals, int significant) {
    // NaN and the infinities have no digits or exponent to read back below, so they leave here.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    decimals = std::clamp(decimals, 0, 99);
    const bool negative = std::signbit(value);

    // digits[k] has the place value 10^(exponent - k).
    std::string digits;
    int exponent = 0;
    if (value != 0) {
        char scientific[64];
        // The first rounding, to `significant` digits, hides binary noise: 2.675 is stored
        // slightly below that value but yields 267500000000000, so two decimals give 2.68. The
        // sign is left out here and added at the end.
        std::snprintf(scientific, sizeof scientific, "%.*e", significant - 1, std::fabs(value));
        const char* mark = scientific;
        for (; *mark != 'e'; ++mark) {
            if (*mark != '.') {
                digits.push_back(*mark);
            }
        }
        exponent = std::atoi(mark + 1);
    }

    // Round half away from zero at the place 10^-decimals.
    const long keep = static_cast<long>(exponent) + decimals + 1;
    if (keep < static_cast<long>(digits.size())) {
        // A negative `keep` means the value is below a tenth of the last shown place, so it cannot
        // round up. At 0 the first digit decides: 0.06 with one decimal becomes 0.1.
        const bool up = keep >= 0 && digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(std::max(keep, 0L)));
        if (up) {
            size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') {
                digits[--i] = '0';
            }
            // The carry ran through every kept digit, or none was kept. A new leading 1 raises the
            // exponent: 9.96 with one decimal goes from 99 to 00 to 100, shown as 10.0.
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    // Judged after rounding, so -0.04 with one decimal gives 0.0 without a minus sign. An empty
    // digit string counts as zero too.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;

    // Places outside the stored digits read as 0. This fills the zeros after the point in 0.05 and
    // the tail of numbers longer than `significant` digits.
    auto digitAt = [&](int place) {
        const long index = static_cast<long>(exponent) - place;
        return index >= 0 && index < static_cast<long>(digits.size())
                   ? digits[static_cast<size_t>(index)]
                   : '0';
    };
    std::string text = negative && !zero ? "-" : "";
    // Starting no lower than the units place gives values below 1 their leading 0.
    const int top = std::max(exponent, 0);
    for (int place = top; place >= 0; --place) {
        text.push_back(digitAt(place));
        if (place > 0 && place % 3 == 0) {
            text.push_back(',');
        }
    }
    if (decimals > 0) {
        text.push_back('.');
        for (int place = -1; place >= -decimals; --place) {
            text.push_back(digitAt(place));
        }
    }
    return text;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t codePoint) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form, so U+FFFD is written instead
    // and the output stays well formed.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = REPLACEMENT;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Reads byte by byte, gathering a sequence in `value` until `length` bytes are in, then lets
// AppendSequence judge it. Overlong forms and surrogates are therefore found only once a sequence
// is complete. The longest form carries 31 bits, so `value` cannot overflow.
std::string Utf8DecodeLenient(std::string_view bytes) {
    std::string out;
    uint32_t value = 0;
    int length = 0;  // of the pending sequence
    int taken = 0;   // bytes of it read so far; 0 when none is pending
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (taken > 0) {
            if (b >= 0x80 && b <= 0xBF) {
                value = (value << 6) | (b & 0x3F);
                if (++taken == length) {
                    AppendSequence(out, value, length);
                    taken = 0;
                }
                continue;
            }
            // The breaking byte is read again below as if nothing were pending.
            AppendReplacements(out, taken);
            taken = 0;
        }
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        if (b >= 0xC0 && b <= 0xDF) {
            value = b & 0x1F;
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            value = b & 0x0F;
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF7) {
            value = b & 0x07;
            length = 4;
        } else if (b >= 0xF8 && b <= 0xFB) {
            value = b & 0x03;
            length = 5;
        } else if (b >= 0xFC && b <= 0xFD) {
            value = b & 0x03;
            length = 6;
        } else {
            // A continuation byte with nothing pending, or FE or FF, which start no sequence.
            AppendUtf8(out, REPLACEMENT);
            continue;
        }
        taken = 1;
    }
    // Input that ends inside a sequence; with nothing pending the count is 0 and nothing is added.
    AppendReplacements(out, taken);
    return out;
}

std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t min, int64_t max) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars takes a minus sign but neither a plus sign nor leading white space, and stops at
    // the first character that does not fit, so `ptr != end` refuses "12x". Both limits are
    // inclusive.
    if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    // A plus sign is taken only before a digit: "+-1" stays refused.
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9') text.remove_prefix(1);
    const std::optional<int64_t> value = ParseWholeNumber(text, INT32_MIN, INT32_MAX);
    if (!value) return std::nullopt;
    return static_cast<int32_t>(*value);
}

std::string FormatInt(int64_t value) { return std::to_string(value); }

// A double holds any decimal number of 15 significant digits faithfully; further digits may be
// noise.
std::string FormatN(double value, int decimals) { return FormatGrouped(value, decimals, 15); }

// Seven digits keep the widening to double from showing: 0.1f prints as 0.100000000 with nine
// decimals, not 0.100000001.
std::string FormatN(float value, int decimals) { return FormatGrouped(value, decimals, 7); }

std::string ToHex(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // char may be signed; without the cast a byte from 80 up could give a negative table
        // index.
        const auto b = static_cast<uint8_t>(c);
        text.push_back(LOWER_HEX[b >> 4]);
        text.push_back(LOWER_HEX[b & 0x0F]);
    }
    return text;
}

std::optional<uint8_t> ParseHexByte(std::string_view twoDigits) {
    if (twoDigits.size() != 2) {
        return std::nullopt;
    }
    const int high = HexValue(twoDigits[0]);
    const int low = HexValue(twoDigits[1]);
    if (high < 0 || low < 0) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(high * 16 + low);
}

// One bad pair discards the whole result. Empty input is valid and gives an empty vector, not
// nullopt.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view digits) {
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const auto byte = ParseHexByte(digits.substr(i, 2));
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(*byte);
    }
    return bytes;
}

// Works on bytes, not characters, so a UTF-8 é becomes %C3%A9. A space becomes %20, not a plus
// sign.
std::string UrlEncode(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        const auto b = static_cast<uint8_t>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                                b == '~';
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(UPPER_HEX[b >> 4]);
            encoded.push_back(UPPER_HEX[b & 0x0F]);
        }
    }
    return encoded;
}

std::string FormatText(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size());
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '{') {
            const size_t close = format.find('}', i + 1);
            // At least one and at most three characters between the braces, which also keeps
            // `index` below 1000.
            if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {
                size_t index = 0;
                bool digits = true;
                for (size_t k = i + 1; k < close; ++k) {
                    if (format[k] < '0' || format[k] > '9')
                        digits = false;
                    else
                        index = index * 10 + static_cast<size_t>(format[k] - '0');
                }
                if (digits && index < args.size()) {
                    // Scanning goes on after the placeholder in `format`, so braces inside an
                    // argument are not expanded.
                    out += args[index];
                    i = close + 1;
                    continue;
                }
            }
        }
        // Anything that is not a usable placeholder is copied as it stands, one character at a
        // time. Doubled braces are no escape: "{{0}}" with the argument "a" gives "{a}".
        out += format[i++];
    }
    return out;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // An empty `from` would match at every position, so the search could go on without end.
    if (from.empty()) return text;
    // The search resumes behind the inserted text; otherwise replacing "a" with "aa" would keep
    // finding its own output.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool ValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t follow = 0;  // the continuation bytes this lead byte takes
        if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0x80) {
            // Continuation bytes in lead position, C0 and C1, which could only start overlong
            // forms, and F5 upwards, which would exceed U+10FFFF.
            return false;
        }
        // Refuses a sequence cut off by the end of the text, and keeps the loop below within
        // bounds.
        if (i + follow >= text.size()) return false;
        for (size_t k = 1; k <= follow; ++k) {
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += follow + 1;
    }
    return true;
}

}  // namespace fc
