// The --input file: scripted taps, presses, back keys and dialog answers by frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace frostclimb {

struct ScriptEvent {
    enum class Kind { Tap, Press, Back, Dialog, Drag };
    long frame = 0;
    Kind kind = Kind::Tap;
    std::string name;                      ///< control name for Press
    int index = 0;                         ///< button index for Dialog; frames held for Drag
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  ///< Drag: from and to, rendering pixels
};

/// Parses "FRAME tap", "FRAME press NAME", "FRAME back", "FRAME dialog INDEX" and
/// "FRAME drag X1 Y1 X2 Y2 N" (a touch down at X1 Y1, moved in a straight line to X2 Y2 over N
/// frames, then lifted; N may be 0), one a line;
/// blank lines and lines starting with # are skipped. On a bad line returns nothing and sets
/// `error` to "line N: ...".
std::optional<std::vector<ScriptEvent>> ParseInputScript(const std::string& text,
                                                         std::string& error);

}  // namespace frostclimb
