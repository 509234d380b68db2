// The browser build links SDL_image into the page: its functions are there from the start.
#include "platform/render/ImageLib.h"

namespace fc {

const ImageLib* ImageLib::Get() {
    // A function-local static: the one set-up is thread-safe, also from the picture workers.
    static const ImageLib s_lib = [] {
        ImageLib lib;
#define FC_IMAGE_LINKED(name) lib.name = &::IMG_##name;
        FC_IMAGE_FUNCTIONS(FC_IMAGE_LINKED)
#undef FC_IMAGE_LINKED
        // As the desktop's loader does: the readers' flags set once, before any thread decodes.
        lib.Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return lib;
    }();
    return &s_lib;
}

}  // namespace fc
