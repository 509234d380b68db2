#include "platform/render/ImageLib.h"

#include <dlfcn.h>

#include <cstdio>

namespace fc {
namespace {

constexpr const char* SONAME = "libSDL2_image-2.0.so.0";

bool Load(ImageLib& lib) {
    void* handle = ::dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "frostclimb: cannot load %s (%s); pictures are not shown\n", SONAME,
                     ::dlerror());
        return false;
    }
    bool complete = true;
#define FC_IMAGE_LOOKUP(name)                                                                  \
    lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, "IMG_" #name));            \
    complete = complete && lib.name != nullptr;
    FC_IMAGE_FUNCTIONS(FC_IMAGE_LOOKUP)
#undef FC_IMAGE_LOOKUP
    if (!complete) {
        std::fprintf(stderr, "frostclimb: %s lacks a function the game needs; pictures are not shown\n",
                     SONAME);
        return false;
    }
    // The loaders set their "initialised" flags on first use; doing it here, once, keeps
    // decodes on several threads from racing on them. A reader that fails to start shows
    // later as a picture that does not decode.
    lib.Init(IMG_INIT_PNG | IMG_INIT_JPG);
    return true;
}

}  // namespace

const ImageLib* ImageLib::Get() {
    // A function-local static: the one load is thread-safe, also from the picture workers.
    static ImageLib s_lib;
    static const bool s_loaded = Load(s_lib);
    return s_loaded ? &s_lib : nullptr;
}

}  // namespace fc
