// The interface tree as JSON, for --dump-ui and tests.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace fc {

class Engine;

/// {"screen": [W, H], "children": [...]}: the rendering size (Canvas::TargetWidth/Height)
/// and one tree per root canvas of the loaded scenes, in drawing order. Every node is
///   {"name", "active", "rect": [x, y, w, h], "children": [...]}, with, where present,
///   "text" (a Text's string), "color" (of its Text or Image, "rrggbbaa" lower-case hex),
///   "sprite" (the Image's picture name), "button" (the control name of a Button),
///   "enabled": false for a disabled Image, Text or Button.
/// "rect" is the element's rectangle on the rendering in render pixels from the top-left
/// corner (to a hundredth), laid out as it is drawn: an object without a RectTransform fills
/// its parent. Children of inactive objects are not listed; the inactive object itself is,
/// with "active": false and the rect it would have.
nlohmann::json DumpUi(const Engine& engine);

}  // namespace fc
