#include "platform/audio/AudioClip.h"

#include <cstdio>
#include <filesystem>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/Audio.h"

namespace fc {
namespace {

float SecondsOf(Uint32 bytes, int frequency, Uint16 format, int channels) {
    const int bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    const double perSecond = static_cast<double>(frequency) * channels * bytesPerSample;
    return perSecond > 0.0 ? static_cast<float>(bytes / perSecond) : 0.0f;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->m_name = std::filesystem::path(path).stem().string();
    if (Audio::Init(false)) {
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) {
            std::fprintf(stderr, "audio: cannot load %s: %s\n", path.c_str(), Mix_GetError());
            return nullptr;
        }
        // A converted chunk keeps the converter's work buffer, up to four times the sound
        // (SDL converts through 32-bit floats): keep only the sound.
        if (chunk->allocated && chunk->alen > 0)
            if (auto* fitted = static_cast<Uint8*>(SDL_realloc(chunk->abuf, chunk->alen)))
                chunk->abuf = fitted;
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        clip->m_chunk = chunk;
        clip->m_length = SecondsOf(chunk->alen, frequency, format, channels);
        return clip;
    }
    return LoadWithoutDevice(std::move(clip), path);
}

std::shared_ptr<AudioClip> AudioClip::LoadStreamed(const std::string& path) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->m_name = std::filesystem::path(path).stem().string();
    if (!Audio::Init(false)) return LoadWithoutDevice(std::move(clip), path);
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    const double seconds = music ? Mix_MusicDuration(music) : -1.0;
    if (!music || seconds < 0.0) {
        std::fprintf(stderr, "audio: cannot load %s: %s\n", path.c_str(), Mix_GetError());
        if (music) Mix_FreeMusic(music);
        return nullptr;
    }
    clip->m_music = music;
    clip->m_length = static_cast<float>(seconds);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadWithoutDevice(std::shared_ptr<AudioClip> clip,
                                                        const std::string& path) {
    // No device: the mixer cannot decode, but SDL reads WAV files on its own.
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &buffer, &length)) {
        std::fprintf(stderr, "audio: cannot load %s without a device: %s\n", path.c_str(),
                     SDL_GetError());
        return nullptr;
    }
    clip->m_length = SecondsOf(length, format.freq, format.format, format.channels);
    SDL_FreeWAV(buffer);
    return clip;
}

AudioClip::~AudioClip() {
    // After Shutdown the chunk's memory is still ours to free.
    if (m_chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(m_chunk));
    if (m_music) Mix_FreeMusic(static_cast<Mix_Music*>(m_music));
}

}  // namespace fc
