// A 32-bit integer that never sits in memory unmasked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace CustomUtil {

/// Holds a number as (number XOR mask) with a fresh random mask per value made. Every
/// construction and operator draws the mask from the shared random-range function.
class SafeInt final {
public:
    SafeInt() = default;
    explicit SafeInt(int32_t value);
    /// Parses decimal text (white space around, optional sign); anything else gives 0.
    explicit SafeInt(const std::optional<std::string>& value);
    explicit SafeInt(const char* value) : SafeInt(value ? std::optional<std::string>(value) : std::nullopt) {}

    int32_t GetValue() const { return bitmask ^ value; }
    std::string ToString() const { return std::to_string(GetValue()); }
    void Dispose() {
        bitmask = 0;
        value = 0;
    }

    /// Wrap-around two's-complement arithmetic; `/` truncates toward zero, and a divisor of 0
    /// (a caller's mistake) gives 0.
    friend SafeInt operator+(const SafeInt& a, const SafeInt& b);
    friend SafeInt operator-(const SafeInt& a, const SafeInt& b);
    friend SafeInt operator*(const SafeInt& a, const SafeInt& b);
    friend SafeInt operator/(const SafeInt& a, const SafeInt& b);

    /// The stored fields, for tests of the masking.
    int32_t Bitmask() const { return bitmask; }
    int32_t MaskedValue() const { return value; }

private:
    int32_t bitmask = 0;
    int32_t value = 0;
};

}  // namespace CustomUtil
