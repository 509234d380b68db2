/*
 * Keeps one record per finger press and turns press, move and release calls into the phases the
 * game reads during a frame. Records sit in press order in one vector, and two indexes point into
 * it: a map by finger, kept current on each change, and a list of visible touches, rebuilt on the
 * next read after it is marked stale. BeginFrame must run before a frame's events are fed in,
 * since it drops finished records and settles the remaining phases. Overlays hide a touch by
 * marking its record, so it still follows its finger until release.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace fc {

Input& Input::Get() {
    static Input input;
    return input;
}

void Input::BeginFrame() {
    std::erase_if(m_touches,
                  [](const Record& r) { return r.replaced || r.touch.phase == TouchPhase::Ended; });
    // Erasing shifts the later records down, so the stored positions must be rebuilt before
    // anything looks up a finger.
    Reindex();
    for (Record& r : m_touches) {
        // A tap pressed and released in frame 1 stayed Began there; here, in frame 2, it becomes
        // Ended, and frame 3 erases it.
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

void Input::Reindex() {
    m_byFinger.clear();
    m_byFinger.reserve(m_touches.size());
    for (size_t i = 0; i < m_touches.size(); ++i) m_byFinger[m_touches[i].touch.fingerId] = i;
    m_visibleStale = true;
}

void Input::Reset() {
    m_touches.clear();
    m_byFinger.clear();
    m_visible.clear();
    // Both the records and the list are empty, so the list is already current.
    m_visibleStale = false;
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

const Input::Record* Input::Visible(int index) const {
    if (m_visibleStale) {
        m_visible.clear();
        for (size_t i = 0; i < m_touches.size(); ++i)
            if (!m_touches[i].consumed && !m_touches[i].replaced) m_visible.push_back(i);
        m_visibleStale = false;
    }
    if (index < 0 || index >= static_cast<int>(m_visible.size())) return nullptr;
    return &m_touches[m_visible[static_cast<size_t>(index)]];
}

int Input::TouchCount() const {
    // No index matches -1; the call is made only to refresh the list before its size is read.
    Visible(-1);
    return static_cast<int>(m_visible.size());
}

Touch Input::GetTouch(int index) const {
    const Record* r = Visible(index);
    return r ? r->touch : Touch{};
}

std::optional<Touch> Input::TouchOf(int64_t fingerId) const {
    const auto it = m_byFinger.find(fingerId);
    if (it == m_byFinger.end()) return std::nullopt;
    const Record& r = m_touches[it->second];
    if (r.consumed || r.replaced) return std::nullopt;
    return r.touch;
}

Input::Record* Input::Find(int64_t fingerId) {
    const auto it = m_byFinger.find(fingerId);
    return it == m_byFinger.end() ? nullptr : &m_touches[it->second];
}

void Input::InjectTap(Vec2 position) {
    // Ids count down from -1000, so successive taps get -1000, -1001 and so on, apart from the
    // mouse and Space fingers.
    const int64_t id = m_nextInjectedId--;
    PressTouch(id, position);
    ReleaseTouch(id, position);
}

void Input::PressTouch(int64_t fingerId, Vec2 position) {
    if (Record* r = Find(fingerId)) {
        // Down twice without an up in between: the platform lost the up; keep the touch.
        if (r->touch.phase != TouchPhase::Ended && !r->releasePending) return;
        // Lifted and pressed again before the game saw the end: the new press wins. The old
        // record stays hidden until the next frame, so that no index moves.
        r->replaced = true;
    }
    // The size before the append is the new record's position, so this must come before push_back.
    m_byFinger[fingerId] = m_touches.size();
    m_touches.push_back(Record{Touch{fingerId, position, TouchPhase::Began}});
    m_visibleStale = true;
}

void Input::MoveTouch(int64_t fingerId, Vec2 position) {
    Record* r = Find(fingerId);
    if (!r || r->releasePending || r->touch.phase == TouchPhase::Ended) return;
    r->touch.position = position;
    // A press that moves in its first frame stays Began, so the game still sees it start, at the
    // new position.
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
    // Ending it now would overwrite Began before the game had read it, so the end waits for
    // BeginFrame.
    if (r->touch.phase == TouchPhase::Began)
        r->releasePending = true;
    else
        r->touch.phase = TouchPhase::Ended;
}

void Input::ReleaseAll() {
    std::vector<int64_t> ids;
    for (const Record& r : m_touches)
        if (!r.replaced) ids.push_back(r.touch.fingerId);
    for (int64_t id : ids) ReleaseTouch(id);
}

bool Input::ConsumeFirstBegan() {
    for (Record& r : m_touches) {
        if (r.consumed || r.replaced) continue;
        // Only the first visible touch counts: if an older finger is still held, a new press
        // behind it is not taken.
        if (r.touch.phase != TouchPhase::Began) return false;
        r.consumed = true;
        m_visibleStale = true;
        return true;
    }
    return false;
}

std::vector<Input::HeldTouch> Input::AllTouches() const {
    std::vector<HeldTouch> out;
    out.reserve(m_touches.size());
    for (const Record& r : m_touches)
        if (!r.replaced)
            out.push_back(
                {r.touch, r.consumed, r.releasePending || r.touch.phase == TouchPhase::Ended});
    return out;
}

}  // namespace fc
