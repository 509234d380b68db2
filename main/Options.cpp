/*
 * Turns the command line into an Options value, or into one line on stderr that says why not. The
 * table in OptionHelps drives the work: ParseOptions looks each word up there, learns from the
 * row's argument text whether a value follows, and calls the row's apply function, which stores
 * the value and returns a problem text, empty when the value is taken. HelpText prints the same
 * rows. Several setters store before they judge, which leaves nothing behind because a refusal
 * returns no Options at all. DrawSeed takes no part in parsing.
 */
#include "main/Options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <set>

#include "main/InputScript.h"
#include "platform/net/HttpClient.h"
#include "platform/text/TextUtil.h"

namespace frostclimb {
namespace {

// Written by hand, apart from the table: a new or renamed option needs an edit here as well as its
// row in OptionHelps.
const char* USAGE_LINES =
    "usage: frostclimb [--headless] [--frames N | --until-gameover [K]] [--seed N] [--data-dir "
    "DIR]\n"
    "                  [--screen WxH] [--language TAG] [--server URL] [--signed-out] [--no-ads]\n"
    "                  [--input FILE] [--offline] [--autoplay [human]] [--trace FILE]\n"
    "                  [--screenshot FRAME:FILE.png] [--dump-ui FILE] [--status] [--realtime]\n"
    "                  [--display-step S | MIN-MAX]\n"
    "                  [--record FILE] [--board URL] [--ticket T] [--watch URL] [--help]\n";

using Value = const std::optional<std::string>&;

// The setters return fragments like this one; ParseOptions puts the option and the quoted value in
// front, as in "--screen 'big': needs WxH, ...".
std::string RangeText(std::int64_t min, std::int64_t max) {
    return "not a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

std::string NotEmpty(const std::string& value, const char* what) {
    return value.empty() ? std::string("needs ") + what + ", not an empty text" : "";
}

// "en", "ko-KR", "zh_Hant_HK", "ja_JP.UTF-8@x", "C": the forms a phone or a desktop reports.
bool LanguageTag(const std::string& tag) {
    if (tag == "C" || tag == "POSIX") return true;
    // For "ja_JP.UTF-8@x" the base is "ja_JP". With neither mark present, find_first_of gives npos
    // and substr keeps the whole tag.
    const std::string base = tag.substr(0, tag.find_first_of(".@"));
    for (unsigned char c : tag.substr(base.size()))
        if (!std::isalnum(c) && c != '.' && c != '@' && c != '-' && c != '_') return false;
    size_t start = 0, index = 0;
    // Takes the base apart at each - or _: "zh_Hant_HK" gives zh, Hant and HK. The min turns the
    // npos of the last part into the end of the base, which is what ends the loop.
    while (true) {
        const size_t end = std::min(base.find_first_of("-_", start), base.size());
        const std::string part = base.substr(start, end - start);
        // The empty part catches an empty tag, a doubled separator and a trailing one: for "en-"
        // the second round starts at 3, the end of the base, and finds nothing.
        if (part.empty() || part.size() > 8) return false;
        // The first part takes letters only, later ones digits too, so "es-419" passes and
        // "419-es" does not.
        for (unsigned char c : part)
            if (index == 0 ? !std::isalpha(c) : !std::isalnum(c)) return false;
        if (index == 0 && part.size() < 2) return false;
        if (end == base.size()) return true;
        start = end + 1;
        ++index;
    }
}

// The member pointer is a template argument, so each flag gets a plain function of its own that
// fits OptionHelp::Apply, which could not hold a capturing lambda.
template <bool Options::*Flag>
std::string SetFlag(Options& options, Value) {
    options.*Flag = true;
    return "";
}

// Dereferences the value unchecked, as most setters do. That holds because ParseOptions refuses a
// missing argument before calling apply, unless the row's argument text starts with "[".
template <std::string Options::*Field>
std::string SetFile(Options& options, Value value) {
    options.*Field = *value;
    return NotEmpty(*value, "a file");
}

// Kept as given: whatever the folder is called, it is a folder, never an address.
std::string SetDataDir(Options& o, Value v) {
    o.dataDir = *v;
    return NotEmpty(*v, "a folder");
}

// Zero is a valid limit; "no limit" is the -1 that Options starts with and that cannot be typed
// here.
std::string SetFrames(Options& o, Value v) {
    const auto n = fc::ParseWholeNumber(*v, 0, LONG_MAX);
    if (n) o.frames = *n;
    return n ? "" : RangeText(0, LONG_MAX);
}

std::string SetUntilGameOver(Options& o, Value v) {
    // A left-out K counts as 1. The INT_MAX bound is what lets the cast below keep the value.
    const auto k = v ? fc::ParseWholeNumber(*v, 1, INT_MAX) : 1L;
    if (k) o.untilGameOver = static_cast<int>(*k);
    return k ? "" : RangeText(1, INT_MAX);
}

// A number and nothing more, in [min, max].
std::optional<double> Decimal(const std::string& text, double min, double max) {
    // strtod skips leading white space by itself, so " 5" has to be turned away first.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // *end catches trailing text such as "8ms", and errno a number out of double's range. The
    // range test is written as a negation so that NaN, for which both comparisons are false, is
    // refused too.
    if (errno || *end || !(v >= min && v <= max)) return std::nullopt;
    return v;
}

// "S" in seconds, or "MIN-MAX" in milliseconds.
std::string SetDisplayStep(Options& o, Value v) {
    const size_t dash = v->find('-');
    // Any dash selects the range form, so "-5" splits into "" and "5" and "1e-2" into "1e" and
    // "2"; Decimal refuses the first half of both.
    if (dash == std::string::npos) {
        const auto s = Decimal(*v, 0.001, 1.0);
        if (s) o.displayStep = std::make_pair(*s, *s);
        return s ? "" : "needs seconds from 0.001 to 1, or MIN-MAX milliseconds";
    }
    const auto lo = Decimal(v->substr(0, dash), 1.0, 1000.0);
    const auto hi = Decimal(v->substr(dash + 1), 1.0, 1000.0);
    if (!lo || !hi || *lo > *hi)
        return "needs MIN-MAX milliseconds from 1 to 1000, MIN not above MAX, or S seconds";
    // Stored in seconds like the single form: "8-40" becomes 0.008 and 0.04.
    o.displayStep = std::make_pair(*lo / 1000.0, *hi / 1000.0);
    return "";
}

std::string SetSeed(Options& o, Value v) {
    // The parse result goes straight into the optional, so a failed parse leaves it unset and the
    // next line can test the field itself.
    o.seed = fc::ParseWholeNumber(*v, INT64_MIN, INT64_MAX);
    return o.seed ? "" : RangeText(INT64_MIN, INT64_MAX);
}

std::string SetScreen(Options& o, Value v) {
    const size_t x = v->find_first_of("xX");
    const auto w =
        x == std::string::npos ? std::nullopt : fc::ParseWholeNumber(v->substr(0, x), 1, 16384);
    // Height is read only once the width is valid, so the single test of h below covers a missing
    // x, a bad width and a bad height. "1136x640" gives 1136 and 640.
    const auto h = w ? fc::ParseWholeNumber(v->substr(x + 1), 1, 16384) : std::nullopt;
    if (!h) return std::string("needs WxH, each a whole number from 1 to 16384");
    o.screenWidth = static_cast<int>(*w);
    o.screenHeight = static_cast<int>(*h);
    // Tells an explicit 640x1136 from the same size left as the default.
    o.screenGiven = true;
    return "";
}

std::string SetLanguage(Options& o, Value v) {
    o.language = *v;
    return LanguageTag(*v) ? "" : "not a language tag (en, ko, zh-TW, pt_BR, ...)";
}

std::string SetServer(Options& o, Value v) {
    o.server = *v;
    return fc::BaseAddressProblem(*v);
}

std::string SetAutoplay(Options& o, Value v) {
    o.autoplay = true;
    // Any given word sets this, but a word other than "human" is refused on the next line, so the
    // flag survives only for "human".
    o.autoplayHuman = v.has_value();
    return !v || *v == "human" ? "" : std::string("takes only human");
}

std::string AddScreenshot(Options& o, Value v) {
    // Splits at the first colon, so the file name may hold further colons.
    const size_t colon = v->find(':');
    const auto frame = colon == std::string::npos
                           ? std::nullopt
                           : fc::ParseWholeNumber(v->substr(0, colon), 1, LONG_MAX);
    // The frame is tested first: without a colon it is empty, and colon + 1 is then never looked
    // at. The second test refuses "10:", which names no file.
    if (!frame || colon + 1 == v->size())
        return "needs FRAME:FILE, FRAME a whole number from 1 to " + std::to_string(LONG_MAX);
    o.screenshots.emplace_back(*frame, v->substr(colon + 1));
    return "";
}

std::string SetBoard(Options& o, Value v) {
    o.board = *v;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0)
        return "needs an http:// or https:// address";
    return fc::BaseAddressProblem(*v);
}

std::string SetWatch(Options& o, Value v) {
    o.watch = *v;
    // Only the prefix is checked; unlike the board's base address, this one names a single run, as
    // the example in its row shows.
    if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0)
        return "needs an http:// or https:// address";
    return "";
}

std::string SetTicket(Options& o, Value v) {
    o.ticket = *v;
    return IsTicketWord(*v) ? "" : "not a ticket (one word of printable characters)";
}

}  // namespace

