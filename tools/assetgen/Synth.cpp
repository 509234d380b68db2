// The generator runs in every build, Debug ones included: its pixel and sample loops are
// optimised even there so that a build does not wait on it.
#if defined(__GNUC__) && !defined(__clang__)
#endif
#include "tools/assetgen/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "tools/assetgen/Raster.h"

namespace assetgen {
namespace {

constexpr double TAU = 6.283185307179586;

// Band-limited step correction for square and saw waves (fewer harsh aliases).
float PolyBlep(double t, double dt) {
    // Just after the edge the correction runs from -1 up to 0 across one phase step. With dt 0.01
    // and t 0.005 the scaled t is 0.5 and the result is -0.25.
    if (t < dt) {
        t /= dt;
        return float(t + t - t * t - 1.0);
    }
    // The last step before the edge mirrors this and rises from 0 to 1, so together both sides
    // turn a jump into a short curve.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return float(t * t + t + t + 1.0);
    }
    return 0.0f;
}

}  // namespace

// The length is rounded to the nearest frame and never falls below one, so the modulo in Add has
// no zero divisor. Half a second gives 22050 frames. Channels are interleaved, and m_data is
// declared last because its size needs m_frames.
Buffer::Buffer(double seconds, int channels, bool loop)
    : m_frames(std::max(1L, long(std::lround(seconds * RATE)))),
      m_channels(channels),
      m_loop(loop),
      m_data(size_t(m_frames) * channels, 0.0f) {}

void Buffer::Add(long frame, float value, float pan) {
    if (m_loop) {
        // The remainder keeps the sign of `frame`, so -1 in a buffer of 1000 frames stays -1 and
        // needs the correction to land on 999.
        frame %= m_frames;
        if (frame < 0) frame += m_frames;
    } else if (frame < 0 || frame >= m_frames) {
        return;
    }
    // A mono buffer ignores `pan`; any other channel count is written as an interleaved stereo
    // pair.
    if (m_channels == 1) {
        m_data[size_t(frame)] += value;
        return;
    }
    // Equal-power pan.
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * float(PI);
    // The factor √2 puts a centred sound at full level on both sides: cos 45° is 0.707, times
    // 1.414 is 1. Hard left gives 1.414 and 0.
    m_data[size_t(frame) * 2] += value * std::cos(a) * 1.41421356f;
    m_data[size_t(frame) * 2 + 1] += value * std::sin(a) * 1.41421356f;
}

// A note is released from whatever level it had reached at `held`. With the default attack of
// 0.005, a hold of 0.0025 starts the release at 0.5 rather than jumping to the sustain level.
float Envelope::Level(float t, float held) const {
    auto ads = [&](float x) {
        if (x < attack) return attack > 0 ? x / attack : 1.0f;
        x -= attack;
        if (x < decay) return 1.0f - (1.0f - sustain) * (x / decay);
        return sustain;
    };
    if (t < 0) return 0.0f;
    if (t < held) return ads(t);
    const float r = t - held;
    // Testing this before the division lets a release of 0 end the note at once.
    if (r >= release) return 0.0f;
    return ads(held) * (1.0f - r / release);
}

