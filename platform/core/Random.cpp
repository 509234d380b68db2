#include "platform/core/Random.h"

#include <random>

namespace fc {
namespace {
std::mt19937_64& Generator() {
    static std::mt19937_64 s_generator(1);
    return s_generator;
}
}  // namespace

void Random::Seed(uint64_t seed) { Generator().seed(seed); }

int32_t Random::Range(int32_t lo, int32_t hi) {
    if (hi <= lo) return lo;
    // The span of the full int32 range does not fit an int32; draw an offset in 64 bits.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Rejection sampling keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do {
        r = Generator()();
    } while (r >= limit);
    return static_cast<int32_t>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % span));
}

float Random::Range(float lo, float hi) {
    const double unit = static_cast<double>(Generator()() >> 11) * 0x1.0p-53;
    return static_cast<float>(lo + (hi - lo) * unit);
}

}  // namespace fc
