/*
 * Cuts one play out of a whole run's record and writes it as a record of its own. The run is
 * parsed, its time steps and the player's input are moved so that playFrame becomes frame 0, and
 * the lines are sorted by frame beneath a fresh header. The start of the play is written as a
 * press of START, whatever input caused it.
 */
#include "main/PlayProof.h"

#include <map>
#include <vector>

#include "main/InputScript.h"

namespace frostclimb {

namespace {

// The control whose press starts a play.
constexpr char START_CONTROL[] = "START";

// There is no default label, so a compiler that checks enum switches can point out a new kind that
// has not been sorted into either group.
bool AfterTheStart(const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEvent::Kind::Tap:
        case ScriptEvent::Kind::Press:
        case ScriptEvent::Kind::Back:
        case ScriptEvent::Kind::Drag:
        case ScriptEvent::Kind::Key:
            return true;
        case ScriptEvent::Kind::Dialog:  // a host dialog's answer never reached the game
        case ScriptEvent::Kind::Quit:
            return false;
    }
    return false;
}

}  // namespace

std::string PlayProof(const PlayProofHeader& header, const std::string& record, long playFrame,
                      long startFrame) {
    std::string error;
    const std::optional<InputScript> run = ParseInputScript(record, error);
    if (!run) return "";
    // Lines by frame, each frame's time step first, as the player reads them.
    std::multimap<long, std::string> lines;
    // Steps go in before the events: a multimap keeps equal keys in insertion order, which puts
    // each frame's step line first.
    for (const auto& [frame, dt] : run->steps)
        if (frame >= playFrame) lines.emplace(frame - playFrame, StepLine(frame - playFrame, dt));
    // A startFrame before playFrame means no start in this scene; the proof then holds the header
    // and the steps only.
    if (startFrame >= playFrame) {
        ScriptEvent start;
        start.frame = startFrame - playFrame;
        start.kind = ScriptEvent::Kind::Press;
        start.name = START_CONTROL;
        lines.emplace(start.frame, EventLine(start));
        for (ScriptEvent e : run->events) {
            // Input in startFrame itself is dropped, as the press above stands for it. With
            // playFrame 100 and startFrame 130, the press lands in frame 30 and a tap of frame 131
            // in frame 31.
            if (e.frame <= startFrame || !AfterTheStart(e)) continue;
            e.frame -= playFrame;
            lines.emplace(e.frame, EventLine(e));
        }
    }
    // Frame -1 with no seed is the header form of a ticket; the seed has its own line above it.
    std::string out = VersionLine() + "\n" + SeedLine(header.seed) + "\n" +
                      ScreenLine(header.screenWidth, header.screenHeight) + "\n" +
                      TicketLine(RecordTicket{-1, header.ticket, std::nullopt}) + "\n" +
                      PlayLine() + "\n";
    for (const auto& [frame, line] : lines) out += line + "\n";
    return out;
}

}  // namespace frostclimb
