// The --input file: scripted taps, presses, back keys and dialog answers by frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace frostclimb {

struct ScriptEvent {
    enum class Kind { Tap, Press, Back, Dialog };
    long frame = 0;
    Kind kind = Kind::Tap;
    std::string name;  ///< control name for Press
    int index = 0;     ///< button index for Dialog
};

/// Parses "FRAME tap", "FRAME press NAME", "FRAME back", "FRAME dialog INDEX", one a line;
/// blank lines and lines starting with # are skipped. On a bad line returns nothing and sets
/// `error` to "line N: ...".
std::optional<std::vector<ScriptEvent>> ParseInputScript(const std::string& text, std::string& error);

}  // namespace frostclimb
