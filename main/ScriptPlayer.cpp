/*
 * Turns a script into touches, keys and dialog answers as the run's frames go by. Two cursors, one
 * over the events and one over the drawn-frame lengths, move forward independently and never go
 * back, so both lists must be in frame order. Their frames are the script's own, which for a proof
 * of one play start at its play scene. Drags outlast the event that began them and are moved on by
 * each later call of Play.
 */
#include "main/ScriptPlayer.h"

#include <optional>

#include "main/InputRecorder.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/host/HostOverlays.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiHitTest.h"

namespace frostclimb {

void ScriptPlayer::OnPlayScene(long frame) {
    // Only the first play scene sets the origin. A later one must not shift it, or events already
    // passed and those to come would be on different clocks.
    if (m_script.onePlay && !m_origin) m_origin = frame;
}

std::optional<long> ScriptPlayer::ScriptFrame(long frame) const {
    if (!m_script.onePlay) return frame;
    if (!m_origin) return std::nullopt;
    // With the origin at 240, the run's frame 250 is the script's frame 10.
    return frame - *m_origin;
}

std::optional<float> ScriptPlayer::DrawnFrame(long next) {
    const std::optional<long> at = ScriptFrame(next);
    if (!at || m_nextStep >= m_script.steps.size()) return std::nullopt;
    const auto& [frame, seconds] = m_script.steps[m_nextStep];
    // A line not yet due stays under the cursor for a later call. When several are due, each call
    // takes just one.
    if (frame > *at) return std::nullopt;
    ++m_nextStep;
    return seconds;
}

bool ScriptPlayer::Play(fc::Engine& engine, long frame, InputRecorder& recorder) {
    // Done before new events start, so a drag begun in this frame keeps its starting point until
    // the next one.
    AdvanceDrags();
    const std::optional<long> at = ScriptFrame(frame);
    if (!at) return false;
    bool quit = false;
    // Events of one frame play in list order, and a late one still plays because the test is "at
    // or before". A quit does not cut the loop short: the rest of its frame is played too.
    while (m_next < m_script.events.size() && m_script.events[m_next].frame <= *at) {
        const ScriptEvent& e = m_script.events[m_next++];
        if (e.kind == ScriptEvent::Kind::Drag)
            StartDrag(e);
        else if (e.kind == ScriptEvent::Kind::Quit)
            quit = true;
        else
            Apply(engine, e, recorder, frame);
    }
    return quit;
}

void ScriptPlayer::Apply(fc::Engine& engine, const ScriptEvent& e, InputRecorder& recorder,
                         long frame) {
    switch (e.kind) {
        case ScriptEvent::Kind::Tap:
            fc::Input::Get().InjectTap(PLAIN_TAP);
            break;
        case ScriptEvent::Kind::Back:
            fc::Input::Get().InjectBack();
            break;
        case ScriptEvent::Kind::Press: {
            // A touch at the control's centre, through the same hit test a finger meets. A host
            // overlay covers the game's controls: only its own buttons can be pressed then.
            std::optional<fc::Vec2> at;
            if (fc::HostOverlays::Any()) {
                at = fc::UiEventSystem::OverlayControlCenter(e.name);
            } else if (fc::Button* button = fc::UiHitTest::FindButtonByName(engine, e.name)) {
                at = fc::UiHitTest::ScreenCenter(button->Object());
            }
            // Traced whether or not the control was found, so a press that hit nothing still
            // shows. Without a position no tap is sent.
            fc::Trace::Emit("press", {{"control", e.name}, {"found", at.has_value()}});
            if (at) fc::Input::Get().InjectTap(*at);
            break;
        }
        case ScriptEvent::Kind::Dialog:
            // Recorded only if an overlay took the answer, and under the run's frame rather than
            // the script's.
            if (fc::HostOverlays::Press(e.index)) recorder.Dialog(frame, e.index);
            break;
        case ScriptEvent::Kind::Key:
            if (const std::optional<fc::Key> key = ScriptKey(e.name))
                fc::Input::Get().InjectKey(*key);
            break;
        case ScriptEvent::Kind::Quit:
            break;  // the host loop ends the run
        case ScriptEvent::Kind::Drag:
            break;  // held over several frames: StartDrag
    }
}

void ScriptPlayer::StartDrag(const ScriptEvent& e) {
    // Each drag takes the next lower id, -3000 and then -3001, so overlapping drags remain
    // separate touches.
    Drag d{m_nextFinger--, {e.x1, e.y1}, {e.x2, e.y2}, e.index, 0};
    fc::Input::Get().PressTouch(d.finger, d.from);
    // Held no frame: lifted at once, still seen as a touch that began this frame.
    if (d.frames == 0)
        fc::Input::Get().ReleaseTouch(d.finger, d.to);
    else
        m_drags.push_back(d);
}

void ScriptPlayer::AdvanceDrags() {
    for (auto it = m_drags.begin(); it != m_drags.end();) {
        Drag& d = *it;
        ++d.step;
        // Never divides by zero, since StartDrag keeps no drag of 0 frames. A drag of 4 frames is
        // at 0.25, 0.5, 0.75 and 1 of its way.
        const float t = static_cast<float>(d.step) / static_cast<float>(d.frames);
        const fc::Vec2 at = d.from + (d.to - d.from) * t;
        fc::Input::Get().MoveTouch(d.finger, at);
        if (d.step >= d.frames) {
            // The release comes before the erase because `d` refers into the vector. Erase returns
            // the following drag, so the iterator is not advanced again.
            fc::Input::Get().ReleaseTouch(d.finger, d.to);
            it = m_drags.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace frostclimb