// Built on the first call and kept until exit, so the pointers FindOption hands out stay valid.
// The order of the rows is the order of --help. The --help row has no apply function: it is there
// to be listed and to be recognised as an option name, and ParseOptions has to answer it before it
// reaches apply.
const std::vector<OptionHelp>& OptionHelps() {
    static const std::vector<OptionHelp> helps = {
        {"--headless", "", "", "no window, no audio device, drawn frames of 1/60 s", "windowed",
         SetFlag<&Options::headless>},
        {"--realtime", "", "", "with --headless: drawn frames paced at their real length",
         "as fast as possible", SetFlag<&Options::realtime>},
        {"--display-step", "S|MIN-MAX", "8-40",
         "with --headless: drawn frames of S seconds, or of MIN to MAX milliseconds drawn from the "
         "seed, each running the logic frames a window would (at most 4)",
         "1/60 s, one logic frame each", SetDisplayStep},
        {"--frames", "N", "600", "stop after N logic frames (1/60 s of game time each)", "no limit",
         SetFrames},
        {"--until-gameover", "[K]", "2", "stop 120 logic frames after the K-th game over",
         "off; K is 1", SetUntilGameOver},
        {"--seed", "N", "7", "the level's seed, as trace and --status report it", "drawn afresh",
         SetSeed},
        {"--data-dir", "DIR", "/tmp/frostclimb-help", "saved data, analytics and share picture",
         "the per-user folder", SetDataDir},
        {"--screen", "WxH", "1136x640", "the device screen: rendering resolution and window shape",
         "640x1136", SetScreen},
        {"--language", "TAG", "ko", "the system language (en, ko, ja, zh, ...)", "the desktop's",
         SetLanguage},
        {"--server", "URL", "http://127.0.0.1:8000/", "the content server", "the built-in demo",
         SetServer},
        {"--signed-out", "", "", "game services refuse sign-in", "signed in",
         SetFlag<&Options::signedOut>},
        {"--no-ads", "", "", "advertisements never load", "ads load after 0.5 s",
         SetFlag<&Options::noAds>},
        {"--input", "FILE", "",
         "scripted FRAME tap | press NAME | back | dialog INDEX | drag X1 Y1 X2 Y2 N | key "
         "enter|p lines, or a --record file",
         "none", SetFile<&Options::inputFile>},
        {"--offline", "", "",
         "downloads are answered only from the --input file; any other fails at once",
         "downloads go out", SetFlag<&Options::offline>},
        {"--record", "FILE", "/tmp/frostclimb-help.rec",
         "write the run's input, seed, screen, late drawn frames and downloads as an --input file",
         "none", SetFile<&Options::recordFile>},
        {"--autoplay", "[human]", "human", "the bot plays; human: with a person's errors, seeded",
         "off; perfect", SetAutoplay},
        {"--trace", "FILE", "/tmp/frostclimb-help.jsonl", "one JSON event a line", "none",
         SetFile<&Options::traceFile>},
        {"--screenshot", "FRAME:FILE.png", "10:/tmp/frostclimb-help.png",
         "save the game as drawn after that logic frame (repeatable)", "none", AddScreenshot, true},
        {"--dump-ui", "FILE", "/tmp/frostclimb-help-ui.json",
         "at exit, the interface trees with rects as JSON", "none", SetFile<&Options::dumpUiFile>},
        {"--status", "", "", "at exit, one JSON status line on stdout", "off",
         SetFlag<&Options::status>},
        {"--board", "URL", "http://127.0.0.1:8080/",
         "report scores to and rank on this leaderboard server", "the local board only", SetBoard},
        {"--ticket", "T", "t-1", "with --seed: the first play is ranked play T, kept in --record",
         "none", SetTicket},
        {"--watch", "URL", "http://127.0.0.1:8080/v1/runs/1",
         "play a board entry's run as it went, offline, on a scratch data folder", "none",
         SetWatch},
        {"--help", "", "", "this list", "", nullptr},
    };
    return helps;
}

