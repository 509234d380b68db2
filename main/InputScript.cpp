/*
 * Reads an input script or a record into an InputScript, and writes the ticket and download lines
 * that a record adds. The parser works line by line: a header word (version, seed, screen, ticket)
 * may open a line, otherwise the first word is a frame and the second a verb. Input events gather
 * in one list, sorted by frame at the end, while time steps, downloads and the ticket go to
 * members of their own. The first bad line ends the parse. TicketLine and DownloadLine must keep
 * to the field order the parser reads.
 */
#include "main/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/text/Crypto.h"

namespace frostclimb {

namespace {

// stol stops at the first character it cannot use, so the whole word must be consumed: "12x" uses
// 2 of 3 characters and is refused. A word without digits or out of range throws. `out` may be
// changed even when the result is false.
bool ParseCount(const std::string& word, long& out) {
    try {
        size_t used = 0;
        out = std::stol(word, &used);
        return used == word.size() && out >= 0;
    } catch (...) {
        return false;
    }
}

// "WxH" (or "WXH"): two decimal numbers and nothing more. sscanf's %d would wrap a long number
// and ignore anything after the second.
bool ParseScreen(const std::string& word, int& w, int& h) {
    const size_t x = word.find_first_of("xX");
    if (x == std::string::npos) return false;
    auto number = [](std::string_view digits, int& out) {
        const char* end = digits.data() + digits.size();
        // Overflow and an empty part count as failures. In "640x1136x2" the second number stops at
        // the next x, short of `end`, and is refused. A minus sign gets through, so the caller
        // checks the range.
        const auto [used, failure] = std::from_chars(digits.data(), end, out);
        return failure == std::errc() && used == end;
    };
    return number(std::string_view(word).substr(0, x), w) &&
           number(std::string_view(word).substr(x + 1), h);
}

}  // namespace

std::optional<InputScript> ParseInputScript(const std::string& text, std::string& error) {
    InputScript script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // With CRLF line ends the \r is still here. It would join an http outcome, which runs to
        // the end of the line, and "ok\r" would count as an error text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        std::string extra;
        if (first == "version") {
            int v = 0;
            if (!(words >> v) || v < 1) return fail("version needs a number");
            if (v > RECORD_VERSION)
                return fail("record version " + std::to_string(v) + " is newer than this game's " +
                            std::to_string(RECORD_VERSION));
            script.version = v;
            // "1x" reads as 1 and leaves "x" in the stream, which is caught here.
            if (words >> extra) return fail("unexpected '" + extra + "'");
            continue;
        }
        if (first == "seed") {
            long s = 0;
            if (!(words >> s)) return fail("seed needs a number");
            script.seed = s;
            if (words >> extra) return fail("unexpected '" + extra + "'");
            continue;
        }
        if (first == "screen") {
            std::string size;
            int w = 0, h = 0;
            if (!(words >> size) || !ParseScreen(size, w, h) || w <= 0 || h <= 0 || w > 16384 ||
                h > 16384)
                return fail("screen needs WxH, each 1..16384");
            script.screen = std::make_pair(w, h);
            if (words >> extra) return fail("unexpected '" + extra + "'");
            continue;
        }
        if (first == "ticket") {
            RecordTicket t;
            if (!(words >> t.id) || !IsTicketWord(t.id)) return fail("ticket needs an id");
            // Either form of ticket counts towards the limit of one. A repeated seed or screen
            // line instead replaces the earlier value.
            if (script.ticket) return fail("a second ticket");
            if (words >> extra) return fail("unexpected '" + extra + "'");
            script.ticket = std::move(t);
            continue;
        }
        ScriptEvent e;
        if (!ParseCount(first, e.frame)) return fail("frame must be a count");
        std::string verb;
        if (!(words >> verb)) return fail("missing event");
        if (verb == "tap") {
            e.kind = ScriptEvent::Kind::Tap;
        } else if (verb == "back") {
            e.kind = ScriptEvent::Kind::Back;
        } else if (verb == "quit") {
            e.kind = ScriptEvent::Kind::Quit;
        } else if (verb == "press") {
            e.kind = ScriptEvent::Kind::Press;
            if (!(words >> e.name)) return fail("press needs a control name");
        } else if (verb == "key") {
            e.kind = ScriptEvent::Kind::Key;
            if (!(words >> e.name) || (e.name != "enter" && e.name != "p"))
                return fail("key needs enter or p");
        } else if (verb == "drag") {
            e.kind = ScriptEvent::Kind::Drag;
            if (!(words >> e.x1 >> e.y1 >> e.x2 >> e.y2 >> e.index) || e.index < 0)
                return fail("drag needs X1 Y1 X2 Y2 and a frame count");
        } else if (verb == "dialog") {
            e.kind = ScriptEvent::Kind::Dialog;
            if (!(words >> e.index) || e.index < 0) return fail("dialog needs a button index");
        } else if (verb == "dt") {
            std::string value;
            char* end = nullptr;
            errno = 0;
            const float step = (words >> value) ? std::strtof(value.c_str(), &end) : 0.0f;
            // `end` is still null when `value` is empty, so that test comes first. "0.02s" stops
            // at the s, and "nan" parses but is not finite; a step of 0 is allowed.
            if (value.empty() || errno || *end || !std::isfinite(step) || step < 0.0f)
                return fail("dt needs a time step in seconds");
            if (words >> extra) return fail("unexpected '" + extra + "'");
            script.steps[e.frame] = step;
            continue;
        } else if (verb == "ticket") {
            RecordTicket t;
            long s = 0;
            t.frame = e.frame;
            if (!(words >> t.id >> s) || !IsTicketWord(t.id))
                return fail("ticket needs an id and a seed");
            if (script.ticket) return fail("a second ticket");
            if (words >> extra) return fail("unexpected '" + extra + "'");
            t.seed = s;
            script.ticket = std::move(t);
            continue;
        } else if (verb == "http") {
            fc::HttpClient::Answer a;
            a.frame = e.frame;
            std::string when, body, outcome;
            if (!(words >> a.method >> a.status >> when >> a.url >> body) ||
                (when != "start" && when != "poll"))
                return fail("http needs METHOD STATUS start|poll URL BODY OUTCOME");
            a.atStart = when == "start";
            if (body != "-") {
                std::optional<std::string> bytes;
                if (body.rfind("b64:", 0) == 0) bytes = fc::Base64Decode(body.substr(4));
                if (!bytes) return fail("http body must be - or b64:BASE64");
                a.body = std::move(*bytes);
            }
            // Takes the rest of the line, blanks included, so an error text may have several
            // words.
            std::getline(words >> std::ws, outcome);
            if (outcome.empty()) return fail("http needs an outcome");
            if (outcome != "ok") a.error = outcome;
            script.downloads.push_back(std::move(a));
            continue;
        } else {
            return fail("unknown event '" + verb + "'");
        }
        // Only input events get this far; the other verbs have stored their data and gone on to
        // the next line.
        if (words >> extra) return fail("unexpected '" + extra + "'");
        script.events.push_back(std::move(e));
    }
    // Stable, so events of one frame keep their order in the file: 10 tap, 5 back, 10 quit becomes
    // back, tap, quit.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

bool IsTicketWord(const std::string& id) {
    // Bytes from 128 up fail whether char is signed (negative) or unsigned (above 126). Without
    // blanks the id reads back through >> as one word.
    return !id.empty() && id.size() <= 200 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 127; });
}

std::string TicketLine(const RecordTicket& t) {
    if (t.frame < 0) return "ticket " + t.id;
    // Frame 120, id abc and seed 7 give "120 ticket abc 7". The parser demands a seed in this
    // form, so an absent one is written as 0.
    return std::to_string(t.frame) + " ticket " + t.id + " " + std::to_string(t.seed.value_or(0));
}

std::string DownloadLine(const fc::HttpClient::Answer& a) {
    std::string outcome = a.error.value_or("ok");
    // The outcome ends the line: a line break in an error text would end it early.
    std::replace(outcome.begin(), outcome.end(), '\n', ' ');
    std::replace(outcome.begin(), outcome.end(), '\r', ' ');
    // The parser refuses an http line without an outcome.
    if (outcome.empty()) outcome = "error";
    // The body "hey" becomes "b64:aGV5". Method and URL are written as they are and must hold no
    // blanks, or the fields would shift when read back.
    return std::to_string(a.frame) + " http " + a.method + " " + std::to_string(a.status) + " " +
           (a.atStart ? "start " : "poll ") + a.url + " " +
           (a.body ? "b64:" + fc::Base64Encode(*a.body) : std::string("-")) + " " + outcome;
}

}  // namespace frostclimb