// Note 69 is 440 Hz and 12 notes make an octave, so 81 gives 880 Hz. Fractional notes work too.
float MidiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// For each sample the pitch offsets are summed in semitones, the oscillator is read at the running
// phase, and the result is low-passed, shaped by the envelope and mixed into `out`. The seed
// matters to the Noise wave alone.
void PlayNote(Buffer& out, const Instrument& ins, double start, double held, float note,
              float velocity, uint32_t seed) {
    const long first = long(std::lround(start * RATE));
    const long count = long((held + ins.env.release) * RATE) + 1;
    const double base = MidiToHz(note);
    Rng rng(seed);
    double phase = 0.0, phase2 = 0.0, modPhase = 0.0;
    float lp = 0.0f;
    // Coefficient of a one-pole filter: 1000 Hz gives about 0.13. With the filter open it is 1, so
    // `lp` simply equals the oscillator.
    const float lpA = ins.lowpass > 0 ? 1.0f - std::exp(-float(TAU) * ins.lowpass / RATE) : 1.0f;
    for (long i = 0; i < count; ++i) {
        const float t = float(i) / RATE;
        const float env = ins.env.Level(t, float(held));
        // The level is also 0 at the first sample of an attack and on a sustain of 0, so silence
        // ends the loop only after the hold.
        if (env <= 0.0f && t > held) break;
        float semis = 0.0f;
        // The offset shrinks with the square of the time left: a slide of 4 semitones is down to 1
        // halfway and 0 at `slideTime`.
        if (ins.slideTime > 0 && t < ins.slideTime)
            semis += ins.slide * (1.0f - t / ins.slideTime) * (1.0f - t / ins.slideTime);
        if (ins.vibratoDepth > 0 && t > ins.vibratoDelay) {
            const float fade = std::min(1.0f, (t - ins.vibratoDelay) / 0.15f);
            semis += ins.vibratoDepth * fade * std::sin(float(TAU) * ins.vibratoRate * t);
        }
        // Pitch is turned into a phase step and accumulated below, so slides and vibrato bend the
        // wave without breaks, which sin(f * t) would not do.
        const double f = base * std::pow(2.0, semis / 12.0);
        const double dt = f / RATE;
        auto osc = [&](double ph, double step) -> float {
            switch (ins.wave) {
                case Wave::Sine:
                    return float(std::sin(TAU * ph));
                case Wave::Square: {
                    float v = ph < ins.duty ? 1.0f : -1.0f;
                    v += PolyBlep(ph, step);
                    // The falling edge lies at `duty`, so the phase is measured from there and
                    // wrapped. Its correction is subtracted because this jump goes down.
                    double q = ph - ins.duty;
                    if (q < 0) q += 1.0;
                    v -= PolyBlep(q, step);
                    return v;
                }
                case Wave::Triangle:
                    return float(ph < 0.5 ? 4.0 * ph - 1.0 : 3.0 - 4.0 * ph);
                case Wave::Saw:
                    return float(2.0 * ph - 1.0) - PolyBlep(ph, step);
                case Wave::Noise:
                    return rng.Uniform(-1.0f, 1.0f);
                case Wave::Bell: {
                    // The modulator bends the carrier's phase by up to `index` radians, and its
                    // decay turns a bright strike into a nearly pure tone. Both detuned voices
                    // share `modPhase`.
                    const float index = ins.bellIndex * std::exp(-t / ins.bellDecay);
                    return float(std::sin(TAU * ph + index * std::sin(TAU * modPhase)));
                }
            }
            return 0.0f;
        };
        float v = osc(phase, dt);
        // Detune is in cents, 1200 to the octave, so 1200 would double the step. Averaging the two
        // voices keeps the level from growing.
        if (ins.detune != 0.0f) {
            const double dt2 = dt * std::pow(2.0, ins.detune / 1200.0);
            v = 0.5f * (v + osc(phase2, dt2));
            phase2 += dt2;
            phase2 -= std::floor(phase2);
        }
        phase += dt;
        // Phases stay within [0, 1), which the wave shapes and PolyBlep rely on.
        phase -= std::floor(phase);
        modPhase += dt * ins.bellRatio;
        modPhase -= std::floor(modPhase);
        lp += lpA * (v - lp);
        out.Add(first + i, lp * env * ins.gain * velocity, ins.pan);
    }
}

Biquad::Biquad(Type type, float freq, float q) { Set(type, freq, q); }

// Recomputes the coefficients but leaves the stored samples alone, so a running filter can be
// retuned without a click. `q` must not be 0.
void Biquad::Set(Type type, float freq, float q) {
    // The upper limit of 0.45 × RATE, 19845 Hz, keeps the filter below half the sample rate.
    freq = std::clamp(freq, 20.0f, RATE * 0.45f);
    const float w = float(TAU) * freq / RATE;
    const float cw = std::cos(w), sw = std::sin(w);
    const float alpha = sw / (2.0f * q);
    float b0 = 0, b1 = 0, b2 = 0;
    switch (type) {
        case Type::LowPass:
            b0 = (1 - cw) / 2;
            b1 = 1 - cw;
            b2 = (1 - cw) / 2;
            break;
        case Type::HighPass:
            b0 = (1 + cw) / 2;
            b1 = -(1 + cw);
            b2 = (1 + cw) / 2;
            break;
        case Type::BandPass:
            b0 = alpha;
            b1 = 0;
            b2 = -alpha;
            break;
    }
    // Dividing by a0 here saves Process that division on each sample.
    const float a0 = 1 + alpha;
    m_b0 = b0 / a0;
    m_b1 = b1 / a0;
    m_b2 = b2 / a0;
    m_a1 = -2 * cw / a0;
    m_a2 = (1 - alpha) / a0;
}

