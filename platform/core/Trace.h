// The run's trace: one JSON object a line, for tests, bug reports and benchmarks.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace fc {

/// Writes events as JSON lines with at least "frame" and "event". Off until opened.
class Trace final {
public:
    /// Starts writing to `path` (truncated). Returns false when it cannot be opened.
    static bool Open(const std::string& path);
    /// Ends writing. False when any line or the close itself could not be written (a full
    /// disk, say); `error` then gets the system's reason. Lines after a failed one are dropped,
    /// so that the file ends at the failure and never goes on after half a line.
    static bool Close(std::string* error = nullptr);
    static bool IsOpen();
    /// Appends {"frame": current frame, "event": event, ...fields}. Cheap when closed.
    static void Emit(const std::string& event, nlohmann::json fields = nlohmann::json::object());
    /// Also hands every event to `listener` (tests); nullptr removes it.
    static void SetListener(std::function<void(const nlohmann::json&)> listener);
};

}  // namespace fc
