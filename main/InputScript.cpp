/*
 * Turns input events, steps, tickets and downloads into lines of text and reads such lines back.
 * The writers and the readers share one set of word constants and tables, so both sides change
 * together. Reading goes through Parse: ReadLine picks a reader by a line's first word,
 * ReadFramedLine by its second, and what they accept lands in one InputScript. When bounds are
 * given, LineWithin checks each line just after it is read, and TouchesWithin checks the touches
 * after the last one. The first non-empty problem text ends the parse.
 */
#include "main/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <sstream>
#include <string_view>

#include "platform/core/Screen.h"
#include "platform/text/Crypto.h"
#include "platform/text/TextUtil.h"

namespace frostclimb {
namespace {

// The words of the format. A header line starts with its word; every other line starts with
// its frame, its word second.
constexpr char VERSION_WORD[] = "version";
constexpr char SEED_WORD[] = "seed";
constexpr char SCREEN_WORD[] = "screen";
constexpr char TICKET_WORD[] = "ticket";  // a header line, or a framed one
constexpr char SERVER_WORD[] = "server";
constexpr char PLAY_WORD[] = "play";
constexpr char STEP_WORD[] = "dt";
constexpr char HTTP_WORD[] = "http";
// A download's: finished when it started or at a poll; its body, when kept; its outcome.
constexpr char AT_START[] = "start";
constexpr char AT_POLL[] = "poll";
// Holds the body's place on the line. The fields are split at spaces, so with nothing here the
// outcome's first word would be read as the body.
constexpr char NO_BODY[] = "-";
constexpr char BASE64_BODY[] = "b64:";
constexpr char OUTCOME_OK[] = "ok";

// One row of the table that serves both directions: EventWordOf writes from it and EventKindOf
// reads from it. A new Kind needs a row here and a case in EventLine and ReadEventArguments.
struct EventWord {
    ScriptEvent::Kind kind;
    const char* word;
};
constexpr EventWord EVENT_WORDS[] = {
    {ScriptEvent::Kind::Tap, "tap"},   {ScriptEvent::Kind::Press, "press"},
    {ScriptEvent::Kind::Back, "back"}, {ScriptEvent::Kind::Dialog, "dialog"},
    {ScriptEvent::Kind::Drag, "drag"}, {ScriptEvent::Kind::Key, "key"},
    {ScriptEvent::Kind::Quit, "quit"},
};

// Read both ways, by ScriptKey and ScriptKeyName. The error text for a `key` line spells the names
// out itself, so a new row calls for new wording there.
struct KeyName {
    fc::Key key;
    const char* name;
};
constexpr KeyName KEY_NAMES[] = {{fc::Key::Enter, "enter"}, {fc::Key::P, "p"}};

const char* EventWordOf(ScriptEvent::Kind kind) {
    for (const EventWord& w : EVENT_WORDS)
        if (w.kind == kind) return w.word;
    return "";
}

// Knows only the words of ScriptEvents. `dt`, `ticket` and `http` have no row, which is why
// ReadFramedLine tests for them before it asks here.
std::optional<ScriptEvent::Kind> EventKindOf(const std::string& word) {
    for (const EventWord& w : EVENT_WORDS)
        if (word == w.word) return w.kind;
    return std::nullopt;
}

// Nine significant digits are enough to tell any two floats apart, so the text reads back as the
// same value: 320 gives "320", 0.1f gives "0.100000001". Error messages use it too.
std::string FloatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

}  // namespace

// Writing ------------------------------------------------------------------------------------

std::optional<fc::Key> ScriptKey(const std::string& name) {
    for (const KeyName& k : KEY_NAMES)
        if (name == k.name) return k.key;
    return std::nullopt;
}

std::optional<std::string> ScriptKeyName(fc::Key key) {
    for (const KeyName& k : KEY_NAMES)
        if (key == k.key) return k.name;
    return std::nullopt;
}

bool IsTicketWord(const std::string& id) {
    // Bytes above 127 fail whether char is signed (they are negative) or unsigned (they are not
    // below 127). A space must fail because the readers take the id as one word.
    return !id.empty() && id.size() <= 200 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 127; });
}

std::string VersionLine() {
    return std::string(VERSION_WORD) + " " + std::to_string(RECORD_VERSION);
}

