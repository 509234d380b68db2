// Callbacks the game stores, passes and invokes.
#pragma once

#include <functional>
#include <string>

namespace fc {

using Callback = std::function<void()>;
using BoolCallback = std::function<void(bool)>;
using TextCallback = std::function<void(const std::string&)>;

/// The one shared do-nothing callback, for callers that do not care about a result.
inline const Callback& NoOp() {
    static const Callback s_noOp = [] {};
    return s_noOp;
}

}  // namespace fc
