#!/usr/bin/env python3
"""Samples at full scale, second by second, in a recording of SDL's disk audio driver.

    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/tmp/mix.raw \
        build/release/frostclimb --headless --realtime --autoplay --seed 3 --frames 2400 --offline
    bench/mix-clipping.py /tmp/mix.raw [f32|s16] [RATE] [CHANNELS]

The game mixes in 32-bit floats (f32, the default); builds that mixed in 16 bits wrote s16.
A window run records the same way (SDL_AUDIODRIVER is honoured there too).
"""
import array
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    kind = sys.argv[2] if len(sys.argv) > 2 else "f32"
    rate = int(sys.argv[3]) if len(sys.argv) > 3 else 44100
    channels = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    data = open(path, "rb").read()
    if kind == "s16":
        samples, scale = array.array("h"), 32768.0
        full = lambda v: v >= 32767 or v <= -32768
    else:
        samples, scale = array.array("f"), 1.0
        full = lambda v: abs(v) >= 1.0
    samples.frombytes(data[: len(data) // samples.itemsize * samples.itemsize])
    per_second = rate * channels
    counts, peaks = [], []
    for at in range(0, len(samples), per_second):
        part = samples[at : at + per_second]
        counts.append(sum(1 for v in part if full(v)))
        peaks.append(max((abs(v) for v in part), default=0) / scale)
    print(f"{len(counts)} s of {per_second} samples a second, {sum(counts)} at full scale, "
          f"at most {max(counts, default=0)} in one second")
    print("full scale per second:", counts)
    print("peak per second:", [round(p, 3) for p in peaks])


if __name__ == "__main__":
    main()