std::string SeedLine(std::int64_t seed) {
    return std::string(SEED_WORD) + " " + std::to_string(seed);
}

std::string ScreenLine(int width, int height) {
    return std::string(SCREEN_WORD) + " " + std::to_string(width) + "x" + std::to_string(height);
}

// The address goes in unchanged and ReadServer takes a single word, so `url` must hold no white
// space.
std::string ServerLine(const std::string& url) { return std::string(SERVER_WORD) + " " + url; }

std::string PlayLine() { return PLAY_WORD; }

// Writes the arguments in the order ReadEventArguments extracts them; the two switches must agree.
// A drag in frame 120 from (320, 500) to (320, 200) held for 8 frames becomes "120 drag 320 500
// 320 200 8".
std::string EventLine(const ScriptEvent& e) {
    std::string line = std::to_string(e.frame) + " " + EventWordOf(e.kind);
    switch (e.kind) {
        case ScriptEvent::Kind::Tap:
        case ScriptEvent::Kind::Back:
        case ScriptEvent::Kind::Quit:
            break;
        case ScriptEvent::Kind::Press:
        case ScriptEvent::Kind::Key:
            // The name must be one word, and for Key one that ScriptKey knows, or the line will
            // not read back.
            line += " " + e.name;
            break;
        case ScriptEvent::Kind::Dialog:
            line += " " + std::to_string(e.index);
            break;
        case ScriptEvent::Kind::Drag:
            line += " " + FloatText(e.x1) + " " + FloatText(e.y1) + " " + FloatText(e.x2) + " " +
                    FloatText(e.y2) + " " + std::to_string(e.index);
            break;
    }
    return line;
}

// %a writes the binary value exactly, with no decimal rounding, and ReadStep's strtof accepts that
// form.
std::string StepLine(long frame, float dt) {
    char step[32];
    std::snprintf(step, sizeof step, "%a", static_cast<double>(dt));
    return std::to_string(frame) + " " + STEP_WORD + " " + step;
}

std::string TicketLine(const RecordTicket& t) {
    // A negative frame selects the header form, which leaves the seed out. The framed form must
    // have a seed field, so an absent seed is written as 0.
    if (t.frame < 0) return std::string(TICKET_WORD) + " " + t.id;
    return std::to_string(t.frame) + " " + TICKET_WORD + " " + t.id + " " +
           std::to_string(t.seed.value_or(0));
}

// The fields stand in the order ReadDownload takes them. The outcome comes last because an error
// text may hold spaces, and only the last field can run to the end of the line.
std::string DownloadLine(const fc::HttpClient::Answer& a) {
    std::string outcome = a.error.value_or(OUTCOME_OK);
    // The outcome ends the line: a line break in an error text would end it early.
    std::replace(outcome.begin(), outcome.end(), '\n', ' ');
    std::replace(outcome.begin(), outcome.end(), '\r', ' ');
    // An empty error text would leave the line without an outcome, which ReadDownload refuses. The
    // filler word keeps the line readable and still a failure.
    if (outcome.empty()) outcome = "error";
    return std::to_string(a.frame) + " " + HTTP_WORD + " " + a.method + " " +
           std::to_string(a.status) + " " + (a.atStart ? AT_START : AT_POLL) + " " + a.url + " " +
           (a.body ? BASE64_BODY + fc::Base64Encode(*a.body) : std::string(NO_BODY)) + " " +
           outcome;
}

// Reading ------------------------------------------------------------------------------------
// Each reader takes the rest of its line and returns what is wrong with it, or "".

