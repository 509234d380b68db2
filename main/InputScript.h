// The --input file: scripted taps, presses, back keys and dialog answers by frame, and what a
// --record run adds so that it replays: its seed and screen, time steps and downloads. The one
// definition of its lines: every word, and how each line is written (the *Line functions, which
// the recorder writes through) and read (ParseInputScript), is in InputScript.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"

namespace frostclimb {

/// The record format this build writes (`version V`) and the only one it reads. Version 2:
/// every FRAME counts logic frames of 1/60 s of game time, and a `dt` line is a drawn frame.
/// Version 1 counted drawn frames, each of its own length, and is refused.
constexpr int RECORD_VERSION = 2;

/// The steps a `dt` line may give: the board takes records whose steps are in this range.
constexpr float MIN_DRAWN_FRAME = 1.0f / 240.0f;
constexpr float MAX_DRAWN_FRAME = 1.0f / 3.0f;

/// Where a plain `tap` lands: off every control, as a Space tap does. A touch recorded at this
/// point and lifted in the frame it began is written as `tap`.
constexpr fc::Vec2 PLAIN_TAP = fc::Input::SPACE_TAP_POSITION;

struct ScriptEvent {
    enum class Kind { Tap, Press, Back, Dialog, Drag, Key, Quit };
    long frame = 0;
    Kind kind = Kind::Tap;
    std::string name;                      ///< control name for Press; "enter" or "p" for Key
    int index = 0;                         ///< button index for Dialog; frames held for Drag
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  ///< Drag: from and to, rendering pixels
};

/// The board's ticket a ranked play was generated from: a header line "ticket T" (the run's
/// seed is the ticket's) or "FRAME ticket T SEED" (a ticket that arrived during the run).
struct RecordTicket {
    long frame = -1;  ///< -1: the header form
    std::string id;
    std::optional<std::int64_t> seed;  ///< absent in the header form: the run's seed
};

struct InputScript {
    std::optional<int> version;
    std::optional<std::int64_t> seed;
    std::optional<std::pair<int, int>> screen;  ///< width, height
    std::vector<ScriptEvent> events;            ///< in frame order
    /// `dt` lines as (frame, seconds), in frame order and, within a frame, in file order.
    std::vector<std::pair<long, float>> steps;
    std::vector<fc::HttpClient::Answer> downloads;
    /// The ranked plays' tickets in the order their plays began: the header one first.
    std::vector<RecordTicket> tickets;
    /// The content server the run was made with: recorded downloads answer its addresses.
    std::optional<std::string> server;
    /// A proof of one play: event frames count from the play scene's start, not the run's.
    bool onePlay = false;
};

/// Parses one event a line: "FRAME tap", "FRAME press NAME", "FRAME back", "FRAME dialog INDEX",
/// "FRAME drag X1 Y1 X2 Y2 N" (a touch down at X1 Y1, moved in a straight line to X2 Y2 over N
/// frames, then lifted; N may be 0), "FRAME key enter|p", "FRAME quit" (the window closed);
/// the lines a record adds: "version V", "seed N", "screen WxH", "FRAME dt STEP" and "FRAME http
/// METHOD STATUS start|poll URL BODY OUTCOME" (BODY "-" when not kept, else "b64:" and the body in
/// Base64; OUTCOME "ok" or the error text, to the end of the line), "ticket T" and "FRAME ticket T
/// SEED" (RecordTicket, T one word of printable characters: one header ticket at most, a framed one
/// for each later ranked play), "server URL" (the content server) and "play" (the file is the proof
/// of one play: its frames count from the play scene's start). Blank lines and lines starting with
/// # are skipped. On a bad line returns nothing and sets `error` to "line N: ...".
///
/// Every FRAME is a logic frame: frame N is the N-th 1/60 s step of game time, whatever the
/// display did. "FRAME dt STEP" (STEP seconds, any strtof form, hex floats included) is one
/// drawn frame of STEP seconds of real time, drawn once logic frame FRAME is the next to run
/// (or has been passed); it runs the logic frames that real time asks for, at most 4, as a
/// window's would. Lines of one frame are drawn frames in file order. Headless drawn frames
/// without a line last 1/60 s (or --display-step); a window's are its own. The play itself never
/// depends on them: the recorder writes one only for a drawn frame that reached the cap of 4
/// and dropped real time (the game slowed down), STEP capped at MAX_DRAWN_FRAME, so that a play
/// that kept up has none.
std::optional<InputScript> ParseInputScript(const std::string& text, std::string& error);

/// What a record of a real play stays within: a record past them is refused by the game as an
/// --input file and by the board before any replay. Plain scripts are not held to them.
struct RecordBounds {
    long maxFrames = 60L * 60 * 60;  ///< an hour of play at 60 frames a second
    /// Taps, presses, touches, keys, back keys and dialog answers beginning in one frame: a
    /// finger, a mouse and a key or two.
    int inputsPerFrame = 6;
    int heldTouches = 6;  ///< touches down at once
    /// A frame's time step, seconds: the host's clock is kept within them.
    float minStep = 1.0f / 240.0f;
    float maxStep = fc::Time::MAX_DELTA_TIME;
    /// The screen the touches must be on when the record names none: the game's default.
    std::pair<int, int> screen = {640, 1136};
};

/// Parses `text` as ParseInputScript does, then holds it to `bounds`: no line's frame, nor a
/// touch's lift, past maxFrames; every time step within [minStep, maxStep]; every touch from and
/// to a point on the rendering (0..W, 0..H; the Space key's, at PLAIN_TAP, aside); no more inputs
/// beginning in a frame, nor touches held at once, than the bounds allow. On the first line past
/// them returns nothing and sets `error` to "line N: ...". Touches are in rendering pixels: the
/// screen's rendering is the game's for that screen (640x1136 for the default one).
std::optional<InputScript> ParseRecord(const std::string& text, const RecordBounds& bounds,
                                       std::string& error);

/// The key a `key` line names, or nullopt when the format has no such name.
std::optional<fc::Key> ScriptKey(const std::string& name);
/// The name a `key` line gives `key`, or nullopt for a key no line can hold.
std::optional<std::string> ScriptKeyName(fc::Key key);
/// Whether `id` can stand in a record line: 1..200 printable characters, no space.
bool IsTicketWord(const std::string& id);

// Each line as ParseInputScript reads it, without the trailing newline.

/// "version V", V this build's RECORD_VERSION.
std::string VersionLine();
std::string SeedLine(std::int64_t seed);
/// "screen WxH".
std::string ScreenLine(int width, int height);
/// "server URL".
std::string ServerLine(const std::string& url);
/// "play": the header line of a proof of one play.
std::string PlayLine();
/// The line of any event; a drag's coordinates with 9 significant digits, so that they read
/// back as the same floats.
std::string EventLine(const ScriptEvent& event);
/// "FRAME dt STEP", STEP a hex float: read back, it is the same step.
std::string StepLine(long frame, float dt);
/// A ticket's line, in the form its frame says.
std::string TicketLine(const RecordTicket& ticket);
/// A download's line.
std::string DownloadLine(const fc::HttpClient::Answer& answer);

}  // namespace frostclimb
