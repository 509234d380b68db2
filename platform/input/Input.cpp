/*
 * Holds the touches and key presses of one frame and moves them through their phases. BeginFrame
 * ages what the previous frame saw, the press, move, release and inject calls then add new events,
 * and the queries read the result. Records stay in pressing order, and a consumed one keeps
 * tracking its finger while the game's queries skip it.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace fc {

Input& Input::Get() {
    static Input input;
    return input;
}

void Input::BeginFrame() {
    // Must come before the loop: touches the loop turns to Ended have to stay visible for this
    // frame.
    std::erase_if(m_touches, [](const Record& r) { return r.touch.phase == TouchPhase::Ended; });
    for (Record& r : m_touches) {
        if (r.releasePending) {
            r.releasePending = false;
            r.touch.phase = TouchPhase::Ended;
        } else {
            r.touch.phase = TouchPhase::Stationary;
        }
    }
    m_backDown = false;
    m_keysDown.clear();
}

void Input::Reset() {
    m_touches.clear();
    m_backDown = false;
    m_keysDown.clear();
}

bool Input::KeyDown(Key key) const {
    return key != Key::None &&
           std::find(m_keysDown.begin(), m_keysDown.end(), key) != m_keysDown.end();
}

void Input::InjectKey(Key key) {
    if (key == Key::None || KeyDown(key)) return;
    m_keysDown.push_back(key);
}

void Input::ConsumeKeys() {
    m_keysDown.clear();
    m_backDown = false;
}

// Counts the index down over unconsumed records only: with one consumed touch followed by two
// others, index 1 is the third record.
const Input::Record* Input::Visible(int index) const {
    if (index < 0) return nullptr;
    for (const Record& r : m_touches) {
        if (r.consumed) continue;
        if (index-- == 0) return &r;
    }
    return nullptr;
}

int Input::TouchCount() const {
    return static_cast<int>(std::count_if(m_touches.begin(), m_touches.end(),
                                          [](const Record& r) { return !r.consumed; }));
}

Touch Input::GetTouch(int index) const {
    const Record* r = Visible(index);
    return r ? r->touch : Touch{};
}

Input::Record* Input::Find(int64_t fingerId) {
    for (Record& r : m_touches)
        if (r.touch.fingerId == fingerId) return &r;
    return nullptr;
}

void Input::InjectTap(Vec2 position) {
    // Counts down from -1000, so each tap has its own id, apart from the mouse and Space fingers.
    const int64_t id = m_nextInjectedId--;
    PressTouch(id, position);
    ReleaseTouch(id, position);
}

void Input::PressTouch(int64_t fingerId, Vec2 position) {
    if (Record* r = Find(fingerId)) {
        // Down twice without an up in between: the platform lost the up; keep the touch.
        if (r->touch.phase != TouchPhase::Ended && !r->releasePending) return;
        // Lifted and pressed again before the game saw the end: the new press wins.
        std::erase_if(m_touches,
                      [fingerId](const Record& x) { return x.touch.fingerId == fingerId; });
    }
    m_touches.push_back(Record{Touch{fingerId, position, TouchPhase::Began}});
}

void Input::MoveTouch(int64_t fingerId, Vec2 position) {
    Record* r = Find(fingerId);
    if (!r || r->releasePending || r->touch.phase == TouchPhase::Ended) return;
    r->touch.position = position;
    // A touch moved in its first frame stays Began, or the game would miss the press.
    if (r->touch.phase != TouchPhase::Began) r->touch.phase = TouchPhase::Moved;
}

void Input::ReleaseTouch(int64_t fingerId, Vec2 position) {
    Record* r = Find(fingerId);
    if (!r || r->releasePending || r->touch.phase == TouchPhase::Ended) return;
    r->touch.position = position;
    ReleaseTouch(fingerId);
}

void Input::ReleaseTouch(int64_t fingerId) {
    Record* r = Find(fingerId);
    if (!r || r->releasePending || r->touch.phase == TouchPhase::Ended) return;
    // A quick tap stays Began now, turns Ended at the next BeginFrame and is erased at the one
    // after.
    if (r->touch.phase == TouchPhase::Began)
        r->releasePending = true;
    else
        r->touch.phase = TouchPhase::Ended;
}

void Input::ReleaseAll() {
    std::vector<int64_t> ids;
    for (const Record& r : m_touches) ids.push_back(r.touch.fingerId);
    for (int64_t id : ids) ReleaseTouch(id);
}

bool Input::ConsumeFirstBegan() {
    for (Record& r : m_touches) {
        if (r.consumed) continue;
        // Only the first visible touch counts: if it is older, a later one that just began is not
        // taken.
        if (r.touch.phase != TouchPhase::Began) return false;
        r.consumed = true;
        return true;
    }
    return false;
}

std::vector<Input::HeldTouch> Input::AllTouches() const {
    std::vector<HeldTouch> out;
    for (const Record& r : m_touches)
        out.push_back({r.touch, r.consumed, r.releasePending || r.touch.phase == TouchPhase::Ended});
    return out;
}

}  // namespace fc
