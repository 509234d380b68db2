/*
 * Builds one JSON object per event and hands it to the open file, the listener or both. Writes and
 * listener calls hold one mutex, so lines from different threads do not mix. The first write error
 * stays in s_error and blocks further writes until Close reports it or Open clears it.
 */
#include "platform/core/Trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/core/Engine.h"

namespace fc {
namespace {
std::mutex s_mutex;
std::FILE* s_file = nullptr;
std::string s_error;  // the first write error since Open; empty while all went well
std::function<void(const nlohmann::json&)> s_listener;
}  // namespace

bool Trace::Open(const std::string& path) {
    std::lock_guard lock(s_mutex);
    if (s_file) std::fclose(s_file);
    s_error.clear();
    s_file = std::fopen(path.c_str(), "w");
    return s_file != nullptr;
}

bool Trace::Close(std::string* error) {
    std::lock_guard lock(s_mutex);
    // The file is closed even after a failed write, but that earlier reason is kept.
    if (s_file && std::fclose(s_file) != 0 && s_error.empty()) s_error = std::strerror(errno);
    s_file = nullptr;
    if (error) *error = s_error;
    const bool ok = s_error.empty();
    s_error.clear();
    return ok;
}

bool Trace::IsOpen() { return s_file != nullptr || s_listener != nullptr; }

void Trace::SetListener(std::function<void(const nlohmann::json&)> listener) {
    std::lock_guard lock(s_mutex);
    s_listener = std::move(listener);
}

void Trace::Emit(const std::string& event, nlohmann::json fields) {
    if (!s_file && !s_listener) return;
    nlohmann::json line = nlohmann::json::object();
    Engine* e = Engine::Current();
    line["frame"] = e ? e->GetTime().frameCount : 0;
    line["event"] = event;
    // Copied last, so a field named "frame" or "event" replaces the value set above.
    if (fields.is_object())
        for (auto& [k, v] : fields.items()) line[k] = v;
    std::lock_guard lock(s_mutex);
    if (s_file && s_error.empty()) {
        // With the replace handler, invalid UTF-8 is substituted; the default handler would throw.
        const std::string text =
            line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        if (std::fwrite(text.data(), 1, text.size(), s_file) != text.size() ||
            std::fflush(s_file) != 0)
            s_error = std::strerror(errno);
    }
    if (s_listener) s_listener(line);
}

}  // namespace fc