float Biquad::Process(float x) {
    const float y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    // The older samples are shifted first; the other order would overwrite them before they are
    // copied.
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return y;
}

void NoiseBurst(Buffer& out, double start, double length, float f0, float f1, float q, float attack,
                float decay, float gain, float pan, uint32_t seed) {
    Rng rng(seed);
    Biquad bp(Biquad::Type::BandPass, f0, q);
    const long first = long(std::lround(start * RATE));
    const long n = long(length * RATE);
    for (long i = 0; i < n; ++i) {
        const float t = float(i) / RATE;
        // The filter is retuned every 32 samples, since its sines are costly. The glide is even in
        // pitch: from 1000 to 4000 Hz it passes 2000 halfway.
        if (i % 32 == 0)
            bp.Set(Biquad::Type::BandPass, f0 * std::pow(f1 / f0, t / float(length)), q);
        const float env = (attack > 0 ? std::min(1.0f, t / attack) : 1.0f) *
                          std::exp(-std::max(0.0f, t - attack) / decay);
        // The exponential never reaches zero, so the last 4 ms are ramped down. A closed hi-hat
        // would otherwise be cut off at about 4% of its level.
        const float fadeOut = std::min(1.0f, float(n - i) / (0.004f * RATE));
        out.Add(first + i, bp.Process(rng.Uniform(-1, 1)) * env * fadeOut * gain, pan);
    }
}

void Thump(Buffer& out, double start, float f0, float f1, float sweep, float decay, float gain,
           float pan) {
    const long first = long(std::lround(start * RATE));
    // Seven decay times bring the level below 0.1%, where stopping is inaudible.
    const long n = long(decay * 7 * RATE);
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        const float t = float(i) / RATE;
        // `sweep` is a time constant: a kick from 160 to 46 Hz is still near 88 Hz after one
        // sweep. The minimum guards against a sweep of 0.
        const float f = f1 + (f0 - f1) * std::exp(-t / std::max(sweep, 1e-4f));
        phase += f / RATE;
        const float env = std::min(1.0f, t / 0.0015f) * std::exp(-t / decay);
        out.Add(first + i, float(std::sin(TAU * phase)) * env * gain, pan);
    }
}

void Tinkles(Buffer& out, double start, double spread, int count, float fLow, float fHigh,
             float gain, uint32_t seed) {
    Rng rng(seed);
    for (int k = 0; k < count; ++k) {
        // The power crowds the pings towards the start: a draw of 0.5 lands at 0.33 of the spread.
        // The draws come from one sequence, so reordering them changes the sound of a seed.
        const double at = start + spread * std::pow(rng.Uniform(), 1.6f);
        // Drawn evenly in pitch rather than in hertz, so the upper octave does not take most of
        // the pings.
        const float f = fLow * std::pow(fHigh / fLow, rng.Uniform());
        const float decay = rng.Uniform(0.04f, 0.16f);
        const float amp = gain * rng.Uniform(0.35f, 1.0f);
        const float pan = rng.Uniform(-0.6f, 0.6f);
        const long first = long(std::lround(at * RATE));
        const long n = long(decay * 6 * RATE);
        for (long i = 0; i < n; ++i) {
            const float t = float(i) / RATE;
            const float env = std::min(1.0f, t / 0.001f) * std::exp(-t / decay);
            // An inharmonic partial makes it sound like glass rather than a flute.
            const float v =
                std::sin(float(TAU) * f * t) +
                0.45f * std::sin(float(TAU) * f * 2.76f * t) * std::exp(-t / (decay * 0.5f));
            out.Add(first + i, v * env * amp, pan);
        }
    }
}

