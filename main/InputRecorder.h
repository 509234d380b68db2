// --record: the run's input as the host loop saw it, written as an --input file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "main/InputScript.h"
#include "platform/host/HostOverlays.h"

namespace fc {
class HttpRequest;
}

namespace frostclimb {

/// Writes the lines of InputScript.h in frame order. A touch's line waits until it is lifted
/// (a drag needs its length), and the lines after it wait with it. Does nothing until opened or
/// told to keep its lines in memory. Frame loop only.
class InputRecorder final {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    /// Starts the file at `path` (truncated); false when it cannot be opened.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr || m_keep; }
    /// Keeps the lines written from now on in memory too (a ranked play's record).
    void KeepInMemory() { m_keep = true; }
    const std::string& Memory() const { return m_memory; }
    /// Ends the file; false when any line or the close could not be written, with the reason.
    bool Close(std::string& error);

    /// The header: the format's version, the run's seed, its screen and its content server.
    void Header(std::int64_t seed, int width, int height, const std::string& server);
    void Ticket(const RecordTicket& ticket);
    /// A drawn frame of `dt` real seconds that reached the cap of logic frames and dropped time,
    /// drawn when logic frame `frame` was the next to run.
    void Step(long frame, float dt);
    /// A host overlay answered (by a scripted `dialog`, or by a touch the display gave it).
    void Dialog(long frame, int index);
    void Quit(long frame);
    /// A download finished in `frame`: its body is kept up to RECORD_BODY_LIMIT.
    void Download(const fc::HttpRequest& request, bool atStart, long frame);

    /// The frame's input, once it is all read and injected and before the interface sees it.
    /// `overlays` is the overlay stack before the display read its events.
    void Observe(long frame, const fc::Input& input, const std::vector<fc::HostOverlay>& overlays);
    /// At exit: touches still held end at the last frame.
    void Finish(long frame);

    /// Bodies up to this size are kept in a record (Base64); larger ones load from their address.
    static constexpr size_t RECORD_BODY_LIMIT = 1u << 20;

private:
    struct Held {
        long start;
        fc::Vec2 from, last;
        size_t line;  // SIZE_MAX: an overlay took it, not recorded
    };
    struct Line {
        std::string text;
        bool done = false;
    };

    void Add(std::string text);
    void ObserveOverlayAnswer(long frame, const std::vector<fc::Input::HeldTouch>& touches,
                              const std::vector<fc::HostOverlay>& overlays);
    void ObserveKeys(long frame, const fc::Input& input);
    void ObserveTouches(long frame, const std::vector<fc::Input::HeldTouch>& touches);
    void AddDialogs();
    void End(const Held& h, long frame, fc::Vec2 to);
    void Flush();

    std::FILE* m_file = nullptr;
    std::string m_error;  // the first write error; empty while all went well
    bool m_keep = false;
    std::string m_memory;
    std::vector<Line> m_lines;  // not yet written; the first is line number m_base
    size_t m_base = 0;
    std::map<int64_t, Held> m_held;
    std::vector<std::string> m_dialogs;
};

}  // namespace frostclimb
