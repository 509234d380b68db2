// What every document target asserts beyond "no crash": the properties the game relies on.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/PhoneHost.h"
#include "screens/ImageCache.h"

// A broken property is a finding like a crash: libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace fuzz {

// A document's picture address never names a cache file outside its folder.
inline void CheckCacheName(const std::string& remote) {
    const std::optional<std::string> name = ImageCache::FileName(remote);
    if (!name) return;
    FUZZ_CHECK(!name->empty() && *name != "." && *name != ".." && name->size() <= 255);
    FUZZ_CHECK(name->find('/') == std::string::npos && name->find('\\') == std::string::npos);
    for (const unsigned char c : *name) FUZZ_CHECK(c >= 0x20 && c != 0x7f);
    FUZZ_CHECK(remote.size() >= name->size() &&
               remote.compare(remote.size() - name->size(), name->size(), *name) == 0);
}

// A landing page the game would open reaches the desktop as an address it would open too.
inline void CheckLandingPage(const std::string& url) {
    if (!fc::PhoneHost::IsOpenableURL(url)) return;
    FUZZ_CHECK(fc::PhoneHost::IsOpenableURL(fc::PhoneHost::DesktopAddress(url)));
}

}  // namespace fuzz
