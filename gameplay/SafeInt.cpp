#include "gameplay/SafeInt.h"

#include <climits>

#include "platform/core/Random.h"
#include "platform/text/TextUtil.h"

namespace CustomUtil {
namespace {
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
}  // namespace

SafeInt::SafeInt(int32_t number) {
    bitmask = fc::Random::Range(INT32_MIN, INT32_MAX);
    value = number ^ bitmask;
}

// Parsing comes before the mask is drawn.
SafeInt::SafeInt(const std::optional<std::string>& text)
    : SafeInt(text ? fc::ParseInt32(*text).value_or(0) : 0) {}

SafeInt operator+(const SafeInt& a, const SafeInt& b) {
    return SafeInt(Wrap(static_cast<int64_t>(a.GetValue()) + b.GetValue()));
}
SafeInt operator-(const SafeInt& a, const SafeInt& b) {
    return SafeInt(Wrap(static_cast<int64_t>(a.GetValue()) - b.GetValue()));
}
SafeInt operator*(const SafeInt& a, const SafeInt& b) {
    return SafeInt(Wrap(static_cast<int64_t>(a.GetValue()) * b.GetValue()));
}
SafeInt operator/(const SafeInt& a, const SafeInt& b) {
    // A zero divisor is a caller's mistake; the game gets 0 rather than a crash.
    if (b.GetValue() == 0) return SafeInt(0);
    // INT32_MIN / -1 overflows in C++; in 32-bit wrap-around it gives INT32_MIN.
    if (b.GetValue() == -1) return SafeInt(Wrap(-static_cast<int64_t>(a.GetValue())));
    return SafeInt(a.GetValue() / b.GetValue());
}

}  // namespace CustomUtil
