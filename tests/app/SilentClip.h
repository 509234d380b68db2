// Short silent clips for tests of the music and sound paths.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

/// Writes a silent mono 16-bit PCM WAV of `seconds` at 8 kHz to `path`.
inline void WriteSilentWav(const std::string& path, float seconds) {
    const uint32_t rate = 8000;
    const auto samples = static_cast<uint32_t>(seconds * static_cast<float>(rate));
    std::string b;
    const auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto u16 = [&b](uint16_t v) {
        for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    b += "RIFF";
    u32(36 + samples * 2);
    b += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(samples * 2);
    b.append(samples * 2, '\0');
    std::ofstream(path, std::ios::binary) << b;
}

/// A silent clip `seconds` long, written to `dir`/`name`.wav and loaded (named `name`).
inline std::shared_ptr<fc::AudioClip> SilentClip(const std::string& dir, const std::string& name,
                                                 float seconds) {
    const std::string path = dir + "/" + name + ".wav";
    WriteSilentWav(path, seconds);
    return fc::AudioClip::Load(path);
}
