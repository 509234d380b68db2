#include "platform/audio/AudioClip.h"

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

// The length of a WAV file as SDL reads it, or a negative number when it is not one.
float WavSeconds(const std::string& path, bool quiet) {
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
