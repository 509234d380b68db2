// Small synthesizer of the asset generator: sample buffers (looping ones wrap their notes'
// tails around), oscillators with envelopes, filtered noise, drums, reverb and a WAV writer.
// Every random choice comes from fixed seeds, so the same code always renders the same samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

constexpr int RATE = 44100;

/// Float samples of one or two channels. A looping buffer folds anything written past its end
/// back to its start, so a note ringing over the seam continues at the beginning.
class Buffer final {
public:
    Buffer(double seconds, int channels, bool loop = false);
    long Frames() const { return m_frames; }
    int Channels() const { return m_channels; }
    bool Loops() const { return m_loop; }
    /// Adds a sample at `frame`, spread over the channels by `pan` (-1 left .. 1 right).
    void Add(long frame, float value, float pan = 0.0f);
    float& At(int channel, long frame) { return m_data[size_t(frame) * m_channels + channel]; }
    float Get(int channel, long frame) const {
        return m_data[size_t(frame) * m_channels + channel];
    }

private:
    long m_frames;
    int m_channels;
    bool m_loop;
    std::vector<float> m_data;
};

/// Attack, decay, sustain level and release, in seconds (sustain 0..1).
struct Envelope {
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.7f;
    float release = 0.08f;
    /// Level at `t` seconds after the start of a note held for `held` seconds.
    float Level(float t, float held) const;
};

enum class Wave { Sine, Square, Triangle, Saw, Noise, Bell };

struct Instrument {
    Wave wave = Wave::Square;
    float duty = 0.5f;  ///< square pulse width
    Envelope env;
    float gain = 0.25f;
    float pan = 0.0f;
    float vibratoRate = 0.0f;   ///< Hz
    float vibratoDepth = 0.0f;  ///< semitones
    float vibratoDelay = 0.0f;  ///< seconds before the vibrato fades in
    float slide = 0.0f;         ///< semitones away from the note at its start
    float slideTime = 0.0f;     ///< seconds to reach the note
    float lowpass = 0.0f;       ///< Hz, 0 = open
    float detune = 0.0f;        ///< cents of a second voice mixed in, 0 = single voice
    float bellRatio = 3.5f;     ///< Bell: modulator frequency ratio
    float bellIndex = 2.0f;     ///< Bell: modulation depth at the start, decaying
    float bellDecay = 0.3f;     ///< Bell: seconds for the modulation to fall by e
};

float MidiToHz(float note);
/// Renders one note starting at `start` seconds, held for `held` seconds plus its release.
void PlayNote(Buffer& out, const Instrument& ins, double start, double held, float note,
              float velocity = 1.0f, uint32_t seed = 1);

/// Second-order filter (the usual cookbook forms).
class Biquad final {
public:
    enum class Type { LowPass, HighPass, BandPass };
    Biquad(Type type, float freq, float q);
    void Set(Type type, float freq, float q);
    float Process(float x);

private:
    float m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    float m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

/// A burst of noise through a band-pass filter whose centre glides from `f0` to `f1`;
/// amplitude falls exponentially with `decay` seconds after an `attack`.
void NoiseBurst(Buffer& out, double start, double length, float f0, float f1, float q, float attack,
                float decay, float gain, float pan, uint32_t seed);
/// A decaying sine whose pitch falls from `f0` to `f1` over `sweep` seconds (thumps, kicks).
void Thump(Buffer& out, double start, float f0, float f1, float sweep, float decay, float gain,
           float pan = 0.0f);
/// Short glassy pings at random high pitches within [start, start + spread).
void Tinkles(Buffer& out, double start, double spread, int count, float fLow, float fHigh,
             float gain, uint32_t seed);
/// Tiny clicks of noise, denser at the start (cracking ice, crunching snow).
void Crackle(Buffer& out, double start, double spread, int count, float freq, float gain,
             uint32_t seed);

void Kick(Buffer& out, double t, float gain);
void Snare(Buffer& out, double t, float gain, uint32_t seed);
void HiHat(Buffer& out, double t, float gain, bool open, uint32_t seed);
/// Sleigh bells: a cluster of bright jingles.
void Jingle(Buffer& out, double t, float gain, uint32_t seed);

/// Room reverb mixed in by `wet`. A looping buffer gets the reverb of its own repeated
/// signal, so the tail that leaves at the end arrives again at the start.
void Reverb(Buffer& buf, float wet, float room = 0.82f);
/// Soft saturation for weight.
void Saturate(Buffer& buf, float drive);
/// Scales to the given peak in dBFS.
void Normalize(Buffer& buf, float peakDb = -3.0f);
/// Short fades at both ends so that one-shot sounds start and stop without clicks.
void FadeEdges(Buffer& buf, float inSeconds, float outSeconds);
/// Writes 16-bit PCM WAV at RATE; false on failure.
bool WriteWav(const Buffer& buf, const std::string& path);

}  // namespace assetgen
