// The browser build links SDL_mixer into the page: its functions are there from the start.
#include "platform/audio/MixerLib.h"

namespace fc {

const MixerLib* MixerLib::Get() {
    static const MixerLib s_lib = [] {
        MixerLib lib;
#define FC_MIXER_LINKED(name) lib.name = &::Mix_##name;
        FC_MIXER_FUNCTIONS(FC_MIXER_LINKED)
#undef FC_MIXER_LINKED
        return lib;
    }();
    return &s_lib;
}

}  // namespace fc