std::string HelpText() {
    std::string out = USAGE_LINES;
    out += "\noptions (default in brackets):\n";
    for (const OptionHelp& h : OptionHelps()) {
        std::string left = "  " + h.name + (h.argument.empty() ? "" : " " + h.argument);
        // Pads the left column to 32 characters, yet keeps at least two spaces after a longer one:
        // "  --seed N" is 10 long and gets 22 spaces.
        left.resize(std::max<size_t>(left.size() + 2, 32), ' ');
        out += left + h.text + (h.byDefault.empty() ? "" : " [" + h.byDefault + "]") + "\n";
    }
    return out;
}

namespace {

// Matches the whole word, so "--seed=7" finds nothing and is refused as unknown.
const OptionHelp* FindOption(const std::string& name) {
    for (const OptionHelp& h : OptionHelps())
        if (h.name == name) return &h;
    return nullptr;
}

// -h has no row in the table and needs its own test; without it, "--frames -h" would take -h as
// the value.
bool IsOptionName(const std::string& text) { return text == "-h" || FindOption(text); }

// A value as the problem line shows it: quoted, so that spaces and empty texts show.
std::string Quoted(const std::string& value) { return "'" + value + "'"; }

// The empty result has neither options nor helpWanted, which main turns into exit status 2.
ParsedOptions Refused(const std::string& msg) {
    std::fprintf(stderr, "frostclimb: %s\n", msg.c_str());
    return {};
}

}  // namespace

