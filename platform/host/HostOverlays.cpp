/*
 * Keeps the host's overlays on one locked stack, newest last. Show pushes an overlay together with
 * its answer, and Press takes the top one off and then runs that answer on the calling thread.
 * Close and Clear drop entries without running an answer. The HostOverlay helpers turn button
 * labels into control names and back into the index Press expects.
 */
#include "platform/host/HostOverlays.h"

#include <cctype>
#include <mutex>

namespace fc {
namespace {
struct Entry {
    HostOverlay overlay;
    HostOverlays::Answer answer;
};
// Guards s_stack and s_nextId.
std::mutex s_mutex;
std::vector<Entry> s_stack;
int s_nextId = 1;
}  // namespace

std::string HostOverlay::ControlName(size_t index) const {
    if (index >= buttons.size()) return "";
    if (index < controls.size() && !controls[index].empty()) return controls[index];
    std::string name = buttons[index];
    // toupper on a negative char is undefined, hence the cast to unsigned char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

int HostOverlay::ButtonByControl(const std::string& name) const {
    if (name.empty()) return -1;
    // Duplicate names give the first match.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (ControlName(i) == name) return static_cast<int>(i);
    return -1;
}

int HostOverlay::CancelIndex() const {
    const int n = static_cast<int>(buttons.size());
    if (n == 0) return -1;
    // With three buttons, cancelButton 1 gives 1, while -1 or 5 gives 2, the last.
    return cancelButton >= 0 && cancelButton < n ? cancelButton : n - 1;
}

int HostOverlays::Show(HostOverlay overlay, Answer answer) {
    std::lock_guard lock(s_mutex);
    overlay.id = s_nextId++;
    const int id = overlay.id;
    s_stack.push_back({std::move(overlay), std::move(answer)});
    return id;
}

void HostOverlays::Close(int id) {
    std::lock_guard lock(s_mutex);
    std::erase_if(s_stack, [id](const Entry& e) { return e.overlay.id == id; });
}

bool HostOverlays::Press(int index) {
    Answer answer;
    {
        std::lock_guard lock(s_mutex);
        if (s_stack.empty()) return false;
        Entry& top = s_stack.back();
        // A bad index leaves the overlay up and its answer unused.
        if (index < 0 || index >= static_cast<int>(top.overlay.buttons.size())) return false;
        answer = std::move(top.answer);
        s_stack.pop_back();
    }
    // Outside the lock: an answer may show another overlay.
    if (answer) answer(index);
    return true;
}

std::vector<HostOverlay> HostOverlays::Snapshot() {
    std::lock_guard lock(s_mutex);
    std::vector<HostOverlay> out;
    out.reserve(s_stack.size());
    for (const Entry& e : s_stack) out.push_back(e.overlay);
    return out;
}

bool HostOverlays::Any() {
    std::lock_guard lock(s_mutex);
    return !s_stack.empty();
}

void HostOverlays::Clear() {
    std::lock_guard lock(s_mutex);
    s_stack.clear();
}

}  // namespace fc