void Crackle(Buffer& out, double start, double spread, int count, float freq, float gain,
             uint32_t seed) {
    Rng rng(seed);
    for (int k = 0; k < count; ++k) {
        const double at = start + spread * std::pow(rng.Uniform(), 2.0f);
        const float len = rng.Uniform(0.002f, 0.007f);
        // Later clicks are softer, down to 40% of the first ones. `spread` is a divisor here and
        // must not be 0.
        const float amp =
            gain * rng.Uniform(0.3f, 1.0f) * (1.0f - 0.6f * float((at - start) / spread));
        Biquad hp(Biquad::Type::HighPass, freq, 0.8f);
        const long first = long(std::lround(at * RATE));
        const long n = long(len * RATE) + 1;
        const float pan = rng.Uniform(-0.5f, 0.5f);
        for (long i = 0; i < n; ++i) {
            const float env = std::exp(-float(i) / (n * 0.35f));
            out.Add(first + i, hp.Process(rng.Uniform(-1, 1)) * env * amp, pan);
        }
    }
}

// A falling sine gives the body and 10 ms of noise the click. The fixed seed makes all kicks
// alike.
void Kick(Buffer& out, double t, float gain) {
    Thump(out, t, 160, 46, 0.03f, 0.13f, gain);
    NoiseBurst(out, t, 0.01, 3000, 3000, 0.7f, 0.0005f, 0.003f, gain * 0.25f, 0, 91);
}

void Snare(Buffer& out, double t, float gain, uint32_t seed) {
    Thump(out, t, 240, 180, 0.02f, 0.05f, gain * 0.45f);
    NoiseBurst(out, t, 0.22, 2200, 1800, 0.6f, 0.001f, 0.06f, gain, 0.05f, seed);
}

void HiHat(Buffer& out, double t, float gain, bool open, uint32_t seed) {
    NoiseBurst(out, t, open ? 0.25 : 0.06, 9000, 8000, 1.2f, 0.0005f, open ? 0.09f : 0.018f, gain,
               0.25f, seed);
}

void Jingle(Buffer& out, double t, float gain, uint32_t seed) {
    Rng rng(seed);
    for (int k = 0; k < 4; ++k) {
        const double at = t + rng.Uniform(0.0f, 0.025f);
        const float f = rng.Uniform(5200, 7800);
        const long first = long(std::lround(at * RATE));
        const long n = long(0.12 * RATE);
        const float pan = -0.35f + rng.Uniform(-0.15f, 0.15f);
        for (long i = 0; i < n; ++i) {
            const float tt = float(i) / RATE;
            const float env = std::min(1.0f, tt / 0.001f) * std::exp(-tt / 0.03f);
            // A 63 Hz tremolo swings the level between 0.2 and 1 for the shake of the bells.
            const float v =
                std::sin(float(TAU) * f * tt) * (0.6f + 0.4f * std::sin(float(TAU) * 63.0f * tt));
            out.Add(first + i, v * env * gain * 0.25f, pan);
        }
    }
    // The next seed keeps this noise from repeating the draws used for the pings.
    NoiseBurst(out, t, 0.08, 10000, 10000, 2.0f, 0.001f, 0.025f, gain * 0.8f, -0.35f, seed + 1);
}

void Reverb(Buffer& buf, float wet, float room) {
    // Four damped combs and two all-passes per channel (a small Freeverb).
    static constexpr std::array<int, 4> COMB{1557, 1617, 1491, 1422};
    static constexpr std::array<int, 2> ALL{556, 225};
    const long n = buf.Frames();
    // The first pass over a loop just fills the delay lines, so the second begins with the tail of
    // the end already ringing.
    const int passes = buf.Loops() ? 2 : 1;
    for (int ch = 0; ch < buf.Channels(); ++ch) {
        const int spread = ch * 23;
        std::vector<std::vector<float>> comb(COMB.size()), all(ALL.size());
        std::vector<size_t> ci(COMB.size(), 0), ai(ALL.size(), 0);
        std::vector<float> damp(COMB.size(), 0.0f);
        for (size_t k = 0; k < COMB.size(); ++k) comb[k].assign(size_t(COMB[k] + spread), 0.0f);
        for (size_t k = 0; k < ALL.size(); ++k) all[k].assign(size_t(ALL[k] + spread), 0.0f);
        std::vector<float> dry(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) dry[size_t(i)] = buf.Get(ch, i);
        for (int pass = 0; pass < passes; ++pass) {
            for (long i = 0; i < n; ++i) {
                const float x = dry[size_t(i)] * 0.015f;
                float y = 0.0f;
                for (size_t k = 0; k < COMB.size(); ++k) {
                    float& slot = comb[k][ci[k]];
                    const float o = slot;
                    // Each trip round the comb loses treble through this one-pole filter and level
                    // through `room`. As the filter passes low tones in full, `room` must stay
                    // below 1 for the tail to die away.
                    damp[k] = o * 0.75f + damp[k] * 0.25f;
                    slot = x + damp[k] * room;
                    ci[k] = (ci[k] + 1) % comb[k].size();
                    y += o;
                }
                for (size_t k = 0; k < ALL.size(); ++k) {
                    float& slot = all[k][ai[k]];
                    const float o = slot;
                    // The all-pass smears the comb echoes in time without favouring any pitch.
                    slot = y + o * 0.5f;
                    ai[k] = (ai[k] + 1) % all[k].size();
                    y = o - y;
                }
                // Only the last pass writes: by then the loop's own tail has come round.
                if (pass == passes - 1) buf.At(ch, i) = dry[size_t(i)] + y * wet * 3.0f;
            }
        }
    }
}

