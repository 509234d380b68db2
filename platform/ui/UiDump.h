// The interface tree as JSON, for --dump-ui and tests.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace fc {

class Engine;

/// An array with one object per root canvas (drawing order) of the loaded scenes:
///   {"name", "active", "children": [...]} for every object, with, where present,
///   "text" (a Text's string), "color" (of its Text or Image, "rrggbbaa" lower-case hex),
///   "sprite" (the Image's picture name), "button" (the control name of a Button),
///   "enabled": false for a disabled Image, Text or Button.
/// Children of inactive objects are not listed; the inactive object itself is, with
/// "active": false.
nlohmann::json DumpUi(const Engine& engine);

}  // namespace fc
