// libcurl, loaded on the first transfer instead of at start: it and its own libraries (TLS,
// Kerberos, LDAP, SSH, ...) cost several milliseconds of dynamic linking that a run without a
// download never needs.
#pragma once

#include <curl/curl.h>

namespace fc {

// Each entry is the function curl_NAME, reached as CurlLib::Get()->NAME.
#define FC_CURL_FUNCTIONS(X)                                                               \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo)             \
    X(easy_perform) X(easy_strerror) X(easy_escape) X(free) X(slist_append)                \
    X(slist_free_all) X(multi_init) X(multi_cleanup) X(multi_add_handle)                   \
    X(multi_remove_handle) X(multi_perform) X(multi_info_read) X(multi_poll) X(url)        \
    X(url_cleanup) X(url_set) X(url_get)

struct CurlLib {
#define FC_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    FC_CURL_FUNCTIONS(FC_CURL_MEMBER)
#undef FC_CURL_MEMBER

    /// The library, loaded and globally initialised on the first call (any thread); nullptr
    /// when it cannot be loaded, after one line on stderr. Never unloaded.
    static const CurlLib* Get();
};

}  // namespace fc
