// A control that calls the scene's handler with its name when a touch begins over it.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/input/Input.h"

namespace fc {

/// Takes touches over its RectTransform's rectangle (it is a control for UiHitTest even
/// without an Image). A touch that begins over it, with no other control drawn above it at
/// that point, presses it during the interface step of that frame (UiEventSystem). Only an
/// enabled, interactable button on an active object is pressed. A button with a shortcut key is
/// also pressed when that key goes down, if it is the one drawn on top among the buttons with
/// that shortcut (UiEventSystem::Process).
class Button final : public Behaviour {
public:
    using Handler = std::function<void(const std::string& controlName)>;

    /// The name handed to the handler: the one set, else the object's name.
    const std::string& ControlName() const;
    void SetControlName(std::string name) { m_controlName = std::move(name); }
    /// Bound by the scene; replaces the previous handler.
    void SetOnClick(Handler handler) { m_handler = std::move(handler); }
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool on) { m_interactable = on; }
    /// The keys that press this button as a touch would (none by default): SetShortcut adds
    /// one, so a popup's CLOSE can answer both Enter and the back key.
    bool HasShortcut(Key key) const {
        return key != Key::None &&
               std::find(m_shortcuts.begin(), m_shortcuts.end(), key) != m_shortcuts.end();
    }
    void SetShortcut(Key key) {
        if (!HasShortcut(key) && key != Key::None) m_shortcuts.push_back(key);
    }
    void ClearShortcuts() { m_shortcuts.clear(); }

    /// Calls the handler with the control name (nothing without a handler).
    void Press();

private:
    std::string m_controlName;
    Handler m_handler;
    bool m_interactable = true;
    std::vector<Key> m_shortcuts;
};

}  // namespace fc
