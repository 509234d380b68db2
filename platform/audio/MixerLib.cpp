/*
 * Loads SDL_mixer at run time and fills a table of its functions, so the game still starts when
 * the library is absent. The first Get does the work and its outcome, good or bad, is kept for
 * later calls.
 */
#include "platform/audio/MixerLib.h"

#include <dlfcn.h>

#include <cstdio>

namespace fc {
namespace {

constexpr const char* SONAME = "libSDL2_mixer-2.0.so.0";

bool Load(MixerLib& lib) {
    void* handle = ::dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "frostclimb: cannot load %s (%s); the game runs silent\n", SONAME,
                     ::dlerror());
        return false;
    }
    bool complete = true;
#define FC_MIXER_LOOKUP(name)                                                                  \
    lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, "Mix_" #name));            \
    complete = complete && lib.name != nullptr;
    // Looks up every name in the list even after a miss; one null pointer rejects the whole table.
    FC_MIXER_FUNCTIONS(FC_MIXER_LOOKUP)
#undef FC_MIXER_LOOKUP
    if (!complete) {
        std::fprintf(stderr, "frostclimb: %s lacks a function the game needs; the game runs silent\n",
                     SONAME);
        return false;
    }
    return true;
}

}  // namespace

const MixerLib* MixerLib::Get() {
    static MixerLib s_lib;
    static const bool s_loaded = Load(s_lib);
    return s_loaded ? &s_lib : nullptr;
}

}  // namespace fc
