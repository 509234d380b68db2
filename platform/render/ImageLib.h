// SDL_image, loaded when the first picture is decoded or encoded instead of at start: it and
// its codecs (TIFF, WebP, JPEG, JPEG XL, AVIF, ...) cost several milliseconds of dynamic
// linking that a run drawing only generated shapes and text never needs.
#pragma once

#include <SDL_image.h>

namespace fc {

// Each entry is the function IMG_NAME, reached as ImageLib::Get()->NAME.
#define FC_IMAGE_FUNCTIONS(X) \
    X(Init) X(isPNG) X(isJPG) X(LoadPNG_RW) X(LoadJPG_RW) X(SavePNG_RW)

struct ImageLib {
#define FC_IMAGE_MEMBER(name) decltype(&::IMG_##name) name = nullptr;
    FC_IMAGE_FUNCTIONS(FC_IMAGE_MEMBER)
#undef FC_IMAGE_MEMBER

    /// The library, loaded with its PNG and JPEG readers initialised on the first call (any
    /// thread); nullptr when it cannot be loaded, after one line on stderr. Never unloaded.
    static const ImageLib* Get();
};

}  // namespace fc
