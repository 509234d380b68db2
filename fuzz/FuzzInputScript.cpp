// The --input file (a hand-written script or a --record file).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "main/InputScript.h"

// Holds the script parser to its promises on arbitrary bytes. Rejected text must come with an
// error that begins with "line ", and accepted text must give events in frame order and values
// within range. Each parsed download is then written out with DownloadLine and parsed again, so
// writer and parser have to agree on one format.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<frostclimb::InputScript> script = frostclimb::ParseInputScript(text, error);
    if (!script) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        return 0;
    }
    // Events may share a frame: 3, 3, 5 passes, while 5, 3 aborts.
    FUZZ_CHECK(std::is_sorted(script->events.begin(), script->events.end(),
                              [](const auto& a, const auto& b) { return a.frame < b.frame; }));
    for (const frostclimb::ScriptEvent& e : script->events)
        FUZZ_CHECK(e.frame >= 0 && e.index >= 0);
    if (script->screen)
        FUZZ_CHECK(script->screen->first >= 1 && script->screen->first <= 16384 &&
                   script->screen->second >= 1 && script->screen->second <= 16384);
    for (const auto& [frame, step] : script->steps)
        FUZZ_CHECK(frame >= 0 && std::isfinite(step) && step >= 0);
    // What a record writes of a download replays as the same download.
    for (const fc::HttpClient::Answer& a : script->downloads) {
        std::string again;
        const auto replayed =
            frostclimb::ParseInputScript(frostclimb::DownloadLine(a) + "\n", again);
        FUZZ_CHECK(replayed && replayed->downloads.size() == 1);
        // The size check above must come first, as front() on an empty list is undefined.
        const fc::HttpClient::Answer& b = replayed->downloads.front();
        FUZZ_CHECK(b.frame == a.frame && b.method == a.method && b.status == a.status &&
                   b.atStart == a.atStart && b.url == a.url && b.body == a.body);
        // Only the presence of an error is compared, so its wording may differ after the round
        // trip.
        FUZZ_CHECK(b.error.has_value() == a.error.has_value());
    }
    return 0;
}