ParsedOptions ParseOptions(int argc, char** argv) {
    Options o;
    std::set<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Comes before the lookup because the --help row's apply is null. Words to its left have
        // been handled by now, so a bad option before --help still wins.
        if (a == "--help" || a == "-h") return {std::nullopt, true};
        const OptionHelp* option = FindOption(a);
        if (!option) {
            if (a.rfind("-", 0) == 0)
                return Refused("unknown option " + a + " (--help lists them)");
            return Refused("unexpected argument " + Quoted(a) + " (--help lists the options)");
        }
        // The insert records the option and reports a repeat in one step; only a row marked
        // repeatable may go on.
        if (!seen.insert(a).second && !option->repeatable) return Refused(a + " is given twice");
        std::optional<std::string> value;
        const bool optional = option->argument.rfind("[", 0) == 0;
        if (!option->argument.empty()) {
            // An optional argument is the next word unless that is an option itself.
            const bool next = i + 1 < argc && !IsOptionName(argv[i + 1]);
            if (next) {
                // Steps past the value so that the loop does not read it as an option. Since only
                // real option names are held back, "--seed -5" takes -5 as its value.
                value = argv[++i];
            } else if (!optional) {
                // Names the option that stands where the value should be, or nothing when the line
                // ends there: "--frames --status" gives "--frames needs N before --status".
                return Refused(a + " needs " + option->argument +
                               (i + 1 < argc ? " before " + std::string(argv[i + 1]) : ""));
            }
        }
        const std::string problem = option->apply(o, value);
        if (!problem.empty())
            return Refused(a + (value ? " " + Quoted(*value) : "") + ": " + problem);
    }
    // Checked after the loop so that --frames and --screenshot may come in either order. A picture
    // of the last frame is allowed: --frames 10 accepts 10:FILE and refuses 11:FILE.
    for (const auto& [frame, path] : o.screenshots)
        if (o.frames >= 0 && frame > o.frames)
            return Refused("--screenshot " + Quoted(std::to_string(frame) + ":" + path) +
                           ": the run stops after --frames " + std::to_string(o.frames));
    return {std::move(o), false};
}

std::int64_t DrawSeed() {
    constexpr uint64_t LIMIT = (uint64_t{1} << 53) - 1;
    uint64_t bits = 0;
    try {
        std::random_device device;
        // Two draws of 32 bits fill the 64: the first is shifted up and the second fills the lower
        // half. Both the device's construction and its draws may throw, so both sit inside the
        // try.
        bits = (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // No entropy source: the clock still differs between launches.
        bits = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) *
               0x9E3779B97F4A7C15ULL;
    }
    // The remainder runs from 0 to LIMIT - 1, so adding 1 gives 1 to LIMIT: bits of 0 give 1, and
    // zero never comes out.
    return static_cast<std::int64_t>(bits % LIMIT + 1);
}

}  // namespace frostclimb
