#include "board/Store.h"

#include "board/RedisStore.h"
#include "board/SqliteStore.h"

namespace board {

std::unique_ptr<Store> OpenStore(const std::string& spec, std::string& error) {
    if (spec.rfind("sqlite:", 0) == 0 && spec.size() > 7) return SqliteStore::Open(spec.substr(7), error);
    const std::string scheme = "redis://";
    if (spec.rfind(scheme, 0) == 0) {
        const std::string address = spec.substr(scheme.size());
        const size_t colon = address.rfind(':');
        const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
        const std::string port = colon == std::string::npos ? "6379" : address.substr(colon + 1);
        if (host.empty() || port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
            std::stoi(port) > 65535) {
            error = "the store " + spec + " is not redis://HOST:PORT";
            return nullptr;
        }
        return RedisStore::Open(host, std::stoi(port), "fcb:", error);
    }
    error = "the store must be sqlite:PATH or redis://HOST:PORT, not " + spec;
    return nullptr;
}

}  // namespace board
