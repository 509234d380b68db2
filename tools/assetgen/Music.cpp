// The three music tracks, named as the game's music identifiers: a wintry tune in A minor
// with a pulse lead, bells, a pad, a bouncing bass and drums with sleigh bells.
// The generator runs in every build, Debug ones included: its pixel and sample loops are
// optimised even there so that a build does not wait on it.
#if defined(__GNUC__) && !defined(__clang__)
#endif
#include <functional>
#include <sstream>

#include "tools/assetgen/Assets.h"
#include "tools/assetgen/Synth.h"

namespace assetgen {
namespace {

// Builds three tracks by mixing notes, chords and drum hits into one buffer each. Scores are
// written in beats and multiplied by BEAT to give seconds, so a bar lasts 2 s. Parse turns a
// melody string into notes, PlayLine and the chord, bass and drum helpers add sounds at given
// times, and the theme functions put them together. Effects run on the finished mix, then
// MakeMusic levels and writes it.
constexpr double BEAT = 0.5;  // 120 beats a minute
constexpr double BAR = 4 * BEAT;

struct Note {
    double beat;   ///< start within the phrase
    double beats;  ///< length
    float midi;    ///< < 0 for a rest
};

// "E5:.5 A5:1 r:.5 ..." -> notes; names are C..B with # or b and an octave (A4 = 69).
std::vector<Note> Parse(const std::string& text, double startBeat = 0.0) {
    // Nothing here checks the total length, so the caller's string must fill its bar. A malformed
    // length or octave makes std::stod or std::stoi throw.
    std::vector<Note> out;
    std::istringstream in(text);
    std::string tok;
    double at = startBeat;
    while (in >> tok) {
        const size_t colon = tok.find(':');
        const std::string name = tok.substr(0, colon);
        const double len = std::stod(tok.substr(colon + 1));
        float midi = -1.0f;
        if (name != "r") {
            // Semitones above C, indexed from A because the lookup subtracts 'A'. The octave
            // number changes at C, so A and B are 9 and 11 rather than negative. Note letters must
            // be capitals from A to G.
            static const int SEMI[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
            int semi = SEMI[name[0] - 'A'];
            size_t i = 1;
            if (name[i] == '#')
                ++semi, ++i;
            else if (name[i] == 'b')
                --semi, ++i;
            const int octave = std::stoi(name.substr(i));
            // G#5 gives 7 + 1 = 8 semitones, so 12 * 6 + 8 = 80.
            midi = float(12 * (octave + 1) + semi);
        }
        out.push_back({at, len, midi});
        // Rests move the time on as well, so the notes after them keep their place.
        at += len;
    }
    return out;
}

struct Chord {
    float bass;      ///< root for the bass line
    float tones[3];  ///< pad voicing
};
// Pad tones stay between 53 and 65, so some chords are inverted: C is voiced G C E (55, 60, 64)
// over a bass of 48.
const Chord AM{45, {57, 60, 64}};
const Chord F{41, {53, 57, 60}};
const Chord C{48, {55, 60, 64}};
const Chord G{43, {55, 59, 62}};
const Chord E{40, {56, 59, 64}};
const Chord DM{38, {57, 62, 65}};

// Each call returns a fresh copy, which lets the echo and the two short themes change gain, duty
// or vibrato without affecting other users.
Instrument Lead() {
    Instrument i;
    i.wave = Wave::Square;
    i.duty = 0.25f;
    i.env = {0.006f, 0.09f, 0.62f, 0.07f};
    i.gain = 0.2f;
    i.vibratoRate = 5.5f;
    i.vibratoDepth = 0.16f;
    i.vibratoDelay = 0.18f;
    i.lowpass = 5200;
    i.pan = 0.1f;
    return i;
}

Instrument Bell(float gain) {
    Instrument b;
    b.wave = Wave::Bell;
    b.bellRatio = 3.5f;
    b.bellIndex = 1.4f;
    b.bellDecay = 0.1f;
    b.env = {0.002f, 0.42f, 0.0f, 0.05f};
    b.gain = gain;
    b.pan = -0.35f;
    return b;
}

Instrument Pad(float gain) {
    Instrument p;
    p.wave = Wave::Saw;
    p.detune = 11;
    p.lowpass = 1100;
    p.env = {0.12f, 0.4f, 0.7f, 0.3f};
    p.gain = gain;
    return p;
}

Instrument Bass() {
    Instrument b;
    b.wave = Wave::Triangle;
    b.env = {0.004f, 0.12f, 0.7f, 0.05f};
    b.gain = 0.36f;
    b.lowpass = 1800;
    return b;
}

// Quiet square layer that BassBar plays at the same pitch as Bass, at a sixth of its gain.
Instrument BassEdge() {
    Instrument b;
    b.wave = Wave::Square;
    b.duty = 0.5f;
    b.env = {0.004f, 0.08f, 0.4f, 0.05f};
    b.gain = 0.06f;
    b.lowpass = 700;
    return b;
}

// Legato shortens how long a note is held but not when the next one starts: half a beat at 0.88 is
// held for 0.22 s of its 0.25 s. The seed goes up by one per sounded note, and rests use none.
void PlayLine(Buffer& out, const Instrument& ins, const std::vector<Note>& notes, double at,
              float transpose, float legato, uint32_t seed) {
    for (const Note& n : notes)
        if (n.midi >= 0)
            PlayNote(out, ins, at + n.beat * BEAT, n.beats * BEAT * legato, n.midi + transpose,
                     1.0f, seed++);
}

// Spreads the three tones over pans -0.4, 0 and 0.4. Each is held 0.08 s short of its slot,
// leaving a gap before the next chord, so beats must be more than 0.16.
void PadChord(Buffer& out, const Chord& c, double at, double beats, float gain) {
    const Instrument p = Pad(gain);
    for (int i = 0; i < 3; ++i) {
        Instrument v = p;
        v.pan = -0.4f + 0.4f * i;
        PlayNote(out, v, at, beats * BEAT - 0.08, c.tones[i]);
    }
}

void BassBar(Buffer& out, const Chord& c, double at) {
    struct Hit {
        double beat;
        float interval;
        double beats;
    };
    // Intervals are semitones above the chord's root: 7 is the fifth, 12 the octave. For AM the
    // bar runs 45, 45, 52, 57, 52, 45.
    static const Hit PATTERN[] = {{0, 0, 0.9},   {1, 0, 0.4},  {1.5, 7, 0.45},
                                  {2, 12, 0.45}, {3, 7, 0.45}, {3.5, 0, 0.45}};
    for (const Hit& h : PATTERN) {
        PlayNote(out, Bass(), at + h.beat * BEAT, h.beats * BEAT, c.bass + h.interval);
        PlayNote(out, BassEdge(), at + h.beat * BEAT, h.beats * BEAT * 0.8, c.bass + h.interval);
    }
}

// Eight half-beat steps, up and back down. AM gives 69, 72, 76, 81, 76, 72, 69, 72, with every
// second step softer.
void BellArp(Buffer& out, const Chord& c, double at, float gain) {
    const float seq[8] = {c.tones[0] + 12, c.tones[1] + 12, c.tones[2] + 12, c.tones[0] + 24,
                          c.tones[2] + 12, c.tones[1] + 12, c.tones[0] + 12, c.tones[1] + 12};
    for (int i = 0; i < 8; ++i)
        PlayNote(out, Bell(gain), at + i * BEAT / 2, 0.05, seq[i], i % 2 ? 0.65f : 1.0f);
}

void DrumBar(Buffer& out, double at, int bar, bool fill, bool jingles16) {
    Kick(out, at, 0.8f);
    Kick(out, at + 2 * BEAT, 0.75f);
    if (bar % 2 == 1) Kick(out, at + 2.5 * BEAT, 0.6f);
    Snare(out, at + 1 * BEAT, 0.55f, 300u + uint32_t(bar) * 7u);
    // A fill replaces the snare on beat 3 with four quarter-beat hits growing from 0.3 to 0.6,
    // leading into the next bar.
    if (fill) {
        for (int i = 0; i < 4; ++i)
            Snare(out, at + (3 + 0.25 * i) * BEAT, 0.3f + 0.1f * i, 400u + uint32_t(bar * 4 + i));
    } else {
        Snare(out, at + 3 * BEAT, 0.55f, 301u + uint32_t(bar) * 7u);
    }
    for (int i = 0; i < 8; ++i)
        HiHat(out, at + i * BEAT / 2, i % 2 ? 0.22f : 0.12f, false, 500u + uint32_t(bar * 8 + i));
    // The accent in the loop below falls on every fourth step, so its place depends on the step
    // count: beats 1 and 3 with 8 steps, but the half beats 0.5, 1.5, 2.5 and 3.5 with 16.
    const int steps = jingles16 ? 16 : 8;
    for (int i = 0; i < steps; ++i)
        Jingle(out, at + i * BAR / steps, (i % 4 == 2) ? 0.3f : 0.16f,
               600u + uint32_t(bar * 16 + i));
}

// The main loop: sixteen bars, A A' B A''. The buffer wraps, so it repeats without a seam.
Buffer MainTheme() {
    const Chord chords[16] = {AM, F, C, G, AM, F, C, E, DM, G, C, AM, F, G, AM, E};
    // One string per bar, each adding up to 4 beats and matching the chord at the same index. Bars
    // start at fixed times, so a longer string would overlap the next bar.
    const char* melody[16] = {
        "E5:.5 A5:.5 B5:.5 C6:1 B5:.5 A5:.5 E5:.5",
        "F5:.5 A5:.5 C6:.5 D6:1 C6:.5 A5:.5 F5:.5",
        "G5:.5 C6:.5 E6:1 D6:.5 C6:.5 G5:1",
        "B5:1 D6:.5 B5:.5 G5:1.5 r:.5",
        "E5:.5 A5:.5 B5:.5 C6:1 B5:.5 A5:.5 C6:.5",
        "D6:.5 C6:.5 A5:.5 F5:1 A5:.5 C6:.5 F6:.5",
        "E6:1 D6:.5 C6:.5 G5:.5 C6:.5 E6:1",
        "D6:.5 C6:.5 B5:1 G#5:1.5 r:.5",
        "F5:1 A5:.5 D6:1 C6:.5 A5:1",
        "G5:.5 B5:.5 D6:1 B5:.5 G5:.5 D6:1",
        "E6:1.5 D6:.5 C6:1 G5:1",
        "A5:1.5 C6:.5 E6:1 A5:1",
        "A5:.5 C6:.5 F6:1 E6:.5 D6:.5 C6:1",
        "B5:.5 D6:.5 G6:1 F6:.5 E6:.5 D6:1",
        "C6:.5 B5:.5 A5:1 E6:1 C6:1",
        "B5:1 G#5:.5 B5:.5 E5:1.5 r:.5",
    };
    Buffer out(16 * BAR, 2, true);
    Instrument echo = Lead();
    echo.gain *= 0.3f;
    echo.pan = -0.5f;
    echo.lowpass = 2500;
    for (int bar = 0; bar < 16; ++bar) {
        const double at = bar * BAR;
        const auto notes = Parse(melody[bar]);
        // The melody sounds an octave below its written pitch. Seeds step by 16 per bar, more than
        // the notes in any bar, so bars do not share them.
        PlayLine(out, Lead(), notes, at, -12, 0.88f, 1000u + uint32_t(bar) * 16u);
        PlayLine(out, echo, notes, at + 0.75 * BEAT, -12, 0.8f, 2000u + uint32_t(bar) * 16u);
        PadChord(out, chords[bar], at, 4, bar >= 8 && bar < 12 ? 0.06f : 0.045f);
        BassBar(out, chords[bar], at);
        // The arrangement grows in blocks of four bars: bells enter at bar 4, fast jingles and a
        // stronger pad at bar 8, louder bells at bar 12.
        if (bar >= 4) BellArp(out, chords[bar], at, bar >= 12 ? 0.11f : 0.08f);
        DrumBar(out, at, bar, bar == 7 || bar == 15, bar >= 8);
    }
    // Crash at the top of each half.
    for (double at : {0.0, 8 * BAR})
        NoiseBurst(out, at, 1.2, 7000, 5000, 0.6f, 0.002f, 0.35f, 0.35f, 0.3f, 777);
    Reverb(out, 0.16f);
    return out;
}

// Played once when the home screen appears, ending on the chord that leads into the main loop.
Buffer OpeningTheme() {
    // Two bars plus 0.7 s for the tail. This buffer is not asked to wrap, unlike the main loop's.
    Buffer out(2 * BAR + 0.7, 2);
    const auto lead = Parse("A4:.5 C5:.5 E5:.5 A5:1.5 G5:.5 E5:.5 F5:1 G5:1 G#5:2");
    Instrument l = Lead();
    l.gain = 0.22f;
    PlayLine(out, l, lead, 0, 0, 0.92f, 1);
    // A minor chord tones climbing in quarter beats, filling the first two beats.
    const float run[8] = {69, 72, 76, 81, 84, 88, 93, 96};
    for (int i = 0; i < 8; ++i) PlayNote(out, Bell(0.12f), i * BEAT / 4, 0.05, run[i]);
    PadChord(out, AM, 0, 4, 0.05f);
    // The second bar changes chord under the lead's F5, G5 and G#5, at 2.0, 2.5 and 3.0 s. Bass
    // notes below use the same times.
    PadChord(out, F, BAR, 1, 0.05f);
    PadChord(out, G, BAR + BEAT, 1, 0.05f);
    PadChord(out, E, BAR + 2 * BEAT, 2, 0.06f);
    PlayNote(out, Bass(), 0, BAR - 0.1, AM.bass);
    PlayNote(out, Bass(), BAR, BEAT * 0.9, F.bass);
    PlayNote(out, Bass(), BAR + BEAT, BEAT * 0.9, G.bass);
    PlayNote(out, Bass(), BAR + 2 * BEAT, 2 * BEAT, E.bass);
    Kick(out, 0, 0.9f);
    Kick(out, 2 * BEAT, 0.8f);
    Kick(out, BAR, 0.8f);
    for (int i = 0; i < 8; ++i)
        Snare(out, BAR + 2 * BEAT + i * BEAT / 4, 0.15f + 0.07f * i, 40u + uint32_t(i));
    for (int i = 0; i < 8; ++i) Jingle(out, i * BEAT / 2, 0.2f, 60u + uint32_t(i));
    NoiseBurst(out, 0, 1.5, 7000, 5000, 0.6f, 0.002f, 0.4f, 0.3f, 0.3f, 70);
    Reverb(out, 0.2f);
    // Fading after the reverb also covers the tail that it adds.
    FadeEdges(out, 0.001f, 0.3f);
    return out;
}

// A short sad phrase for the game-over screen.
Buffer GameOverTheme() {
    Buffer out(4 * BEAT + 1.2, 2);
    Instrument l = Lead();
    l.duty = 0.5f;
    l.gain = 0.2f;
    l.vibratoDepth = 0.3f;
    // The long A4 starts on beat 2, together with the AM chord, its bass note and the kick.
    PlayLine(out, l, Parse("C5:.5 B4:.5 A4:.5 G#4:.5 A4:2"), 0, 0, 0.9f, 1);
    PadChord(out, DM, 0, 1, 0.05f);
    PadChord(out, E, BEAT, 1, 0.05f);
    PadChord(out, AM, 2 * BEAT, 2, 0.055f);
    PlayNote(out, Bass(), 0, BEAT * 0.9, DM.bass);
    PlayNote(out, Bass(), BEAT, BEAT * 0.9, E.bass);
    PlayNote(out, Bass(), 2 * BEAT, 2 * BEAT, AM.bass);
    for (int i = 0; i < 4; ++i)
        PlayNote(out, Bell(0.09f), 2 * BEAT + i * BEAT / 2, 0.05, float(AM.tones[i % 3] + 12 - i));
    Kick(out, 2 * BEAT, 0.6f);
    Reverb(out, 0.25f);
    FadeEdges(out, 0.001f, 0.4f);
    return out;
}

}  // namespace

// Returns one message per track that could not be written, so an empty list means success. main
// runs this on a second thread while pictures are made.
std::vector<std::string> MakeMusic(const std::string& dir, const std::string& filter) {
    // In the order of the game's BGM identifiers.
    const std::vector<std::pair<std::string, std::function<Buffer()>>> tracks{
        {"MAIN", MainTheme},
        {"OPENING", OpeningTheme},
        {"GAMEOVER", GameOverTheme},
    };
    std::vector<std::string> errors;
    for (const auto& [name, make] : tracks) {
        // A case-sensitive match on the bare name: "A" selects MAIN and GAMEOVER, while "MAIN.wav"
        // selects nothing. Skipped tracks are never generated.
        if (!filter.empty() && name.find(filter) == std::string::npos) continue;
        Buffer b = make();
        Normalize(b, -3.0f);
        const std::string path = dir + "/" + name + ".wav";
        // A failed write is recorded and the remaining tracks are still made.
        if (!WriteWav(b, path)) errors.push_back("could not write " + path);
    }
    return errors;
}

}  // namespace assetgen
