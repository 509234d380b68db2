// The fixed-step clock of the host loop: drawn frames of any real length in, logic frames of
// 1/60 s out, so that the game plays the same at any display rate.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace frostclimb {

/// Counts the logic frames each drawn frame runs: as many whole 1/60 s steps as real time has
/// owed since the last one (none on a fast display every other frame, two after a late frame),
/// at most MAX_LOGIC_FRAMES. Time owed beyond the cap is dropped: a frame that late slows the
/// game down instead of making it jump.
class FrameStepper final {
public:
    static constexpr double LOGIC_STEP = 1.0 / 60.0;
    static constexpr int MAX_LOGIC_FRAMES = 4;

    /// The logic frames a drawn frame of `realSeconds` runs.
    int Frames(double realSeconds) {
        m_owed += Snapped(realSeconds > 0.0 ? realSeconds : 0.0);
        // A whole step up to a rounding's worth: 1/120 + 1/120 is one step, not just under it.
        int frames = static_cast<int>((m_owed + EPSILON) / LOGIC_STEP);
        m_dropped = frames > MAX_LOGIC_FRAMES;
        if (m_dropped) {
            frames = MAX_LOGIC_FRAMES;
            m_owed = 0.0;
        } else {
            m_owed -= frames * LOGIC_STEP;
            if (m_owed < 0.0) m_owed = 0.0;
        }
        return frames;
    }
    /// Whether the last drawn frame reached the cap and its time beyond it was dropped.
    bool Dropped() const { return m_dropped; }

private:
    static constexpr double EPSILON = 1e-7;
    // A vsynced display's frames come a little early or late; taken as measured, a 60 Hz frame
    // just short of 1/60 s would run none and the next two. Lengths this close to a whole or
    // half step are taken as that step (a display a little slower than its rate runs the game
    // as much slower, evenly).
    static constexpr double SNAP = 0.0005;

    static double Snapped(double seconds) {
        const double half = LOGIC_STEP / 2.0;
        const double nearest = std::round(seconds / half) * half;
        return nearest > 0.0 && std::abs(seconds - nearest) < SNAP ? nearest : seconds;
    }

    double m_owed = 0.0;
    bool m_dropped = false;
};

/// The real length of a headless run's drawn frames (--display-step): always `min` seconds, or,
/// when `max` is larger, drawn evenly from [min, max] by a generator of the run's seed, so that
/// a run repeats exactly. The game's own Random is left alone.
class DrawnFrameLengths final {
public:
    DrawnFrameLengths(double min, double max, uint64_t seed)
        : m_min(min), m_max(max), m_bits(seed) {}

    double Next() {
        if (m_max <= m_min) return m_min;
        // 53 bits to a double in [0, 1): the same on every standard library.
        const double u = static_cast<double>(m_bits() >> 11) * 0x1p-53;
        return m_min + (m_max - m_min) * u;
    }

private:
    double m_min, m_max;
    std::mt19937_64 m_bits;
};

}  // namespace frostclimb
