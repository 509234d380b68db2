#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <SDL.h>

#include "platform/audio/Audio.h"
#include "platform/audio/MixerLib.h"

namespace fc {
namespace {

float SecondsOf(Uint32 bytes, int frequency, Uint16 format, int channels) {
    const int bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    const double perSecond = static_cast<double>(frequency) * channels * bytesPerSample;
    return perSecond > 0.0 ? static_cast<float>(bytes / perSecond) : 0.0f;
}

uint32_t Le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The length of a plain PCM or float WAV from its header alone (reading a whole song to learn
// its length slowed the start), or a negative number for anything else.
float PcmWavSeconds(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1.0f;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    unsigned char head[12];
    float seconds = -1.0f;
    uint32_t rate = 0, blockAlign = 0;
    if (std::fread(head, 1, 12, f) == 12 && std::equal(head, head + 4, "RIFF") &&
        std::equal(head + 8, head + 12, "WAVE")) {
        long at = 12;
        unsigned char chunk[8];
        while (std::fread(chunk, 1, 8, f) == 8) {
            const uint32_t length = Le(chunk + 4, 4);
            at += 8;
            if (std::equal(chunk, chunk + 4, "fmt ") && length >= 16) {
                unsigned char fmt[16];
                if (std::fread(fmt, 1, 16, f) != 16) break;
                const uint32_t tag = Le(fmt, 2), channels = Le(fmt + 2, 2), bits = Le(fmt + 14, 2);
                // Other encodings are decoded by SDL into another size: ask SDL.
                if ((tag != 1 && tag != 3) || channels == 0 || bits % 8 != 0) break;
                rate = Le(fmt + 4, 4);
                blockAlign = channels * (bits / 8);
            } else if (std::equal(chunk, chunk + 4, "data")) {
                // A data chunk longer than the file: SDL's own truncation rules decide.
                if (rate == 0 || blockAlign == 0 || at + static_cast<long>(length) > size) break;
                const double bytes = static_cast<double>(length / blockAlign) * blockAlign;
                seconds = static_cast<float>(bytes / (static_cast<double>(rate) * blockAlign));
                break;
            }
            // An odd chunk's pad byte is where readers differ: SDL's answer decides.
            if (length & 1) break;
            at += static_cast<long>(length);
            if (at > size || std::fseek(f, at, SEEK_SET) != 0) break;
        }
    }
    std::fclose(f);
    return seconds;
}

// The length of a WAV file as SDL reads it, or a negative number when it is not one.
float WavSeconds(const std::string& path, bool quiet) {
    if (const float seconds = PcmWavSeconds(path); seconds >= 0.0f) return seconds;
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &buffer, &length)) {
        if (!quiet)
            std::fprintf(stderr, "audio: cannot load %s without a device: %s\n", path.c_str(),
                         SDL_GetError());
        return -1.0f;
    }
    SDL_FreeWAV(buffer);
    return SecondsOf(length, format.freq, format.format, format.channels);
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) { return Make(path, false); }

std::shared_ptr<AudioClip> AudioClip::LoadStreamed(const std::string& path) {
    return Make(path, true);
}

std::shared_ptr<AudioClip> AudioClip::Make(const std::string& path, bool streamed) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->m_name = std::filesystem::path(path).stem().string();
    clip->m_path = path;
    clip->m_streamed = streamed;
    if (!Audio::Init(false)) {
        // No device: the mixer cannot decode, but SDL reads WAV files on its own.
        clip->m_length = WavSeconds(path, false);
        return clip->m_length >= 0.0f ? clip : nullptr;
    }
    if (Audio::Waiting()) {
        // The device opens with the first sound; the length of a WAV comes from the file as
        // the mixer would give it (the same frames at the same rate). Anything else (OGG, a
        // broken file) needs the mixer's own answer now.
        clip->m_length = WavSeconds(path, true);
        if (clip->m_length >= 0.0f) {
            clip->m_waiting = true;
            return clip;
        }
        if (!Audio::DeviceOpen()) {
            clip->m_length = WavSeconds(path, false);
            return clip->m_length >= 0.0f ? clip : nullptr;
        }
    }
    return clip->Decode() ? clip : nullptr;
}

bool AudioClip::Decode() {
    const char* path = m_path.c_str();
    if (!m_streamed) {
        Mix_Chunk* chunk = Mix().LoadWAV(path);
        if (!chunk) {
            std::fprintf(stderr, "audio: cannot load %s: %s\n", path, SDL_GetError());
            return false;
        }
        // A converted chunk keeps the converter's work buffer, up to four times the sound
        // (SDL converts through 32-bit floats): keep only the sound.
        if (chunk->allocated && chunk->alen > 0)
            if (auto* fitted = static_cast<Uint8*>(SDL_realloc(chunk->abuf, chunk->alen)))
                chunk->abuf = fitted;
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix().QuerySpec(&frequency, &format, &channels);
        m_chunk = chunk;
        m_length = SecondsOf(chunk->alen, frequency, format, channels);
        return true;
    }
    Mix_Music* music = Mix().LoadMUS(path);
    const double seconds = music ? Mix().MusicDuration(music) : -1.0;
    if (!music || seconds < 0.0) {
        std::fprintf(stderr, "audio: cannot load %s: %s\n", path, SDL_GetError());
        if (music) Mix().FreeMusic(music);
        return false;
    }
    m_music = music;
    m_length = static_cast<float>(seconds);
    return true;
}

void AudioClip::DecodeWaiting() {
    if (!m_waiting || !Audio::IsOpen()) return;
    m_waiting = false;
    // Decoded now as it would have been at load; the length already given stays.
    const float length = m_length;
    Decode();
    m_length = length;
}

void* AudioClip::Chunk() {
    DecodeWaiting();
    return m_chunk;
}

void* AudioClip::Music() {
    DecodeWaiting();
    return m_music;
}

AudioClip::~AudioClip() {
    // After Shutdown the chunk's memory is still ours to free.
    if (m_chunk) Mix().FreeChunk(static_cast<Mix_Chunk*>(m_chunk));
    if (m_music) Mix().FreeMusic(static_cast<Mix_Music*>(m_music));
}

}  // namespace fc
