/*
 * Scales interleaved float frames by a fixed gain, then by a limiter gain that drops at once,
 * holds and creeps back towards 1; the gain and the hold count carry over from one Process call to
 * the next.
 */
#include "platform/audio/MixLimiter.h"

#include <algorithm>
#include <cmath>

namespace fc {

MixLimiter::MixLimiter(int frequency, int channels)
    : m_channels(std::max(1, channels)),
      m_holdFrames(static_cast<int>(HOLD_SECONDS * static_cast<float>(std::max(1, frequency)))),
      m_release(1.0f -
                std::exp(-1.0f / (RELEASE_SECONDS * static_cast<float>(std::max(1, frequency))))) {}

void MixLimiter::Process(float* samples, int frames) {
    for (int f = 0; f < frames; ++f) {
        float* frame = samples + static_cast<long>(f) * m_channels;
        float peak = 0.0f;
        for (int c = 0; c < m_channels; ++c) {
            frame[c] *= MASTER_GAIN;
            peak = std::max(peak, std::fabs(frame[c]));
        }
        if (m_held > 0)
            --m_held;
        else
            m_gain += (1.0f - m_gain) * m_release;
        // Lowered at once: a frame that would pass the ceiling never leaves.
        if (peak * m_gain > CEILING) {
            // A scaled peak of 1.9 gives 0.95 / 1.9 = 0.5, which puts that frame's peak at the
            // ceiling.
            m_gain = CEILING / peak;
            m_held = m_holdFrames;
        }
        for (int c = 0; c < m_channels; ++c) frame[c] *= m_gain;
    }
}

}  // namespace fc
