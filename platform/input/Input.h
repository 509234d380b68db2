// Touch and key input of one frame: fingers, the left mouse button, Space, the back key and
// the shortcut keys of buttons.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"

namespace fc {

enum class TouchPhase { Began, Moved, Stationary, Ended };

/// Keys a desktop player presses instead of touching a control (Button::SetShortcut). The
/// display maps Return and keypad Enter to Enter, the P key to P. Back is the back key
/// (BackKeyDown) as a shortcut: a button carrying it takes the back key from the game. None is
/// no key.
enum class Key { None, Enter, P, Back };

/// One finger on the screen. Positions are render pixels, top-left origin, y down.
struct Touch {
    int64_t fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

/// The input state the game reads during a frame. The display feeds it from platform events
/// (Display::PollEvents, which starts each input frame with BeginFrame); the harness adds
/// synthetic taps and back presses. A touch is Began in the frame it went down, Moved or
/// Stationary while held, and Ended in the frame after it was lifted (a touch never begins
/// and ends in the same frame, so a quick tap is seen for two frames: Began, then Ended),
/// then it is gone. Frame-loop thread only.
class Input final {
public:
    static constexpr int64_t MOUSE_FINGER = -1;
    static constexpr int64_t SPACE_FINGER = -2;
    /// Where a Space tap is: off the screen, so it reaches the game and never a control.
    static constexpr Vec2 SPACE_TAP_POSITION{-1.0f, -1.0f};

    /// The one input of the application.
    static Input& Get();

    /// Starts a new frame: lifted touches end, ended ones go, Began and Moved become
    /// Stationary, the back key's and the shortcut keys' "down" are cleared.
    void BeginFrame();
    /// Forgets every touch and key (tests, focus loss).
    void Reset();

    /// Touches the game sees this frame (those answered by a host overlay are left out).
    int TouchCount() const;
    /// The index-th touch in the order they went down; index 0 is the first touch. An index
    /// out of range gives a default touch.
    Touch GetTouch(int index) const;
    /// The touch of `fingerId` the game sees this frame, found without a search.
    std::optional<Touch> TouchOf(int64_t fingerId) const;
    /// The back key (Escape, Android back) went down in this frame.
    bool BackKeyDown() const { return m_backDown; }
    /// Takes the back key from the game for this frame (a control answered it).
    void ConsumeBack() { m_backDown = false; }

    /// A tap at a point in render pixels: Began in this frame, Ended in the next.
    void InjectTap(Vec2 position);
    /// The back key going down in this frame.
    void InjectBack() { m_backDown = true; }
    /// `key` went down in this frame (auto-repeat is not a new press).
    bool KeyDown(Key key) const;
    /// The keys that went down in this frame, in the order they did, each once.
    const std::vector<Key>& KeysDown() const { return m_keysDown; }
    /// `key` going down in this frame (the display, the harness and tests). Key::None is
    /// ignored.
    void InjectKey(Key key);
    /// Hides this frame's key downs and back key from the game (a host overlay took them).
    void ConsumeKeys();

    // Fed by the display ---------------------------------------------------------------
    void PressTouch(int64_t fingerId, Vec2 position);
    void MoveTouch(int64_t fingerId, Vec2 position);
    void ReleaseTouch(int64_t fingerId, Vec2 position);
    void ReleaseTouch(int64_t fingerId);
    /// Lifts every touch, as if each finger went up now (focus loss: the ups may never come).
    void ReleaseAll();
    /// Hides the first touch from the game if it began in this frame, until it ends; the host
    /// overlays take such a touch. Returns whether one was taken.
    bool ConsumeFirstBegan();

    /// One touch as the input holds it, those a host overlay took included (--record).
    struct HeldTouch {
        Touch touch;
        bool taken = false;   ///< hidden from the game (a host overlay took it)
        bool lifted = false;  ///< lifted: Ended, or lifted in the frame it went down
    };
    /// Every touch of this frame in the order they went down.
    std::vector<HeldTouch> AllTouches() const;

private:
    struct Record {
        Touch touch;
        bool releasePending = false;  // lifted in the frame it went down
        bool consumed = false;
        bool replaced = false;  // pressed again in this frame: the later record holds the finger
    };
    Record* Find(int64_t fingerId);
    const Record* Visible(int index) const;
    void Reindex();

    // In the order they went down; a finger's record is found through m_byFinger and the
    // touches the game sees through m_visible, so that a frame of many touches stays linear.
    std::vector<Record> m_touches;
    std::unordered_map<int64_t, size_t> m_byFinger;
    mutable std::vector<size_t> m_visible;
    mutable bool m_visibleStale = false;
    bool m_backDown = false;
    std::vector<Key> m_keysDown;
    int64_t m_nextInjectedId = -1000;
};

}  // namespace fc
