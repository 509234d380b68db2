#include "platform/net/CurlLib.h"

#include <dlfcn.h>

#include <cstdio>

namespace fc {
namespace {

constexpr const char* SONAME = "libcurl.so.4";

bool Load(CurlLib& lib) {
    void* handle = ::dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "frostclimb: cannot load %s (%s); downloads are off\n", SONAME,
                     ::dlerror());
        return false;
    }
    bool complete = true;
#define FC_CURL_LOOKUP(name)                                                                   \
    lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, "curl_" #name));           \
    complete = complete && lib.name != nullptr;
    FC_CURL_FUNCTIONS(FC_CURL_LOOKUP)
#undef FC_CURL_LOOKUP
    if (!complete) {
        std::fprintf(stderr, "frostclimb: %s lacks a function the game needs; downloads are off\n",
                     SONAME);
        return false;
    }
    // Never paired with curl_global_cleanup: requests may still be torn down at process exit.
    if (lib.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "frostclimb: %s did not initialise; downloads are off\n", SONAME);
        return false;
    }
    return true;
}

}  // namespace

const CurlLib* CurlLib::Get() {
    // A function-local static: the one load is thread-safe, also from the board's workers.
    static CurlLib s_lib;
    static const bool s_loaded = Load(s_lib);
    return s_loaded ? &s_lib : nullptr;
}

}  // namespace fc
