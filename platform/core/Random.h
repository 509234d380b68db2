// The one random generator every draw of the game comes from.
#pragma once

#include <cstdint>

namespace fc {

/// Shared integer random-range function. Seeded from --seed so a run can be repeated exactly.
class Random final {
public:
    /// Restarts the sequence; the same seed gives the same draws.
    static void Seed(uint64_t seed);

    /// A uniform integer in [lo, hi): lo inclusive, hi exclusive. Computed in 64 bits, so the
    /// whole int32 range works (lo = INT32_MIN, hi = INT32_MAX). hi <= lo gives lo.
    static int32_t Range(int32_t lo, int32_t hi);

    /// A uniform float in [lo, hi], for effects only (particles); same generator.
    static float Range(float lo, float hi);
};

}  // namespace fc