namespace {

// Leaves `out` alone on failure. LineWithin also uses it to tell a framed line, which starts with
// a count, from a header line. The limit of LONG_MAX lets the cast to long keep the value where
// long has 32 bits.
bool ParseCount(const std::string& word, long& out) {
    const std::optional<int64_t> count = fc::ParseWholeNumber(word, 0, LONG_MAX);
    if (count) out = static_cast<long>(*count);
    return count.has_value();
}

// "WxH" (or "WXH"): two decimal numbers and nothing more. sscanf's %d would wrap a long number
// and ignore anything after the second.
bool ParseScreen(const std::string& word, int& w, int& h) {
    const size_t x = word.find_first_of("xX");
    if (x == std::string::npos) return false;
    // Succeeds only when every character was used. "640x1136x2" splits at the first x, and the
    // second part "1136x2" stops at its own x, so it fails; an empty side or a number too large
    // for int fails as well. A minus sign passes here and is caught by ReadScreen's range check.
    auto number = [](std::string_view digits, int& out) {
        const char* end = digits.data() + digits.size();
        const auto [used, failure] = std::from_chars(digits.data(), end, out);
        return failure == std::errc() && used == end;
    };
    return number(std::string_view(word).substr(0, x), w) &&
           number(std::string_view(word).substr(x + 1), h);
}

// Lets trailing white space pass. Readers call it after their last field, so "seed 12abc" reads 12
// and is then refused for 'abc'.
std::string NothingMore(std::istringstream& words) {
    std::string extra;
    return (words >> extra) ? "unexpected '" + extra + "'" : "";
}

// Only RECORD_VERSION itself gets through both comparisons, so script.version is either empty or
// that number. A text with no version line is accepted too.
std::string ReadVersion(std::istringstream& words, InputScript& script) {
    int v = 0;
    if (!(words >> v) || v < 1) return "version needs a number";
    if (v > RECORD_VERSION)
        return "record version " + std::to_string(v) + " is newer than this game's " +
               std::to_string(RECORD_VERSION);
    // The message describes version 1, so it needs new words when RECORD_VERSION goes up.
    if (v < RECORD_VERSION)
        return "record version " + std::to_string(v) + " counts drawn frames; this game replays " +
               "only version " + std::to_string(RECORD_VERSION) + " (logic frames of 1/60 s)";
    script.version = v;
    return NothingMore(words);
}

// A later seed line replaces an earlier one, unlike a second server or play line, which is an
// error. A number outside 64 bits fails the extraction.
std::string ReadSeed(std::istringstream& words, InputScript& script) {
    std::int64_t s = 0;
    if (!(words >> s)) return "seed needs a number";
    script.seed = s;
    return NothingMore(words);
}

std::string ReadScreen(std::istringstream& words, InputScript& script) {
    std::string size;
    int w = 0, h = 0;
    // The order matters: w and h hold the line's numbers only once ParseScreen has succeeded.
    // "0x600" parses there and is refused here by the range.
    if (!(words >> size) || !ParseScreen(size, w, h) || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return "screen needs WxH, each 1..16384";
    script.screen = std::make_pair(w, h);
    return NothingMore(words);
}

std::string ReadServer(std::istringstream& words, InputScript& script) {
    std::string url;
    if (script.server) return "a second server";
    if (!(words >> url)) return "server needs an address";
    script.server = url;
    return NothingMore(words);
}

std::string ReadPlay(std::istringstream& words, InputScript& script) {
    if (script.onePlay) return "a second play line";
    script.onePlay = true;
    return NothingMore(words);
}

// Keeps a line's ticket once the rest of its line is seen to be empty. The header's ticket is
// the first play's: one at most, before any framed one.
std::string KeepTicket(RecordTicket t, std::istringstream& words, InputScript& script) {
    // A header ticket has frame -1 and is refused if any ticket is already kept, be it another
    // header one or a framed one. Tickets are not sorted later, so the header's is first in the
    // list because of this check.
    if (t.frame < 0 && !script.tickets.empty()) return "a second ticket";
    if (std::string problem = NothingMore(words); !problem.empty()) return problem;
    script.tickets.push_back(std::move(t));
    return "";
}

std::string ReadHeaderTicket(std::istringstream& words, InputScript& script) {
    RecordTicket t;
    // The seed stays unset, which is how the header form says that the run's seed applies.
    if (!(words >> t.id) || !IsTicketWord(t.id)) return "ticket needs an id";
    return KeepTicket(std::move(t), words, script);
}

std::string ReadFramedTicket(long frame, std::istringstream& words, InputScript& script) {
    RecordTicket t;
    // Must be set before KeepTicket, which takes a negative frame for the header form. ParseCount
    // has already made it 0 or more.
    t.frame = frame;
    std::int64_t s = 0;
    if (!(words >> t.id >> s) || !IsTicketWord(t.id)) return "ticket needs an id and a seed";
    t.seed = s;
    return KeepTicket(std::move(t), words, script);
}

std::string ReadStep(long frame, std::istringstream& words, InputScript& script) {
    std::string value;
    char* end = nullptr;
    // strtof sets errno on a range error but never clears it, so an old value would make a good
    // step look bad.
    errno = 0;
    // Read as a word and given to strtof because stream extraction cannot be relied on for the hex
    // floats StepLine writes.
    const float step = (words >> value) ? std::strtof(value.c_str(), &end) : 0.0f;
    // The empty test must come first: with no word, `end` is still null and must not be
    // dereferenced. A non-zero *end means characters were left over, as in "0.5s". Zero is a valid
    // step here; the narrower range of a record is LineWithin's.
    if (value.empty() || errno || *end || !std::isfinite(step) || step < 0.0f)
        return "dt needs a time step in seconds";
    if (std::string problem = NothingMore(words); !problem.empty()) return problem;
    script.steps.emplace_back(frame, step);
    return "";
}

std::string ReadDownload(long frame, std::istringstream& words, InputScript& script) {
    fc::HttpClient::Answer a;
    a.frame = frame;
    std::string when, body, outcome;
    if (!(words >> a.method >> a.status >> when >> a.url >> body) ||
        (when != AT_START && when != AT_POLL))
        return "http needs METHOD STATUS start|poll URL BODY OUTCOME";
    a.atStart = when == AT_START;
    if (body != NO_BODY) {
        std::optional<std::string> bytes;
        // True only when the prefix is at the very start. sizeof counts the terminating zero, so
        // taking 1 off leaves the prefix's 4 characters to skip. A missing prefix and a failed
        // decode both leave `bytes` empty and share one message.
        if (body.rfind(BASE64_BODY, 0) == 0)
            bytes = fc::Base64Decode(body.substr(sizeof BASE64_BODY - 1));
        if (!bytes) return "http body must be - or b64:BASE64";
        a.body = std::move(*bytes);
    }
    // Takes the rest of the line with its spaces, so "not found" stays whole. Nothing can follow
    // it, hence no NothingMore here.
    std::getline(words >> std::ws, outcome);
    if (outcome.empty()) return "http needs an outcome";
    if (outcome != OUTCOME_OK) a.error = outcome;
    script.downloads.push_back(std::move(a));
    return "";
}

// An event's words after its kind's.
std::string ReadEventArguments(std::istringstream& words, ScriptEvent& e) {
    switch (e.kind) {
        // Nothing to read; ReadFramedLine refuses any word that follows.
        case ScriptEvent::Kind::Tap:
        case ScriptEvent::Kind::Back:
        case ScriptEvent::Kind::Quit:
            return "";
        case ScriptEvent::Kind::Press:
            return (words >> e.name) ? "" : "press needs a control name";
        case ScriptEvent::Kind::Key:
            // The name is looked up now, so a Key event in a parsed script has a name ScriptKey
            // knows. A Press name is only required to be there.
            return (words >> e.name) && ScriptKey(e.name) ? "" : "key needs enter or p";
        case ScriptEvent::Kind::Drag:
            return (words >> e.x1 >> e.y1 >> e.x2 >> e.y2 >> e.index) && e.index >= 0
                       ? ""
                       : "drag needs X1 Y1 X2 Y2 and a frame count";
        case ScriptEvent::Kind::Dialog:
            return (words >> e.index) && e.index >= 0 ? "" : "dialog needs a button index";
    }
    return "";
}

// Only the last path appends to script.events, and just one event. LineWithin depends on that to
// see whether a line was an input.
std::string ReadFramedLine(long frame, std::istringstream& words, InputScript& script) {
    std::string verb;
    if (!(words >> verb)) return "missing event";
    if (verb == STEP_WORD) return ReadStep(frame, words, script);
    if (verb == TICKET_WORD) return ReadFramedTicket(frame, words, script);
    if (verb == HTTP_WORD) return ReadDownload(frame, words, script);
    const std::optional<ScriptEvent::Kind> kind = EventKindOf(verb);
    if (!kind) return "unknown event '" + verb + "'";
    ScriptEvent e;
    e.frame = frame;
    e.kind = *kind;
    if (std::string problem = ReadEventArguments(words, e); !problem.empty()) return problem;
    if (std::string problem = NothingMore(words); !problem.empty()) return problem;
    script.events.push_back(std::move(e));
    return "";
}

// The same word can mean two things by its place: "ticket T" is the header form, "50 ticket T 7"
// the framed one. A first word that is no header word must be a frame, so a misspelt header is
// reported as a bad count.
std::string ReadLine(const std::string& first, std::istringstream& words, InputScript& script) {
    if (first == VERSION_WORD) return ReadVersion(words, script);
    if (first == SEED_WORD) return ReadSeed(words, script);
    if (first == SCREEN_WORD) return ReadScreen(words, script);
    if (first == TICKET_WORD) return ReadHeaderTicket(words, script);
    if (first == SERVER_WORD) return ReadServer(words, script);
    if (first == PLAY_WORD) return ReadPlay(words, script);
    long frame = 0;
    if (!ParseCount(first, frame)) return "frame must be a count";
    return ReadFramedLine(frame, words, script);
}

// A touch's line, checked once the whole record is read: its screen line may come later.
struct TouchLine {
    // The line's number in the text, counted from 1, for the error message.
    int number;
    // A copy, so that TouchesWithin can sort the touches without disturbing script.events.
    ScriptEvent event;
};

// What a record has used of its bounds so far.
struct BoundsUse {
    // Kept by frame rather than as one running count, since the lines of a frame need not be next
    // to each other in the file.
    std::map<long, int> inputs;  // inputs beginning in each frame
    std::vector<TouchLine> touches;
};

// What is wrong, against `b`, with the framed line `line` just read into `script` (whose events
// were `eventsBefore` before it), or "".
std::string LineWithin(const RecordBounds& b, const std::string& line, int number,
                       const InputScript& script, size_t eventsBefore, BoundsUse& use) {
    // Splits the line afresh, because ReadLine has already used up the caller's stream.
    std::istringstream words(line);
    std::string first, verb;
    words >> first >> verb;
    long frame = 0;
    if (!ParseCount(first, frame)) return "";  // a header line
    const std::string limit = std::to_string(b.maxFrames) + " frames";
    if (frame > b.maxFrames) return "frame " + first + " is past the limit of " + limit;
    if (verb == STEP_WORD) {
        // The last step is this line's own: ReadStep has just appended it, and the steps are
        // sorted only after all lines are read. The last event below is this line's for the same
        // reason.
        const float step = script.steps.back().second;
        if (!(step >= b.minStep && step <= b.maxStep))
            return "dt " + FloatText(step) + " is outside " + FloatText(b.minStep) + ".." +
                   FloatText(b.maxStep) + " s";
    }
    // No event was added, so this is a `dt`, `ticket` or `http` line, which does not count as an
    // input.
    if (script.events.size() == eventsBefore) return "";
    const ScriptEvent& e = script.events.back();
    if (e.kind == ScriptEvent::Kind::Quit) return "";
    // A frame's count starts at 0 and is raised before the test, so with a limit of 6 the seventh
    // input is the one refused.
    if (++use.inputs[frame] > b.inputsPerFrame)
        return "more than " + std::to_string(b.inputsPerFrame) + " inputs in frame " + first;
    if (e.kind == ScriptEvent::Kind::Drag) {
        // Subtracting avoids the overflow that frame + index could have; the difference is not
        // negative because the frame was checked above. With a limit of 216000 and a start at
        // 215990, 10 frames held pass and 11 do not.
        if (e.index > b.maxFrames - frame) return "the drag is held past the limit of " + limit;
        use.touches.push_back({number, e});
    }
    return "";
}

// The rendering a screen of `w` x `h` gets, in whose pixels touches are recorded: a landscape
// screen plays in its portrait frame, and the frame's rendering is as GameManager::SetResolution
// makes it, 1136 high and 640..1136 wide, else 640 wide.
std::pair<int64_t, int64_t> Rendering(int64_t screenW, int64_t screenH) {
    const fc::Screen::Frame frame =
        fc::Screen::FrameIn(static_cast<int>(screenW), static_cast<int>(screenH));
    const int64_t w = frame.width, h = frame.height;
    // Scales the width to a height of 1136. A 750x1000 frame gives 852, so 852x1136. A 1080x1920
    // frame gives 639, just under 640, so it falls through to a width of 640 and a height of 1920
    // * 640 / 1080 = 1137.
    const int64_t width = w * 1136 / h;
    if (width >= 640 && width <= 1136) return {width, 1136};
    return {640, std::clamp<int64_t>(h * 640 / w, 1, INT32_MAX)};
}

// What is wrong with the record's touches against `b` once all its lines are read, with the
// number of the line that shows it, or "".
std::string TouchesWithin(const RecordBounds& b, const InputScript& script,
                          std::vector<TouchLine>& touches, int& number) {
    // Read only now that all lines are in, as a screen line may follow the touches it applies to.
    const auto screen = script.screen.value_or(b.screen);
    const auto [w, h] = Rendering(screen.first, screen.second);
    auto on = [w = static_cast<float>(w), h = static_cast<float>(h)](float x, float y) {
        return x >= 0.0f && x <= w && y >= 0.0f && y <= h;
    };
    auto space = [](float x, float y) { return x == PLAIN_TAP.x && y == PLAIN_TAP.y; };
    for (const TouchLine& t : touches) {
        const ScriptEvent& e = t.event;
        // Both ends must be the Space tap's point or both on the rendering, edges included; one of
        // each is refused. This loop runs before the sort, so the line reported is the first bad
        // one in the file.
        if ((space(e.x1, e.y1) && space(e.x2, e.y2)) || (on(e.x1, e.y1) && on(e.x2, e.y2)))
            continue;
        number = t.number;
        return "the drag leaves the " + std::to_string(w) + "x" + std::to_string(h) + " rendering";
    }
    // The sweep below needs the touches by starting frame. A stable sort keeps file order within a
    // frame, so the line blamed for too many touches is predictable.
    std::stable_sort(touches.begin(), touches.end(), [](const TouchLine& a, const TouchLine& c) {
        return a.event.frame < c.event.frame;
    });
    // The frames the touches held now are lifted in, soonest first.
    std::priority_queue<long, std::vector<long>, std::greater<>> lifts;
    // Goes through the touches by start and drops those already lifted. The comparison is strict,
    // so a touch still counts in the frame it is lifted: one from frame 10 held 5 frames overlaps
    // a touch starting in 15, but not one starting in 16.
    for (const TouchLine& t : touches) {
        while (!lifts.empty() && lifts.top() < t.event.frame) lifts.pop();
        lifts.push(t.event.frame + t.event.index);
        // The touch was added before this test, so the size includes it.
        if (lifts.size() > static_cast<size_t>(b.heldTouches)) {
            number = t.number;
            return "more than " + std::to_string(b.heldTouches) + " touches held at once";
        }
    }
    return "";
}

// Null `bounds` means a plain script, which skips LineWithin and TouchesWithin. `error` is written
// only on failure.
std::optional<InputScript> Parse(const std::string& text, const RecordBounds* bounds,
                                 std::string& error) {
    InputScript script;
    BoundsUse use;
    std::istringstream in(text);
    std::string line;
    auto fail = [&error](int number, const std::string& problem) {
        error = "line " + std::to_string(number) + ": " + problem;
        return std::nullopt;
    };
    // Blank and # lines are counted too, so the number matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // getline leaves the carriage return of a CRLF ending, which would otherwise end up in an
        // http line's outcome and make "ok" an error.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        // Taken before the line is read, so that LineWithin can tell whether the line added an
        // event.
        const size_t events = script.events.size();
        if (const std::string problem = ReadLine(first, words, script); !problem.empty())
            return fail(number, problem);
        if (!bounds) continue;
        if (const std::string problem = LineWithin(*bounds, line, number, script, events, use);
            !problem.empty())
            return fail(number, problem);
    }
    // TouchesWithin sets this to the offending line before it returns a problem.
    int number = 0;
    if (bounds)
        if (const std::string problem = TouchesWithin(*bounds, script, use.touches, number);
            !problem.empty())
            return fail(number, problem);
    // Sorting waits until here because LineWithin looks at the last element appended. Stable sorts
    // keep file order within a frame, for events and steps alike; downloads and tickets stay as
    // the file has them.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    std::stable_sort(script.steps.begin(), script.steps.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return script;
}

}  // namespace

std::optional<InputScript> ParseInputScript(const std::string& text, std::string& error) {
    return Parse(text, nullptr, error);
}

std::optional<InputScript> ParseRecord(const std::string& text, const RecordBounds& bounds,
                                       std::string& error) {
    return Parse(text, &bounds, error);
}

}  // namespace frostclimb
