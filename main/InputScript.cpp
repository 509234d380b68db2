#include "main/InputScript.h"

#include <algorithm>
#include <sstream>

namespace frostclimb {

std::optional<std::vector<ScriptEvent>> ParseInputScript(const std::string& text,
                                                         std::string& error) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        ScriptEvent e;
        try {
            size_t used = 0;
            e.frame = std::stol(first, &used);
            if (used != first.size() || e.frame < 0) return fail("frame must be a count");
        } catch (...) {
            return fail("frame must be a count");
        }
        std::string verb;
        if (!(words >> verb)) return fail("missing event");
        if (verb == "tap") {
            e.kind = ScriptEvent::Kind::Tap;
        } else if (verb == "back") {
            e.kind = ScriptEvent::Kind::Back;
        } else if (verb == "press") {
            e.kind = ScriptEvent::Kind::Press;
            if (!(words >> e.name)) return fail("press needs a control name");
        } else if (verb == "drag") {
            e.kind = ScriptEvent::Kind::Drag;
            if (!(words >> e.x1 >> e.y1 >> e.x2 >> e.y2 >> e.index) || e.index < 0)
                return fail("drag needs X1 Y1 X2 Y2 and a frame count");
        } else if (verb == "dialog") {
            e.kind = ScriptEvent::Kind::Dialog;
            if (!(words >> e.index) || e.index < 0) return fail("dialog needs a button index");
        } else {
            return fail("unknown event '" + verb + "'");
        }
        std::string extra;
        if (words >> extra) return fail("unexpected '" + extra + "'");
        events.push_back(std::move(e));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return events;
}

}  // namespace frostclimb
