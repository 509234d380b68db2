// Screens the host draws above the game: native dialogs, ads, service screens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/Rect.h"

namespace fc {

struct Picture;

/// One line of a table an overlay lists (a leaderboard's rows, achievements).
struct HostOverlayRow {
    std::string rank;   ///< left column ("1"), may be empty
    std::string name;   ///< middle column, left-aligned
    std::string value;  ///< right column, right-aligned
    bool marked = false;  ///< drawn highlighted (the player's own row)
};

/// What one overlay shows. The renderer lays it out (OverlayLayout) as a centred modal box
/// sized to its content: title, message, picture thumbnail, link, rows, and a row of buttons
/// (index 0 first); or, with `fullScreen`, as the picture over the whole rendering with the
/// buttons small at the top right. The fields after `buttons` are optional, set by name after
/// making the overlay as `{0, "dialog", title, message, {"OK"}}`.
struct HostOverlay {
    HostOverlay() = default;
    HostOverlay(int id_, std::string kind_, std::string title_, std::string message_,
                std::vector<std::string> buttons_)
        : id(id_),
          kind(std::move(kind_)),
          title(std::move(title_)),
          message(std::move(message_)),
          buttons(std::move(buttons_)) {}

    int id = 0;
    std::string kind;     ///< "dialog", "interstitial", "leaderboard", "achievements", ...
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    /// The control name of each button, for `--input press NAME`; a missing or empty entry
    /// is the button's label upper-cased ("Close" -> "CLOSE"). See ControlName.
    std::vector<std::string> controls;
    /// Per button, an area of the picture (its own pixels, y down) that is the button: drawn
    /// in the picture (an ad's "PLAY NOW" plate), it gets no plate of its own. A missing or
    /// empty entry, or no picture to show, makes an ordinary button.
    std::vector<Rect> pictureAreas;
    std::vector<HostOverlayRow> rows;
    std::string link;  ///< an address shown under the message
    /// Decoded once by whoever shows the overlay (never by the renderer each frame); null
    /// shows no picture.
    std::shared_ptr<const Picture> picture;
    bool fullScreen = false;
    /// The button that the back key and Escape choose; -1 is the last one (a dialog's
    /// refusing button, a screen's only "Close").
    int cancelButton = -1;

    /// The control name of button `index`; empty for no such button.
    std::string ControlName(size_t index) const;
    /// The index of the button whose control name is `name`, or -1.
    int ButtonByControl(const std::string& name) const;
    /// The index the back key chooses, or -1 when there are no buttons.
    int CancelIndex() const;
};

/// The stack of host overlays, top last. Thread-safe: the host's user-interface thread may
/// show and answer dialogs while the frame loop draws them. While any overlay is up, touches
/// and keys go to it and not to the game (UiEventSystem).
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
