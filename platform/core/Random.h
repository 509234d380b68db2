// The engine's shared random generator, and generators of their own for what is not the game.
#pragma once

#include <cstdint>
#include <random>

namespace fc {

/// One sequence of draws: the same seed gives the same draws.
class RandomStream final {
public:
    explicit RandomStream(uint64_t seed = 1) : m_generator(seed) {}

    void Seed(uint64_t seed) { m_generator.seed(seed); }
    /// A uniform integer in [lo, hi): lo inclusive, hi exclusive. Computed in 64 bits, so the
    /// whole int32 range works (lo = INT32_MIN, hi = INT32_MAX). hi <= lo gives lo.
    int32_t Range(int32_t lo, int32_t hi);
    /// A uniform float in [lo, hi].
    float Range(float lo, float hi);

private:
    std::mt19937_64 m_generator;
};

/// The engine's shared integer random-range function: every draw of the game comes from it
/// (the level, the masks of masked integers, the crush sounds), and nothing else draws from it.
/// The host seeds it as each play begins, so that one seed makes one level.
class Random final {
public:
    /// Restarts the sequence; the same seed gives the same draws.
    static void Seed(uint64_t seed);
    static int32_t Range(int32_t lo, int32_t hi);
    static float Range(float lo, float hi);
};

}  // namespace fc
