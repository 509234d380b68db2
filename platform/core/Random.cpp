#include "platform/core/Random.h"

namespace fc {

int32_t RandomStream::Range(int32_t lo, int32_t hi) {
    if (hi <= lo) return lo;
    // The span of the full int32 range does not fit an int32; draw an offset in 64 bits.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Rejection sampling keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do {
        r = m_generator();
    } while (r >= limit);
    return static_cast<int32_t>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % span));
}

float RandomStream::Range(float lo, float hi) {
    const double unit = static_cast<double>(m_generator() >> 11) * 0x1.0p-53;
    return static_cast<float>(lo + (hi - lo) * unit);
}

namespace {
RandomStream& Shared() {
    static RandomStream s_stream(1);
    return s_stream;
}
}  // namespace

void Random::Seed(uint64_t seed) { Shared().Seed(seed); }
int32_t Random::Range(int32_t lo, int32_t hi) { return Shared().Range(lo, hi); }
float Random::Range(float lo, float hi) { return Shared().Range(lo, hi); }

}  // namespace fc
