// The last stage of the mix: one gain for everything, and a limiter that keeps the sum of
// overlapping sounds under full scale.
#pragma once

namespace fc {

/// Works on the mixer's float output, before SDL turns it into the device's format. Every
/// sample of a frame, and every sound in it, gets the same gain, so the levels the game sets
/// keep their ratios; the limiter only lowers that gain while the sum would pass CEILING, at
/// once, holds it for HOLD_SECONDS and lets it come back over RELEASE_SECONDS.
class MixLimiter final {
public:
    /// Headroom for everything: music, a looped sound and one one-shot at the game's levels
    /// stay under CEILING without the limiter.
    static constexpr float MASTER_GAIN = 0.6f;
    /// The loudest sample that leaves: under full scale in every device format.
    static constexpr float CEILING = 0.95f;
    /// Long enough that the next waves of the same loud overlap find the gain already down
    /// instead of being flattened at the ceiling one after another.
    static constexpr float HOLD_SECONDS = 0.05f;
    static constexpr float RELEASE_SECONDS = 0.1f;

    MixLimiter(int frequency, int channels);

    /// Scales `frames` interleaved frames in place.
    void Process(float* samples, int frames);
    /// The limiter's own gain now (1 when idle), MASTER_GAIN not included.
    float Gain() const { return m_gain; }
    int Channels() const { return m_channels; }

private:
    int m_channels;
    int m_holdFrames;
    float m_release;  // the share of the way back to 1 made per frame
    float m_gain = 1.0f;
    int m_held = 0;  // frames the gain stays where it is
};

}  // namespace fc