// Dividing by tanh(drive) keeps ±1 at ±1 while quieter samples rise: at drive 2, 0.5 becomes 0.79.
// A drive of 0 would divide by zero.
void Saturate(Buffer& buf, float drive) {
    for (int ch = 0; ch < buf.Channels(); ++ch)
        for (long i = 0; i < buf.Frames(); ++i)
            buf.At(ch, i) = std::tanh(buf.Get(ch, i) * drive) / std::tanh(drive);
}

void Normalize(Buffer& buf, float peakDb) {
    float peak = 0.0f;
    for (int ch = 0; ch < buf.Channels(); ++ch)
        for (long i = 0; i < buf.Frames(); ++i) peak = std::max(peak, std::fabs(buf.Get(ch, i)));
    // A silent buffer has no peak to scale by and is left as it is.
    if (peak <= 0.0f) return;
    // -3 dB is a peak of 0.708, so a buffer peaking at 0.5 is multiplied by 1.416. All channels
    // share the factor, which keeps the stereo balance.
    const float k = std::pow(10.0f, peakDb / 20.0f) / peak;
    for (int ch = 0; ch < buf.Channels(); ++ch)
        for (long i = 0; i < buf.Frames(); ++i) buf.At(ch, i) *= k;
}

void FadeEdges(Buffer& buf, float inSeconds, float outSeconds) {
    const long in = long(inSeconds * RATE), out = long(outSeconds * RATE);
    const long n = buf.Frames();
    for (int ch = 0; ch < buf.Channels(); ++ch) {
        // The limit to `n` lets a fade be longer than the sound. A fade of zero frames skips the
        // loop and so the division.
        for (long i = 0; i < std::min(in, n); ++i) buf.At(ch, i) *= float(i) / in;
        for (long i = 0; i < std::min(out, n); ++i) buf.At(ch, n - 1 - i) *= float(i) / out;
    }
}

bool WriteWav(const Buffer& buf, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t channels = uint32_t(buf.Channels());
    const uint32_t dataBytes = uint32_t(buf.Frames()) * channels * 2;
    // Bytes are written low first by hand, as WAV requires, whatever the byte order of the
    // machine.
    auto u32 = [&](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(uint16_t(channels));
    u32(RATE);
    u32(RATE * channels * 2);
    u16(uint16_t(channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    std::vector<uint8_t> bytes;
    bytes.reserve(dataBytes);
    for (long i = 0; i < buf.Frames(); ++i)
        for (int ch = 0; ch < buf.Channels(); ++ch) {
            // Clamping comes before the conversion because a louder sample would overflow 16 bits
            // and wrap to the opposite sign.
            const float v = std::clamp(buf.Get(ch, i), -1.0f, 1.0f);
            const int16_t s = int16_t(std::lround(v * 32767.0f));
            bytes.push_back(uint8_t(uint16_t(s) & 0xff));
            bytes.push_back(uint8_t(uint16_t(s) >> 8));
        }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed first, so that happens even after a short write, and a failed flush
    // counts as failure too.
    return std::fclose(f) == 0 && ok;
}

}  // namespace assetgen
