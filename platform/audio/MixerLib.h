// SDL_mixer, loaded when the audio device is first opened instead of at start: its decoders
// (FluidSynth, GLib, libsndfile, ...) cost several milliseconds of dynamic linking.
#pragma once

#include <SDL_mixer.h>

namespace fc {

// Each entry is the function Mix_NAME, reached as MixerLib::Get()->NAME.
#define FC_MIXER_FUNCTIONS(X)                                                              \
    X(Init) X(OpenAudio) X(CloseAudio) X(AllocateChannels) X(QuerySpec) X(LoadWAV)         \
    X(LoadMUS) X(MusicDuration) X(FreeChunk) X(FreeMusic) X(PlayChannel) X(PlayMusic)      \
    X(Volume) X(VolumeMusic) X(HaltChannel) X(HaltMusic) X(Pause) X(Resume) X(PauseMusic)  \
    X(ResumeMusic) X(Playing) X(Paused) X(PlayingMusic) X(PausedMusic) X(SetPostMix)

struct MixerLib {
#define FC_MIXER_MEMBER(name) decltype(&::Mix_##name) name = nullptr;
    FC_MIXER_FUNCTIONS(FC_MIXER_MEMBER)
#undef FC_MIXER_MEMBER

    /// The library, loaded on the first call; nullptr when it cannot be loaded, after one
    /// line on stderr. Never unloaded. Frame-loop thread only.
    static const MixerLib* Get();
};

/// The loaded library, for code that runs only after Audio::Init found it.
inline const MixerLib& Mix() { return *MixerLib::Get(); }

}  // namespace fc
