/*
 * Reduces player names to the key they are compared by, and opens the SQLite or Redis store that
 * an address string selects by its prefix.
 */
#include "board/Store.h"

#include <utf8proc.h>

#include <cstdlib>

#include "board/RedisStore.h"
#include "board/SqliteStore.h"
#include "platform/text/TextUtil.h"

namespace board {

std::string NameKey(const std::string& name) {
    utf8proc_uint8_t* folded = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
        static_cast<utf8proc_ssize_t>(name.size()), &folded,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT |
                                       UTF8PROC_CASEFOLD | UTF8PROC_IGNORE));
    // A negative length is utf8proc's error code, as for invalid UTF-8; the name then serves
    // unchanged as its key.
    std::string key =
        n >= 0 ? std::string(reinterpret_cast<const char*>(folded), static_cast<size_t>(n)) : name;
    // utf8proc_map allocates the result with malloc, so it is freed here, after the copy; on an
    // error the pointer is null and free does nothing.
    std::free(folded);
    return key;
}

std::unique_ptr<Store> OpenStore(const std::string& where, std::string& error) {
    // A bare "sqlite:" has no path and falls through to the last error.
    if (where.rfind("sqlite:", 0) == 0 && where.size() > 7) return SqliteStore::Open(where.substr(7), error);
    const std::string scheme = "redis://";
    if (where.rfind(scheme, 0) == 0) {
        const std::string address = where.substr(scheme.size());
        const size_t colon = address.rfind(':');
        const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
        const std::string port = colon == std::string::npos ? "6379" : address.substr(colon + 1);
        const std::optional<int64_t> number = fc::ParseWholeNumber(port, 1, 65535);
        if (host.empty() || !number) {
            error = "the store " + where + " is not redis://HOST:PORT";
            return nullptr;
        }
        return RedisStore::Open(host, static_cast<int>(*number), "fcb:", error);
    }
    error = "the store must be sqlite:PATH or redis://HOST:PORT, not " + where;
    return nullptr;
}

}  // namespace board
