// Screens the host draws above the game: native dialogs, ads, service screens.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fc {

/// What one overlay shows. The renderer lays it out as a centred modal box: title, message,
/// and a row of buttons (index 0 first).
struct HostOverlay {
    int id = 0;
    std::string kind;     ///< "dialog", "interstitial", "leaderboard", "achievements", ...
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

/// The stack of host overlays, top last. Thread-safe: the host's user-interface thread may
/// show and answer dialogs while the frame loop draws them. While any overlay is up, touches
/// go to it and not to the game.
class HostOverlays final {
public:
    using Answer = std::function<void(int buttonIndex)>;

    /// Puts an overlay on top; `answer` runs (on the caller of Press) when a button is chosen.
    /// Returns its id.
    static int Show(HostOverlay overlay, Answer answer);
    /// Removes an overlay without answering it.
    static void Close(int id);
    /// Chooses button `index` of the top overlay: removes it, then runs its answer.
    /// Returns false when there is no overlay or no such button.
    static bool Press(int index);
    /// A copy of the stack, bottom first.
    static std::vector<HostOverlay> Snapshot();
    static bool Any();
    /// Empties the stack (tests, application end).
    static void Clear();
};

}  // namespace fc
