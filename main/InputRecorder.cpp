/*
 * Turns a run's input, downloads and tickets into text lines that can replay it, sent to a file,
 * to memory or to both. Lines wait in one queue and leave only from its front, so they stand in
 * the order their events began. A touch takes its place when it goes down but gets its text when
 * it ends, and until then it holds back every line behind it. Observe is called once per logic
 * frame; Finish must come before Close, or lines behind a touch still down are lost.
 */
#include "main/InputRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/net/HttpRequest.h"
#include "platform/render/OverlayLayout.h"
#include "platform/ui/Canvas.h"

namespace frostclimb {
namespace {

ScriptEvent Event(long frame, ScriptEvent::Kind kind) {
    ScriptEvent e;
    e.frame = frame;
    e.kind = kind;
    return e;
}

std::string DialogLine(long frame, int index) {
    ScriptEvent e = Event(frame, ScriptEvent::Kind::Dialog);
    e.index = index;
    return EventLine(e);
}

// A touch off the rendering (a click on a letterbox bar, a mouse dragged out of the window) is
// kept at its edge: a record's touches are on its rendering (RecordBounds). The Space key's
// touch stays where it is.
fc::Vec2 OnRendering(fc::Vec2 p) {
    if (p.x == PLAIN_TAP.x && p.y == PLAIN_TAP.y) return p;
    // Both edges count as on the rendering: with a target 1080 wide, x = -12 becomes 0 and x =
    // 1100 becomes 1080.
    return {std::clamp(p.x, 0.0f, static_cast<float>(fc::Canvas::TargetWidth())),
            std::clamp(p.y, 0.0f, static_cast<float>(fc::Canvas::TargetHeight()))};
}

}  // namespace

InputRecorder::~InputRecorder() {
    if (m_file) std::fclose(m_file);
}

bool InputRecorder::Open(const std::string& path) {
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

bool InputRecorder::Close(std::string& error) {
    // A write error met earlier is kept over one from closing, since it tells where the record
    // broke off. With no file open and no error this succeeds.
    if (m_file && std::fclose(m_file) != 0 && m_error.empty()) m_error = std::strerror(errno);
    m_file = nullptr;
    error = m_error;
    return m_error.empty();
}

void InputRecorder::Header(std::int64_t seed, int width, int height, const std::string& server) {
    Add(VersionLine());
    Add(SeedLine(seed));
    Add(ScreenLine(width, height));
    Add(ServerLine(server));
}

void InputRecorder::Ticket(const RecordTicket& ticket) { Add(TicketLine(ticket)); }

void InputRecorder::Step(long frame, float dt) { Add(StepLine(frame, dt)); }

// Queued apart from the other lines until Observe or Finish, so that an overlay's answer from the
// same frame can still go in front.
void InputRecorder::Dialog(long frame, int index) { m_dialogs.push_back(DialogLine(frame, index)); }

void InputRecorder::Quit(long frame) { Add(EventLine(Event(frame, ScriptEvent::Kind::Quit))); }

void InputRecorder::Download(const fc::HttpRequest& request, bool atStart, long frame) {
    fc::HttpClient::Answer a;
    a.frame = frame;
    a.atStart = atStart;
    a.method = request.Method();
    a.url = request.Url();
    a.status = request.Status();
    a.error = request.Error();
    // A longer body is left out, but the line still carries the status and the error.
    if (request.Text().size() <= RECORD_BODY_LIMIT) a.body = request.Text();
    Add(DownloadLine(a));
}

void InputRecorder::Observe(long frame, const fc::Input& input,
                            const std::vector<fc::HostOverlay>& overlays) {
    const std::vector<fc::Input::HeldTouch> touches = input.AllTouches();
    // Must run before AddDialogs, which empties the list this one puts its answer into. Within a
    // frame the dialogs come first, then keys, then newly begun touches.
    ObserveOverlayAnswer(frame, touches, overlays);
    AddDialogs();
    ObserveKeys(frame, input);
    ObserveTouches(frame, touches);
    Flush();
}

void InputRecorder::Finish(long frame) {
    // Touches still down end at their last known place; otherwise their unfinished lines would
    // block the rest of the queue.
    for (auto& [id, h] : m_held) End(h, frame, h.last);
    m_held.clear();
    AddDialogs();
    Flush();
}

// A touch the display already gave to an overlay: its answer, not the touch, replays.
void InputRecorder::ObserveOverlayAnswer(long frame,
                                         const std::vector<fc::Input::HeldTouch>& touches,
                                         const std::vector<fc::HostOverlay>& overlays) {
    for (const fc::Input::HeldTouch& t : touches) {
        if (t.touch.phase != fc::TouchPhase::Began || !t.taken || overlays.empty()) continue;
        // `overlays` was taken before the display's events were read, so the overlay is still
        // there even if this touch closed it. Only the topmost one is asked, and a touch beside
        // its buttons leaves no line.
        const int index = fc::OverlayLayout::For(fc::Canvas::TargetWidth(),
                                                 fc::Canvas::TargetHeight(), overlays.back())
                              .ButtonAt(t.touch.position);
        if (index >= 0) m_dialogs.insert(m_dialogs.begin(), DialogLine(frame, index));
        break;
    }
}

void InputRecorder::ObserveKeys(long frame, const fc::Input& input) {
    if (input.BackKeyDown()) Add(EventLine(Event(frame, ScriptEvent::Kind::Back)));
    for (fc::Key key : input.KeysDown()) {
        ScriptEvent e = Event(frame, ScriptEvent::Kind::Key);
        // A key without a script name is skipped, as no line could replay it.
        if (const std::optional<std::string> name = ScriptKeyName(key)) {
            e.name = *name;
            Add(EventLine(e));
        }
    }
}

// A touch's line is held in its place from the frame it goes down; it is written once lifted.
void InputRecorder::ObserveTouches(long frame, const std::vector<fc::Input::HeldTouch>& touches) {
    std::map<int64_t, Held> still;
    for (const fc::Input::HeldTouch& t : touches) {
        const int64_t id = t.touch.fingerId;
        auto held = m_held.find(id);
        if (t.touch.phase == fc::TouchPhase::Began) {
            // Down again before this loop saw it lifted: the earlier touch ends here.
            if (held != m_held.end()) {
                End(held->second, frame, held->second.last);
                m_held.erase(held);
            }
            // SIZE_MAX means no line: a touch taken by an overlay is followed like the others, but
            // End writes nothing for it.
            Held h{frame, t.touch.position, t.touch.position, SIZE_MAX};
            if (!t.taken) {
                h.line = m_base + m_lines.size();
                m_lines.push_back({});
            }
            held = m_held.emplace(id, h).first;
        }
        // A touch whose beginning was not seen here has no starting point to record.
        if (held == m_held.end()) continue;
        held->second.last = t.touch.position;
        if (t.lifted)
            End(held->second, frame, t.touch.position);
        else
            still.emplace(id, held->second);
        // Each touch seen this frame leaves m_held, so what remains after the loop are those the
        // input no longer has.
        m_held.erase(held);
    }
    // Touches gone without being seen lifted (the input was reset).
    for (auto& [id, h] : m_held) End(h, frame, h.last);
    m_held = std::move(still);
}

void InputRecorder::AddDialogs() {
    for (std::string& line : m_dialogs) Add(std::move(line));
    m_dialogs.clear();
}

void InputRecorder::Add(std::string text) {
    if (!IsOpen()) return;
    m_lines.push_back({std::move(text), true});
    Flush();
}

void InputRecorder::End(const Held& h, long frame, fc::Vec2 to) {
    if (h.line == SIZE_MAX) return;
    // Down at frame 100 and lifted at 112 gives a drag at frame 100 with index 12. Only a touch
    // that starts and ends on PLAIN_TAP within one frame becomes a tap.
    const long frames = frame - h.start;
    const bool plainTap = frames == 0 && h.from.x == PLAIN_TAP.x && h.from.y == PLAIN_TAP.y &&
                          to.x == PLAIN_TAP.x && to.y == PLAIN_TAP.y;
    ScriptEvent e = Event(h.start, plainTap ? ScriptEvent::Kind::Tap : ScriptEvent::Kind::Drag);
    if (!plainTap) {
        const fc::Vec2 from = OnRendering(h.from);
        to = OnRendering(to);
        e.index = static_cast<int>(frames);
        e.x1 = from.x;
        e.y1 = from.y;
        e.x2 = to.x;
        e.y2 = to.y;
    }
    Line& line = m_lines[h.line - m_base];
    line.text = EventLine(e);
    line.done = true;
}

void InputRecorder::Flush() {
    bool wrote = false;
    while (!m_lines.empty() && m_lines.front().done) {
        const std::string text = m_lines.front().text + "\n";
        // After a failed line nothing more is written: a record must not skip lines.
        if (m_file && m_error.empty() &&
            std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
            m_error = std::strerror(errno);
        // Memory gets the line even after the file has failed, so the kept copy stays whole.
        if (m_keep) m_memory += text;
        m_lines.erase(m_lines.begin());
        ++m_base;
        wrote = true;
    }
    if (wrote && m_file && m_error.empty() && std::fflush(m_file) != 0)
        m_error = std::strerror(errno);
}

}  // namespace frostclimb
