// --input: plays a script's events into the input, frame by frame, as a finger and keys would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "main/InputScript.h"

namespace fc {
class Engine;
}

namespace frostclimb {

class InputRecorder;

/// Feeds `script`'s events to fc::Input in their frames; a drag is held over the frames it
/// spans. The script must outlive the player. Frame loop only.
class ScriptPlayer final {
public:
    explicit ScriptPlayer(const InputScript& script) : m_script(script) {}

    /// The play scene became active in `frame`. A proof of one play counts its frames from the
    /// first time: until then it plays nothing.
    void OnPlayScene(long frame);

    /// The real length of the drawn frame that comes when logic frame `next` is the next to
    /// run: the script's first `dt` line not yet taken whose frame is `next` or before, else
    /// nothing (the run's own length). Each line is taken once.
    std::optional<float> DrawnFrame(long next);
    /// Moves held drags on, then plays every event up to `frame` (the frame that begins). A
    /// dialog it answers goes to `recorder`. Returns whether a `quit` line came.
    bool Play(fc::Engine& engine, long frame, InputRecorder& recorder);

private:
    // A scripted touch moved in a straight line, one step a frame, then lifted.
    struct Drag {
        int64_t finger;
        fc::Vec2 from, to;
        int frames;
        int step;
    };

    void Apply(fc::Engine& engine, const ScriptEvent& e, InputRecorder& recorder, long frame);
    void StartDrag(const ScriptEvent& e);
    /// Moves every held touch one frame on; once a frame before the new events.
    void AdvanceDrags();

    /// The script's frame for the run's `frame`; nothing while a proof waits for its play.
    std::optional<long> ScriptFrame(long frame) const;

    const InputScript& m_script;
    std::optional<long> m_origin;  // a proof's frame 0, once its play scene came
    size_t m_next = 0;             // the first event not played
    size_t m_nextStep = 0;         // the first dt line not taken
    std::vector<Drag> m_drags;
    int64_t m_nextFinger = -3000;  // clear of the mouse, Space and injected taps
};

}  // namespace frostclimb
