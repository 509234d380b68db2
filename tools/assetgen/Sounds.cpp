// The thirteen sound effects, named as the game's sound identifiers.
// The generator runs in every build, Debug ones included: its pixel and sample loops are
// optimised even there so that a build does not wait on it.
#if defined(__GNUC__) && !defined(__clang__)
#endif
#include <functional>

#include "tools/assetgen/Assets.h"
#include "tools/assetgen/Synth.h"

namespace assetgen {
namespace {

// Returned by value with only gain and decay left to the caller, so the wave settings and
// remaining envelope values are shared by Chime, BlockChange, BestScoreFanfare, BestScoreLoop and
// OpeningSting. Changing a constant here alters all five.
Instrument BellVoice(float gain, float decay) {
    Instrument b;
    b.wave = Wave::Bell;
    b.bellRatio = 3.5f;
    b.bellIndex = 1.6f;
    b.bellDecay = 0.12f;
    b.env = {0.002f, decay, 0.0f, 0.05f};
    b.gain = gain;
    return b;
}

// Three short layers mixed into one buffer: the thump and the noise start together at 0, and the
// tick follows at 0.004 and is asked for 0.02, well inside the 0.09 length.
Buffer Click() {
    Buffer b(0.09, 1);
    Thump(b, 0.0, 1800, 750, 0.012f, 0.018f, 0.8f);
    NoiseBurst(b, 0.0, 0.012, 4000, 4000, 0.8f, 0.0003f, 0.002f, 0.6f, 0, 3);
    Instrument tick;
    tick.wave = Wave::Triangle;
    tick.env = {0.001f, 0.03f, 0.0f, 0.01f};
    tick.gain = 0.35f;
    PlayNote(b, tick, 0.004, 0.02, 96);
    return b;
}

// Cracking ice: a band of noise, crackles, glassy pings and a little body below.
Buffer IceCrack(uint32_t seed, float band, float length, int crackles, int tinkles) {
    Buffer b(length, 1);
    // The two frequencies are spread around `band`: 3200 gives 4160 and 2240. The times scale with
    // `length` too, so 0.45 gives 0.36 here.
    NoiseBurst(b, 0.0, length * 0.8, band * 1.3f, band * 0.7f, 1.1f, 0.001f, 0.06f, 1.0f, 0, seed);
    // Each random layer takes its own seed, from `seed` to `seed + 3`. Callers should keep their
    // seeds at least four apart; 11 and 29 use 11 to 14 and 29 to 32.
    NoiseBurst(b, 0.0, 0.05, 900, 600, 0.8f, 0.001f, 0.012f, 0.8f, 0, seed + 1);
    Crackle(b, 0.0, length * 0.55, crackles, 2500, 0.9f, seed + 2);
    Tinkles(b, 0.01, length * 0.4, tinkles, 2600, 6500, 0.22f, seed + 3);
    Thump(b, 0.0, 260, 140, 0.02f, 0.03f, 0.5f);
    return b;
}

Buffer HeavyCrush() {
    Buffer b(0.9, 1);
    Thump(b, 0.0, 130, 38, 0.09f, 0.16f, 1.0f);
    NoiseBurst(b, 0.0, 0.6, 700, 250, 0.7f, 0.002f, 0.13f, 1.6f, 0, 41);
    NoiseBurst(b, 0.02, 0.35, 2600, 1200, 0.9f, 0.001f, 0.06f, 0.6f, 0, 42);
    Crackle(b, 0.0, 0.35, 34, 1200, 0.8f, 43);
    Tinkles(b, 0.05, 0.3, 5, 1800, 3800, 0.12f, 44);
    // Runs after every layer is in the buffer, so it works on their sum. The layer gains above
    // therefore also decide how hard it is driven, not just the balance.
    Saturate(b, 1.8f);
    return b;
}

// A springy rising blip: a pulse wave gliding up with a wobble that settles.
Buffer Jump() {
    Buffer b(0.26, 1);
    Instrument up;
    up.wave = Wave::Square;
    up.duty = 0.25f;
    up.env = {0.002f, 0.16f, 0.0f, 0.04f};
    up.gain = 0.5f;
    up.slide = -14.0f;
    up.slideTime = 0.13f;
    up.vibratoRate = 26.0f;
    up.vibratoDepth = 0.5f;
    up.lowpass = 5000;
    PlayNote(b, up, 0.0, 0.18, 79);
    // Copied once `up` is complete, so the slide, vibrato, envelope and low-pass carry over and
    // both voices move together. A setting of `up` changed below this line would no longer reach
    // the body, which plays 12 notes lower (67 against 79).
    Instrument body = up;
    body.wave = Wave::Triangle;
    body.gain = 0.6f;
    PlayNote(b, body, 0.0, 0.16, 67);
    NoiseBurst(b, 0.0, 0.05, 1500, 4000, 0.8f, 0.003f, 0.015f, 0.3f, 0, 51);
    return b;
}

Buffer Chime() {
    Buffer b(0.9, 1);
    const Instrument bell = BellVoice(0.5f, 0.55f);
    PlayNote(b, bell, 0.00, 0.05, 88);
    PlayNote(b, bell, 0.07, 0.05, 95);
    PlayNote(b, BellVoice(0.35f, 0.45f), 0.14, 0.05, 100);
    Tinkles(b, 0.02, 0.25, 6, 5000, 9000, 0.06f, 61);
    Reverb(b, 0.25f);
    return b;
}

// Lines turning to ice: a rising pentatonic run of bells over a sweeping shimmer.
Buffer BlockChange() {
    Buffer b(1.5, 1);
    const float run[] = {81, 84, 88, 91, 93, 96, 100, 103};
    // The bound 8 must match the length of `run`. Starts are 0.045 apart, so the last bell begins
    // at 0.315, and the final argument falls from 1.0 to 0.65.
    for (int i = 0; i < 8; ++i)
        PlayNote(b, BellVoice(0.32f, 0.5f), 0.045 * i, 0.04, run[i], 1.0f - 0.05f * i);
    NoiseBurst(b, 0.0, 1.0, 1200, 9000, 3.0f, 0.25f, 0.35f, 0.5f, 0, 71);
    Instrument pad;
    pad.wave = Wave::Triangle;
    pad.env = {0.08f, 0.3f, 0.5f, 0.5f};
    pad.gain = 0.12f;
    pad.vibratoRate = 7;
    pad.vibratoDepth = 0.12f;
    // The held notes are the first three of the run lowered by 12: 81, 84 and 88 become 69, 72 and
    // 76.
    for (float n : {69.0f, 72.0f, 76.0f}) PlayNote(b, pad, 0.0, 0.5, n);
    Tinkles(b, 0.15, 0.7, 14, 4000, 9000, 0.06f, 72);
    Reverb(b, 0.35f);
    return b;
}

Buffer BigShatter() {
    Buffer b(1.0, 1);
    NoiseBurst(b, 0.0, 0.7, 5200, 2600, 0.9f, 0.001f, 0.09f, 1.0f, 0, 81);
    NoiseBurst(b, 0.0, 0.5, 2000, 900, 0.8f, 0.001f, 0.07f, 0.8f, 0, 82);
    Crackle(b, 0.0, 0.45, 48, 2200, 1.0f, 83);
    Tinkles(b, 0.0, 0.55, 16, 2400, 8000, 0.22f, 84);
    Thump(b, 0.0, 160, 60, 0.04f, 0.06f, 0.7f);
    Reverb(b, 0.2f);
    return b;
}

// Two soft crunchy steps in snow; the loop wraps, so the seam is inaudible.
Buffer Walk() {
    // The length is exactly two steps of 0.3, so the gap from the second step to the restart
    // equals the gap between the steps. Change the length and the spacing in `t` together.
    Buffer b(0.6, 1, true);
    for (int step = 0; step < 2; ++step) {
        const double t = 0.3 * step;
        // Gives seeds 91 and 101, and the crackle adds one, so the two steps do not share a noise
        // pattern.
        const uint32_t seed = 91u + uint32_t(step) * 10u;
        NoiseBurst(b, t, 0.11, 1300 - step * 150.0f, 700, 0.9f, 0.006f, 0.03f, 0.9f, 0, seed);
        Crackle(b, t + 0.004, 0.07, 12, 900, 0.35f, seed + 1);
        Thump(b, t, 140, 90, 0.02f, 0.025f, 0.35f);
    }
    return b;
}

Buffer GameOverJingle() {
    Buffer b(1.7, 1);
    Instrument lead;
    lead.wave = Wave::Square;
    lead.duty = 0.5f;
    lead.env = {0.004f, 0.08f, 0.6f, 0.08f};
    lead.gain = 0.28f;
    lead.lowpass = 3500;
    const float notes[] = {76, 74, 72, 71};
    for (int i = 0; i < 4; ++i) PlayNote(b, lead, 0.13 * i, 0.11, notes[i]);
    Instrument last = lead;
    last.vibratoRate = 6;
    last.vibratoDepth = 0.35f;
    last.vibratoDelay = 0.1f;
    last.env = {0.004f, 0.2f, 0.5f, 0.35f};
    // 0.52 is 4 × 0.13, the next place on the grid of the four lead notes; the bass enters at the
    // same moment, 24 notes lower.
    PlayNote(b, last, 0.52, 0.55, 69);
    Instrument bass;
    bass.wave = Wave::Triangle;
    bass.env = {0.005f, 0.3f, 0.5f, 0.4f};
    bass.gain = 0.5f;
    PlayNote(b, bass, 0.52, 0.55, 45);
    Reverb(b, 0.25f);
    return b;
}

Instrument Brass(float gain) {
    Instrument br;
    br.wave = Wave::Saw;
    br.detune = 9;
    br.env = {0.02f, 0.12f, 0.75f, 0.12f};
    br.gain = gain;
    br.lowpass = 2600;
    return br;
}

Buffer BestScoreFanfare() {
    Buffer b(2.2, 1);
    const Instrument br = Brass(0.3f);
    const float run[] = {72, 76, 79};
    for (int i = 0; i < 3; ++i) PlayNote(b, br, 0.1 * i, 0.08, run[i]);
    Instrument held = br;
    held.vibratoRate = 5.5f;
    held.vibratoDepth = 0.15f;
    held.vibratoDelay = 0.2f;
    held.env = {0.02f, 0.2f, 0.8f, 0.4f};
    PlayNote(b, held, 0.32, 0.9, 84);
    for (float n : {60.0f, 64.0f, 67.0f}) PlayNote(b, Brass(0.14f), 0.32, 0.9, n);
    // `i % 3` plays 96, 100, 104 twice, starting with the held chord at 0.32 and ending with a
    // bell at 0.67.
    for (int i = 0; i < 6; ++i)
        PlayNote(b, BellVoice(0.18f, 0.4f), 0.32 + 0.07 * i, 0.04, 96.0f + (i % 3) * 4.0f);
    NoiseBurst(b, 0.32, 1.2, 8000, 6000, 0.7f, 0.002f, 0.35f, 0.35f, 0, 101);
    Reverb(b, 0.3f);
    return b;
}

// A loopable bed under the new-best screen: two bars of soft chords, bells and sleigh bells.
Buffer BestScoreLoop() {
    const double beat = 0.5;
    // Eight beats of 0.5 make a length of 4.0. Start times below derive from `beat`, but the loop
    // counts are fixed to fill these two bars, so a longer loop needs both changed.
    Buffer b(8 * beat, 1, true);
    Instrument pad;
    pad.wave = Wave::Saw;
    pad.detune = 12;
    pad.lowpass = 1400;
    pad.env = {0.15f, 0.3f, 0.7f, 0.35f};
    pad.gain = 0.07f;
    const float chords[2][3] = {{60, 64, 67}, {65, 69, 72}};
    for (int bar = 0; bar < 2; ++bar)
        for (float n : chords[bar]) PlayNote(b, pad, bar * 4 * beat, 4 * beat - 0.2, n);
    const float arp[2][4] = {{72, 76, 79, 84}, {77, 81, 84, 89}};
    // Two bells per beat, 0.25 apart, the last at 3.75. `i / 8` picks the bar and `i % 4` runs
    // through its four notes twice; i = 13 gives arp[1][1], 81. Odd bells get 0.7 to stay behind
    // the even ones.
    for (int i = 0; i < 16; ++i)
        PlayNote(b, BellVoice(0.14f, 0.35f), i * beat / 2, 0.04, arp[i / 8][i % 4],
                 i % 2 ? 0.7f : 1.0f);
    for (int i = 0; i < 16; ++i) Jingle(b, i * beat / 2, i % 2 ? 0.25f : 0.4f, 110u + uint32_t(i));
    for (int i = 0; i < 4; ++i) Kick(b, i * 2 * beat, 0.35f);
    Reverb(b, 0.3f);
    return b;
}

// The start sting: a rising whoosh into a bright chord.
Buffer OpeningSting() {
    Buffer b(1.1, 1);
    // Lasts until 0.32 while the chord enters at 0.25, so the two overlap instead of leaving a
    // gap.
    NoiseBurst(b, 0.0, 0.32, 500, 6000, 1.4f, 0.22f, 0.06f, 0.7f, 0, 121);
    for (float n : {69.0f, 76.0f, 81.0f, 84.0f}) PlayNote(b, BellVoice(0.22f, 0.6f), 0.25, 0.05, n);
    Instrument stab;
    stab.wave = Wave::Square;
    stab.duty = 0.25f;
    stab.env = {0.003f, 0.18f, 0.2f, 0.2f};
    stab.gain = 0.15f;
    stab.lowpass = 4000;
    for (float n : {69.0f, 72.0f, 76.0f}) PlayNote(b, stab, 0.25, 0.2, n);
    Tinkles(b, 0.27, 0.4, 8, 4000, 9000, 0.05f, 122);
    Reverb(b, 0.3f);
    return b;
}

}  // namespace

// Builds, levels and writes each sound whose name contains `filter`, case-sensitively; an empty
// filter selects all. "ICE_CRUSH" also picks ITEM_ICE_CRUSH. The result holds one message per
// failed write, so it is empty on success, and also when nothing matched.
std::vector<std::string> MakeSounds(const std::string& dir, const std::string& filter) {
    // In the order of the game's Sound identifiers.
    const std::vector<std::pair<std::string, std::function<Buffer()>>> sounds{
        {"BTN_COMMON", Click},
        {"RESULT_GAMEOVER", GameOverJingle},
        {"RESULT_BEST_SCORE", BestScoreFanfare},
        {"RESULT_BEST_SCORE_LOOP", BestScoreLoop},
        {"CRUSH", HeavyCrush},
        {"ICE_CRUSH_1", [] { return IceCrack(11, 3200, 0.45f, 22, 6); }},
        {"ICE_CRUSH_2", [] { return IceCrack(29, 2400, 0.5f, 28, 9); }},
        {"ITEM", Chime},
        {"ITEM_BLOCK_CHANGE", BlockChange},
        {"ITEM_ICE_CRUSH", BigShatter},
        {"JUMP", Jump},
        {"OPENING", OpeningSting},
        {"WALK", Walk},
    };
    std::vector<std::string> errors;
    // The table holds callables, not buffers, so sounds left out by the filter are never
    // synthesised.
    for (const auto& [name, make] : sounds) {
        if (!filter.empty() && name.find(filter) == std::string::npos) continue;
        Buffer b = make();
        Normalize(b, -3.0f);
        // Looping buffers (Walk and BestScoreLoop) skip the fade, because faded ends would leave a
        // dip at each repeat.
        if (!b.Loops()) FadeEdges(b, 0.0005f, 0.01f);
        const std::string path = dir + "/" + name + ".wav";
        // A failed write is recorded and the loop goes on, so one bad file does not stop the rest.
        if (!WriteWav(b, path)) errors.push_back("could not write " + path);
    }
    return errors;
}

}  // namespace assetgen
