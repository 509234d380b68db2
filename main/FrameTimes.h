// How long a windowed run's frames took, for the status line.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace frostclimb {

/// Frame lengths in milliseconds, summarised as the median, the 99th percentile (nearest rank)
/// and the longest. All zero with no frames.
struct FrameTimes {
    float median = 0.0f;
    float p99 = 0.0f;
    float max = 0.0f;

    static FrameTimes Of(std::vector<float> ms) {
        FrameTimes t;
        if (ms.empty()) return t;
        std::sort(ms.begin(), ms.end());
        const size_t n = ms.size();
        t.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) * 0.5f;
        const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
        t.p99 = ms[std::clamp<size_t>(rank, 1, n) - 1];
        t.max = ms.back();
        return t;
    }
};

}  // namespace frostclimb
