#include "main/App.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <exception>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "app/GameManager.h"
#include "content/GameScenes.h"
#include "gameplay/Config.h"
#include "gameplay/PlayScene.h"
#include "main/FrameTimes.h"
#include "main/InputScript.h"
#include "main/RankedPlay.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/host/HostOverlays.h"
#include "platform/host/PhoneHost.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Display.h"
#include "platform/render/OverlayLayout.h"
#include "platform/render/PictureJobs.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/BoardLeaderboard.h"
#include "platform/sdk/GameServices.h"
#include "platform/sdk/LocalLeaderboard.h"
#include "platform/sdk/SdkPump.h"
#include "platform/storage/Files.h"
#include "platform/text/TextUtil.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiDump.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiHitTest.h"
#include "screens/ImageCache.h"
#include "tools/bot/AutoplayBot.h"

namespace frostclimb {
namespace {

const char* USAGE_LINES =
    "usage: frostclimb [--headless] [--frames N | --until-gameover [K]] [--seed N] [--data-dir "
    "DIR]\n"
    "                  [--screen WxH] [--language TAG] [--server URL] [--signed-out] [--no-ads]\n"
    "                  [--input FILE] [--autoplay [human]] [--trace FILE]\n"
    "                  [--screenshot FRAME:FILE.png] [--dump-ui FILE] [--status] [--realtime]\n"
    "                  [--record FILE] [--board URL] [--ticket T] [--help]\n";

}  // namespace

namespace {

std::string RangeText(long min, long max) {
    return "not a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

std::string NotEmpty(const std::string& value, const char* what) {
    return value.empty() ? std::string("needs ") + what + ", not an empty text" : "";
}

// "en", "ko-KR", "zh_Hant_HK", "ja_JP.UTF-8@x", "C": the forms a phone or a desktop reports.
bool LanguageTag(const std::string& tag) {
    if (tag == "C" || tag == "POSIX") return true;
    const std::string base = tag.substr(0, tag.find_first_of(".@"));
    for (unsigned char c : tag.substr(base.size()))
        if (!std::isalnum(c) && c != '.' && c != '@' && c != '-' && c != '_') return false;
    size_t start = 0, index = 0;
    while (true) {
        const size_t end = std::min(base.find_first_of("-_", start), base.size());
        const std::string part = base.substr(start, end - start);
        if (part.empty() || part.size() > 8) return false;
        for (unsigned char c : part)
            if (index == 0 ? !std::isalpha(c) : !std::isalnum(c)) return false;
        if (index == 0 && part.size() < 2) return false;
        if (end == base.size()) return true;
        start = end + 1;
        ++index;
    }
}

template <bool Options::*Flag>
std::string SetFlag(Options& options, const std::optional<std::string>&) {
    options.*Flag = true;
    return "";
}

std::string SetPath(std::string& field, const std::optional<std::string>& value, const char* what) {
    field = *value;
    return NotEmpty(*value, what);
}

}  // namespace

const std::vector<OptionHelp>& OptionHelps() {
    using V = const std::optional<std::string>&;
    static const std::vector<OptionHelp> helps = {
        {"--headless", "", "", "no window, no audio device, fixed 1/60 s frames", "windowed",
         SetFlag<&Options::headless>},
        {"--realtime", "", "", "with --headless: 60 frames a second", "as fast as possible",
         SetFlag<&Options::realtime>},
        {"--frames", "N", "600", "stop after N frames", "no limit",
         [](Options& o, V v) -> std::string {
             const auto n = fc::ParseWholeNumber(*v, 0, LONG_MAX);
             if (n) o.frames = *n;
             return n ? "" : RangeText(0, LONG_MAX);
         }},
        {"--until-gameover", "[K]", "2", "stop 120 frames after the K-th game over", "off; K is 1",
         [](Options& o, V v) -> std::string {
             const auto k = v ? fc::ParseWholeNumber(*v, 1, INT_MAX) : 1L;
             if (k) o.untilGameOver = static_cast<int>(*k);
             return k ? "" : RangeText(1, INT_MAX);
         }},
        {"--seed", "N", "7", "the level's seed, as trace and --status report it", "drawn afresh",
         [](Options& o, V v) -> std::string {
             o.seed = fc::ParseWholeNumber(*v, LONG_MIN, LONG_MAX);
             return o.seed ? "" : RangeText(LONG_MIN, LONG_MAX);
         }},
        // Kept as given: whatever the folder is called, it is a folder, never an address.
        {"--data-dir", "DIR", "/tmp/frostclimb-help", "saved data, analytics and share picture",
         "the per-user folder",
         [](Options& o, V v) -> std::string { return SetPath(o.dataDir, v, "a folder"); }},
        {"--screen", "WxH", "1136x640", "the device screen: rendering resolution and window shape",
         "640x1136",
         [](Options& o, V v) -> std::string {
             const size_t x = v->find_first_of("xX");
             const auto w =
                 x == std::string::npos ? std::nullopt : fc::ParseWholeNumber(v->substr(0, x), 1, 16384);
             const auto h = w ? fc::ParseWholeNumber(v->substr(x + 1), 1, 16384) : std::nullopt;
             if (!h) return std::string("needs WxH, each a whole number from 1 to 16384");
             o.screenWidth = static_cast<int>(*w);
             o.screenHeight = static_cast<int>(*h);
             o.screenGiven = true;
             return "";
         }},
        {"--language", "TAG", "ko", "the system language (en, ko, ja, zh, ...)", "the desktop's",
         [](Options& o, V v) -> std::string {
             o.language = *v;
             return LanguageTag(*v) ? "" : "not a language tag (en, ko, zh-TW, pt_BR, ...)";
         }},
        {"--server", "URL", "http://127.0.0.1:8000/", "the content server", "the built-in demo",
         [](Options& o, V v) -> std::string {
             o.server = *v;
             return fc::BaseAddressProblem(*v);
         }},
        {"--signed-out", "", "", "game services refuse sign-in", "signed in",
         SetFlag<&Options::signedOut>},
        {"--no-ads", "", "", "advertisements never load", "ads load after 0.5 s",
         SetFlag<&Options::noAds>},
        {"--input", "FILE", "",
         "scripted FRAME tap | press NAME | back | dialog INDEX | drag X1 Y1 X2 Y2 N | key "
         "enter|p lines, or a --record file",
         "none", [](Options& o, V v) -> std::string { return SetPath(o.inputFile, v, "a file"); }},
        {"--record", "FILE", "/tmp/frostclimb-help.rec",
         "write the run's input, seed, screen, time steps and downloads as an --input file", "none",
         [](Options& o, V v) -> std::string { return SetPath(o.recordFile, v, "a file"); }},
        {"--autoplay", "[human]", "human", "the bot plays; human: with a person's errors, seeded",
         "off; perfect",
         [](Options& o, V v) -> std::string {
             o.autoplay = true;
             o.autoplayHuman = v.has_value();
             return !v || *v == "human" ? "" : std::string("takes only human");
         }},
        {"--trace", "FILE", "/tmp/frostclimb-help.jsonl", "one JSON event a line", "none",
         [](Options& o, V v) -> std::string { return SetPath(o.traceFile, v, "a file"); }},
        {"--screenshot", "FRAME:FILE.png", "10:/tmp/frostclimb-help.png",
         "save that frame as drawn (repeatable)", "none",
         [](Options& o, V v) -> std::string {
             const size_t colon = v->find(':');
             const auto frame = colon == std::string::npos
                                    ? std::nullopt
                                    : fc::ParseWholeNumber(v->substr(0, colon), 1, LONG_MAX);
             if (!frame || colon + 1 == v->size())
                 return "needs FRAME:FILE, FRAME a whole number from 1 to " +
                        std::to_string(LONG_MAX);
             o.screenshots.emplace_back(*frame, v->substr(colon + 1));
             return "";
         },
         true},
        {"--dump-ui", "FILE", "/tmp/frostclimb-help-ui.json",
         "at exit, the interface trees with rects as JSON", "none",
         [](Options& o, V v) -> std::string { return SetPath(o.dumpUiFile, v, "a file"); }},
        {"--status", "", "", "at exit, one JSON status line on stdout", "off",
         SetFlag<&Options::status>},
        {"--board", "URL", "http://127.0.0.1:8080/",
         "report scores to and rank on this leaderboard server", "the local board only",
         [](Options& o, V v) -> std::string {
             o.board = *v;
             if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0)
                 return "needs an http:// or https:// address";
             return fc::BaseAddressProblem(*v);
         }},
        {"--ticket", "T", "t-1", "with --seed: the first play is ranked play T, kept in --record",
         "none",
         [](Options& o, V v) -> std::string {
             o.ticket = *v;
             return IsTicketWord(*v) ? "" : "not a ticket (one word of printable characters)";
         }},
        {"--help", "", "", "this list", "", nullptr},
    };
    return helps;
}

std::string HelpText() {
    std::string out = USAGE_LINES;
    out += "\noptions (default in brackets):\n";
    for (const OptionHelp& h : OptionHelps()) {
        std::string left = "  " + h.name + (h.argument.empty() ? "" : " " + h.argument);
        left.resize(std::max<size_t>(left.size() + 2, 32), ' ');
        out += left + h.text + (h.byDefault.empty() ? "" : " [" + h.byDefault + "]") + "\n";
    }
    return out;
}

namespace {

const OptionHelp* FindOption(const std::string& name) {
    for (const OptionHelp& h : OptionHelps())
        if (h.name == name) return &h;
    return nullptr;
}

bool IsOptionName(const std::string& text) { return text == "-h" || FindOption(text); }

// A value as the problem line shows it: quoted, so that spaces and empty texts show.
std::string Quoted(const std::string& value) { return "'" + value + "'"; }

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options o;
    auto fail = [](const std::string& msg) -> std::optional<Options> {
        std::fprintf(stderr, "frostclimb: %s\n", msg.c_str());
        return std::nullopt;
    };
    std::set<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(HelpText().c_str(), stdout);
            std::exit(0);
        }
        const OptionHelp* option = FindOption(a);
        if (!option) {
            if (a.rfind("-", 0) == 0) return fail("unknown option " + a + " (--help lists them)");
            return fail("unexpected argument " + Quoted(a) + " (--help lists the options)");
        }
        if (!seen.insert(a).second && !option->repeatable) return fail(a + " is given twice");
        std::optional<std::string> value;
        const bool optional = option->argument.rfind("[", 0) == 0;
        if (!option->argument.empty()) {
            // An optional argument is the next word unless that is an option itself.
            const bool next = i + 1 < argc && !IsOptionName(argv[i + 1]);
            if (next) {
                value = argv[++i];
            } else if (!optional) {
                return fail(a + " needs " + option->argument +
                            (i + 1 < argc ? " before " + std::string(argv[i + 1]) : ""));
            }
        }
        const std::string problem = option->apply(o, value);
        if (!problem.empty()) return fail(a + (value ? " " + Quoted(*value) : "") + ": " + problem);
    }
    for (const auto& [frame, path] : o.screenshots)
        if (o.frames >= 0 && frame > o.frames)
            return fail("--screenshot " + Quoted(std::to_string(frame) + ":" + path) +
                        ": the run stops after --frames " + std::to_string(o.frames));
    return o;
}

namespace {

// Where the harness's plain "tap" lands: off every control, as a Space tap does.
constexpr fc::Vec2 PLAIN_TAP = fc::Input::SPACE_TAP_POSITION;
// --until-gameover stops this many frames after the last game over it waits for, so that the
// score submission and the result screen of that play are in the trace.
constexpr long AFTER_GAMEOVER_FRAMES = 120;

// SIGTERM ends a run as closing the window does.
volatile std::sig_atomic_t s_terminate = 0;
extern "C" void OnTerminate(int) { s_terminate = 1; }

// Bodies up to this size are kept in a record (Base64); larger ones load from their address.
constexpr size_t RECORD_BODY_LIMIT = 1u << 20;

std::string FloatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// --record: writes the run's input as the host loop saw it, as an --input file. Lines are
// written in frame order; a touch's line waits until it is lifted (a drag needs its length),
// and the lines after it wait with it.
class Recorder final {
public:
    ~Recorder() {
        if (m_file) std::fclose(m_file);
    }
    bool Open(const std::string& path) {
        m_file = std::fopen(path.c_str(), "w");
        return m_file != nullptr;
    }
    bool IsOpen() const { return m_file != nullptr || m_keep; }
    /// Keeps the lines written from now on in memory too (a ranked play's record).
    void KeepInMemory() { m_keep = true; }
    const std::string& Memory() const { return m_memory; }
    void AddLine(std::string text) { Add(std::move(text)); }
    /// Ends the file; false when any line or the close could not be written, with the reason.
    bool Close(std::string& error) {
        if (m_file && std::fclose(m_file) != 0 && m_error.empty()) m_error = std::strerror(errno);
        m_file = nullptr;
        error = m_error;
        return m_error.empty();
    }

    void Header(long seed, int width, int height) {
        Add("version " + std::to_string(RECORD_VERSION));
        Add("seed " + std::to_string(seed));
        Add("screen " + std::to_string(width) + "x" + std::to_string(height));
    }
    void Step(long frame, float dt) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%ld dt %a", frame, static_cast<double>(dt));
        Add(buf);
    }
    /// A host overlay answered (by a scripted `dialog`, or by a touch the display gave it).
    void Dialog(long frame, int index) {
        m_dialogs.push_back(std::to_string(frame) + " dialog " + std::to_string(index));
    }
    void Quit(long frame) { Add(std::to_string(frame) + " quit"); }
    void Download(const fc::HttpRequest& request, bool atStart, long frame) {
        fc::HttpClient::Answer a;
        a.frame = frame;
        a.atStart = atStart;
        a.method = request.Method();
        a.url = request.Url();
        a.status = request.Status();
        a.error = request.Error();
        if (request.Text().size() <= RECORD_BODY_LIMIT) a.body = request.Text();
        Add(DownloadLine(a));
    }

    /// The frame's input, once it is all read and injected and before the interface sees it.
    /// `overlays` is the overlay stack before the display read its events.
    void Observe(long frame, const fc::Input& input, const std::vector<fc::HostOverlay>& overlays) {
        const std::vector<fc::Input::HeldTouch> touches = input.AllTouches();
        // A touch the display already gave to an overlay: its answer, not the touch, replays.
        for (const fc::Input::HeldTouch& t : touches) {
            if (t.touch.phase != fc::TouchPhase::Began || !t.taken || overlays.empty()) continue;
            const int index = fc::OverlayLayout::For(fc::Canvas::TargetWidth(),
                                                     fc::Canvas::TargetHeight(), overlays.back())
                                  .ButtonAt(t.touch.position);
            if (index >= 0)
                m_dialogs.insert(m_dialogs.begin(),
                                 std::to_string(frame) + " dialog " + std::to_string(index));
            break;
        }
        for (std::string& line : m_dialogs) Add(std::move(line));
        m_dialogs.clear();
        if (input.BackKeyDown()) Add(std::to_string(frame) + " back");
        for (fc::Key key : input.KeysDown()) {
            if (key == fc::Key::Enter) Add(std::to_string(frame) + " key enter");
            if (key == fc::Key::P) Add(std::to_string(frame) + " key p");
        }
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
                Held h{frame, t.touch.position, t.touch.position, SIZE_MAX};
                if (!t.taken) {
                    h.line = m_base + m_lines.size();
                    m_lines.push_back({});
                }
                held = m_held.emplace(id, h).first;
            }
            if (held == m_held.end()) continue;
            held->second.last = t.touch.position;
            if (t.lifted)
                End(held->second, frame, t.touch.position);
            else
                still.emplace(id, held->second);
            m_held.erase(held);
        }
        // Touches gone without being seen lifted (the input was reset).
        for (auto& [id, h] : m_held) End(h, frame, h.last);
        m_held = std::move(still);
        Flush();
    }

    /// At exit: touches still held end at the last frame.
    void Finish(long frame) {
        for (auto& [id, h] : m_held) End(h, frame, h.last);
        m_held.clear();
        for (std::string& line : m_dialogs) Add(std::move(line));
        m_dialogs.clear();
        Flush();
    }

private:
    struct Held {
        long start;
        fc::Vec2 from, last;
        size_t line;  // SIZE_MAX: an overlay took it, not recorded
    };
    struct Line {
        std::string text;
        bool done = false;
    };

    void Add(std::string text) {
        if (!IsOpen()) return;
        m_lines.push_back({std::move(text), true});
        Flush();
    }
    void End(const Held& h, long frame, fc::Vec2 to) {
        if (h.line == SIZE_MAX) return;
        const long frames = frame - h.start;
        Line& line = m_lines[h.line - m_base];
        const fc::Vec2 space = fc::Input::SPACE_TAP_POSITION;
        if (frames == 0 && h.from.x == space.x && h.from.y == space.y && to.x == space.x &&
            to.y == space.y)
            line.text = std::to_string(h.start) + " tap";
        else
            line.text = std::to_string(h.start) + " drag " + FloatText(h.from.x) + " " +
                        FloatText(h.from.y) + " " + FloatText(to.x) + " " + FloatText(to.y) + " " +
                        std::to_string(frames);
        line.done = true;
    }
    void Flush() {
        bool wrote = false;
        while (!m_lines.empty() && m_lines.front().done) {
            const std::string text = m_lines.front().text + "\n";
            // After a failed line nothing more is written: a record must not skip lines.
            if (m_file && m_error.empty() &&
                std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
                m_error = std::strerror(errno);
            if (m_keep) m_memory += text;
            m_lines.erase(m_lines.begin());
            ++m_base;
            wrote = true;
        }
        if (wrote && m_file && m_error.empty() && std::fflush(m_file) != 0)
            m_error = std::strerror(errno);
    }

    std::FILE* m_file = nullptr;
    std::string m_error;        // the first write error; empty while all went well
    bool m_keep = false;
    std::string m_memory;
    std::vector<Line> m_lines;  // not yet written; the first is line number m_base
    size_t m_base = 0;
    std::map<int64_t, Held> m_held;
    std::vector<std::string> m_dialogs;
};

void ApplyScriptEvent(fc::Engine& engine, const ScriptEvent& e, Recorder& recorder, long frame) {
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
            fc::Trace::Emit("press", {{"control", e.name}, {"found", at.has_value()}});
            if (at) fc::Input::Get().InjectTap(*at);
            break;
        }
        case ScriptEvent::Kind::Dialog:
            if (fc::HostOverlays::Press(e.index)) recorder.Dialog(frame, e.index);
            break;
        case ScriptEvent::Kind::Key:
            fc::Input::Get().InjectKey(e.name == "enter" ? fc::Key::Enter : fc::Key::P);
            break;
        case ScriptEvent::Kind::Quit:
            break;  // the host loop ends the run
        case ScriptEvent::Kind::Drag:
            break;  // held over several frames: ScriptedDrags
    }
}

// A scripted touch moved in a straight line, one step a frame, then lifted.
class ScriptedDrags final {
public:
    void Start(const ScriptEvent& e) {
        Drag d{m_nextFinger--, {e.x1, e.y1}, {e.x2, e.y2}, e.index, 0};
        fc::Input::Get().PressTouch(d.finger, d.from);
        // Held no frame: lifted at once, still seen as a touch that began this frame.
        if (d.frames == 0)
            fc::Input::Get().ReleaseTouch(d.finger, d.to);
        else
            m_drags.push_back(d);
    }
    /// Moves every held touch one frame on; call once a frame before the new events.
    void Advance() {
        for (auto it = m_drags.begin(); it != m_drags.end();) {
            Drag& d = *it;
            ++d.step;
            const float t = static_cast<float>(d.step) / static_cast<float>(d.frames);
            const fc::Vec2 at = d.from + (d.to - d.from) * t;
            fc::Input::Get().MoveTouch(d.finger, at);
            if (d.step >= d.frames) {
                fc::Input::Get().ReleaseTouch(d.finger, d.to);
                it = m_drags.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    struct Drag {
        int64_t finger;
        fc::Vec2 from, to;
        int frames;
        int step;
    };
    std::vector<Drag> m_drags;
    int64_t m_nextFinger = -3000;  // clear of the mouse, Space and injected taps
};

nlohmann::json StatusLine(fc::Engine& engine, long frames, long seed,
                          const std::string& exitReason) {
    // Looked up, not made: the status must not create managers at exit.
    GameManager* manager = engine.FindObjectOfType<GameManager>();
    PlayScene* play = engine.FindObjectOfType<PlayScene>();
    int best = 0;
    if (manager)
        best = fc::ParseInt32(manager->GetData(CustomEnum::GameDataKey::BEST_SCORE)).value_or(0);
    return {
        {"frames", frames},
        {"gameState",
         CustomEnum::ToString(manager ? manager->GameState() : CustomEnum::GameState::NONE)},
        {"playState", CustomEnum::ToString(play ? play->PlayState() : CustomEnum::PlayState::NONE)},
        {"score", play ? play->GetScore().GetValue() : 0},
        {"best", best},
        {"gameOvers", PlayScene::GameOverCount()},
        {"seed", seed},
        {"exit", exitReason}};
}

// The system's reason for a failure, as " (reason)", or "" when it gave none.
std::string Reason(int error) {
    return error ? std::string(" (") + std::strerror(error) + ")" : std::string();
}

// An output that the run could not write: one line, and the run ends with status 1.
int Failed(const std::string& option, const std::string& value, const std::string& problem) {
    std::fprintf(stderr, "frostclimb: %s '%s': %s\n", option.c_str(), value.c_str(),
                 problem.c_str());
    return 1;
}

// Why an --input file does not read.
std::string InputProblem(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "no such file";
    if (std::filesystem::is_directory(path, ec)) return "a folder, not a file";
    return "cannot be read";
}

// What keeps an output file from being written at `path`, or "": checked before the run, so
// that a mistyped folder shows at once and not after the play.
std::string OutputProblem(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "a folder, not a file";
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
        return "no folder " + parent.string();
    return "";
}

}  // namespace

long DrawSeed() {
    constexpr uint64_t LIMIT = (uint64_t{1} << 53) - 1;
    uint64_t bits = 0;
    try {
        std::random_device device;
        bits = (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // No entropy source: the clock still differs between launches.
        bits = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) *
               0x9E3779B97F4A7C15ULL;
    }
    return static_cast<long>(bits % LIMIT + 1);
}

int RunApp(const Options& options) {
    // Every argument is checked before anything is opened or written: a bad one costs no run.
    auto refuse = [](const std::string& option, const std::string& value,
                     const std::string& problem) {
        std::fprintf(stderr, "frostclimb: %s '%s': %s\n", option.c_str(), value.c_str(),
                     problem.c_str());
        return 2;
    };
    InputScript script;
    if (!options.inputFile.empty()) {
        std::optional<std::string> text = fc::ReadFile(options.inputFile);
        std::string error;
        auto parsed = text ? ParseInputScript(*text, error) : std::nullopt;
        if (!parsed)
            return refuse("--input", options.inputFile,
                          text ? error : InputProblem(options.inputFile));
        script = std::move(*parsed);
    }
    // A record replays only on the seed and screen it was made with.
    if (script.seed && options.seed && *script.seed != *options.seed)
        return refuse("--input", options.inputFile,
                      "recorded with seed " + std::to_string(*script.seed) + ", not --seed " +
                          std::to_string(*options.seed));
    int screenWidth = options.screenWidth, screenHeight = options.screenHeight;
    if (script.screen) {
        if (options.screenGiven && *script.screen != std::make_pair(screenWidth, screenHeight))
            return refuse("--input", options.inputFile,
                          "recorded with screen " + std::to_string(script.screen->first) + "x" +
                              std::to_string(script.screen->second) + ", not --screen " +
                              std::to_string(screenWidth) + "x" + std::to_string(screenHeight));
        std::tie(screenWidth, screenHeight) = *script.screen;
    }
    if (!options.dataDir.empty()) {
        std::error_code ec;
        if (std::filesystem::exists(options.dataDir, ec) &&
            !std::filesystem::is_directory(options.dataDir, ec))
            return refuse("--data-dir", options.dataDir, "not a folder");
        if (!fc::CreateDirectory(options.dataDir))
            return refuse("--data-dir", options.dataDir,
                          std::string("cannot be made (") + std::strerror(errno) + ")");
    }
    for (const auto& [option, path] : {std::pair{"--trace", options.traceFile},
                                       {"--record", options.recordFile},
                                       {"--dump-ui", options.dumpUiFile}})
        if (!path.empty())
            if (const std::string problem = OutputProblem(path); !problem.empty())
                return refuse(option, path, problem);
    for (const auto& [frame, path] : options.screenshots)
        if (const std::string problem = OutputProblem(path); !problem.empty())
            return refuse("--screenshot", std::to_string(frame) + ":" + path, problem);
    // A ranked play's ticket: given, or kept by the record that replays.
    std::optional<RecordTicket> ticket = script.ticket;
    if (!options.ticket.empty()) {
        if (ticket && ticket->id != options.ticket)
            return refuse("--ticket", options.ticket,
                          "the record was made with ticket " + ticket->id);
        if (!options.seed && !script.seed)
            return refuse("--ticket", options.ticket, "needs --seed, the ticket's seed");
        if (!ticket) ticket = RecordTicket{-1, options.ticket, std::nullopt};
    }

    const long seed = options.seed ? *options.seed : script.seed ? *script.seed : DrawSeed();
    fc::Random::Seed(static_cast<uint64_t>(seed));
    if (!options.traceFile.empty() && !fc::Trace::Open(options.traceFile))
        return refuse("--trace", options.traceFile,
                      std::string("cannot be written (") + std::strerror(errno) + ")");
    // First, so that any trace says how to repeat its run.
    fc::Trace::Emit("seed", {{"value", seed}});
    Recorder recorder;
    if (!options.recordFile.empty()) {
        if (!recorder.Open(options.recordFile))
            return refuse("--record", options.recordFile,
                          std::string("cannot be written (") + std::strerror(errno) + ")");
        recorder.Header(seed, screenWidth, screenHeight);
        if (ticket && ticket->frame < 0) recorder.AddLine(TicketLine(*ticket));
    }
    if (!options.dataDir.empty()) fc::SetDataDir(options.dataDir);
    fc::Screen::SetDeviceSize(screenWidth, screenHeight);
    if (!options.language.empty()) fc::PhoneHost::SetLanguage(options.language);
    fc::PhoneHost::SetLaunchesDesktop(!options.headless);
    if (!options.server.empty()) {
        Config::SERVER_ADDRESS = options.server;
        if (Config::SERVER_ADDRESS.back() != '/') Config::SERVER_ADDRESS += '/';
    }
    // Downloads read local files only from the content folder and the image caches.
    fc::HttpClient::Shared().SetFileRoots(ImageCache::FileRoots());
    fc::PictureJobs::SetInline(options.headless);
    fc::GameServices::SetSignInAllowed(!options.signedOut);
    // Reporting to a shared board is the player's choice; a signed-out player reports nothing.
    std::shared_ptr<fc::BoardLeaderboard> board;
    if (!options.board.empty() && !options.signedOut) {
        fc::CreateDirectory(fc::DataDir());
        const std::string store = fc::DataDir() + "/prefs.sqlite3";
        board = std::make_shared<fc::BoardLeaderboard>(
            options.board, store, Config::LEADERBOARD_STRING, fc::GameServices::LOCAL_PLAYER_ID,
            std::make_shared<fc::LocalLeaderboard>(store, fc::GameServices::LOCAL_PLAYER_ID,
                                                   fc::GameServices::LOCAL_PLAYER_NAME));
        fc::GameServices::SetLeaderboard(board);
        fc::BoardLeaderboard::SetActive(board);
        recorder.KeepInMemory();
        board->Start();
    }
    RankedPlay ranked(ticket, seed, board, options.inputFile.empty());
    ranked.SetHeader(screenWidth, screenHeight);
    ranked.SetRecordLines([&recorder] { return recorder.Memory(); });
    fc::Ads::SetNoAds(options.noAds);
    fc::HttpClient::Shared().SetTraceHook(
        [](const std::string& method, const std::string& url, const std::string& result) {
            fc::Trace::Emit("http", {{"method", method}, {"url", url}, {"result", result}});
        });
    fc::HttpClient::Shared().SetReplay(script.downloads);
    if (recorder.IsOpen())
        fc::HttpClient::Shared().SetFinishHook(
            [&recorder](const fc::HttpRequest& request, bool atStart) {
                recorder.Download(request, atStart, fc::HttpClient::Shared().Frame());
            });
    s_terminate = 0;
    std::signal(SIGTERM, OnTerminate);
    fc::Audio::Init(options.headless);

    int exitCode = 0;
    {
        fc::Engine engine;
        engine.SetSceneActivatedListener([&ranked, &recorder](const std::string& name) {
            fc::Trace::Emit("scene", {{"name", name}});
            // Each play begins with the play scene, before any of its lines is made.
            if (name == "PlayScene")
                if (auto t = ranked.OnPlayScene(fc::HttpClient::Shared().Frame()))
                    recorder.AddLine(TicketLine(*t));
        });
        RegisterGameScenes(engine);
        std::unique_ptr<fc::Display> display = fc::Display::Create(
            options.headless, fc::Screen::RenderWidth(), fc::Screen::RenderHeight(), "Frostclimb");
        if (!display) {
            std::fprintf(stderr, "frostclimb: no display%s\n",
                         options.headless ? "" : " (try --headless)");
            return 1;
        }
        display->SetTimerPacing(!options.headless || options.realtime);
        int resolutionRequests = fc::Screen::ResolutionRequests();
        engine.LoadSceneNow("Start");

        std::unique_ptr<AutoplayBot> bot =
            !options.autoplay ? nullptr
            : options.autoplayHuman
                ? std::make_unique<AutoplayBot>(AutoplayBot::Human(static_cast<uint64_t>(seed)))
                : std::make_unique<AutoplayBot>();
        size_t nextScript = 0;
        ScriptedDrags drags;
        std::string exitReason = "quit";
        long frame = 0;
        long stopAt = -1;
        auto last = std::chrono::steady_clock::now();
        std::vector<float> frameMs;  // a windowed run's frame lengths, for the status line
        while (true) {
            if (options.frames >= 0 && frame >= options.frames) {
                exitReason = "frames";
                break;
            }
            if (stopAt >= 0 && frame >= stopAt) {
                exitReason = "gameover";
                break;
            }
            const long next = frame + 1;  // the frame that BeginFrame begins
            float dt = fc::Time::FIXED_FRAME;
            if (!options.headless) {
                const auto now = std::chrono::steady_clock::now();
                dt = std::chrono::duration<float>(now - last).count();
                last = now;
                if (frame > 0) frameMs.push_back(dt * 1000.0f);
            }
            // A record's steps replace the clock's, so that a windowed play replays exactly.
            if (const auto step = script.steps.find(next); step != script.steps.end())
                dt = step->second;
            if (dt != fc::Time::FIXED_FRAME) recorder.Step(next, dt);
            engine.BeginFrame(dt);
            fc::HttpClient::Shared().SetFrame(next);
            const std::vector<fc::HostOverlay> overlaysBefore =
                recorder.IsOpen() ? fc::HostOverlays::Snapshot() : std::vector<fc::HostOverlay>{};
            const fc::Display::Events events = display->PollEvents(fc::Input::Get());
            bool quit = events.quit || s_terminate;
            for (bool paused : events.pauseChanges) engine.SendApplicationPaused(paused);

            drags.Advance();
            while (nextScript < script.events.size() && script.events[nextScript].frame <= next) {
                const ScriptEvent& e = script.events[nextScript++];
                if (e.kind == ScriptEvent::Kind::Drag)
                    drags.Start(e);
                else if (e.kind == ScriptEvent::Kind::Quit)
                    quit = true;
                else
                    ApplyScriptEvent(engine, e, recorder, next);
            }
            if (quit) {
                engine.Quit();
                recorder.Quit(next);
            }
            if (bot) bot->Update(engine);
            // The one point where the frame's input is recorded: all of it is in, none is used.
            if (recorder.IsOpen()) recorder.Observe(next, fc::Input::Get(), overlaysBefore);
            fc::UiEventSystem::Process(engine, fc::Input::Get());
            fc::HttpClient::Shared().Poll();

            engine.RunFrame();
            fc::SdkPump::Update();
            if (board) board->Poll();
            ++frame;

            if (fc::Screen::ResolutionRequests() != resolutionRequests) {
                resolutionRequests = fc::Screen::ResolutionRequests();
                display->SetRenderResolution(fc::Screen::RenderWidth(), fc::Screen::RenderHeight());
            }
            // Headless, nobody sees a frame that is not saved: draw only those, which keeps
            // long bot and test runs fast. Drawing changes nothing in the game.
            const bool shotDue =
                std::any_of(options.screenshots.begin(), options.screenshots.end(),
                            [frame](const auto& shot) { return shot.first == frame; });
            if (!options.headless || shotDue) display->DrawFrame(engine);
            for (const auto& [shotFrame, path] : options.screenshots) {
                if (shotFrame != frame) continue;
                errno = 0;
                if (!display->SaveScreenshot(path))
                    exitCode = Failed("--screenshot", std::to_string(shotFrame) + ":" + path,
                                      "cannot be written" + Reason(errno));
            }
            display->Present();

            if (options.untilGameOver > 0 && stopAt < 0 &&
                PlayScene::GameOverCount() >= options.untilGameOver)
                stopAt = frame + AFTER_GAMEOVER_FRAMES;
            if (engine.QuitRequested()) break;
        }
        // Board requests on their way get up to 10 s; what is left waits for the next start.
        if (board) {
            board->Finish(std::chrono::seconds(10));
            board->Poll();
        }
        // Read before the quit hooks: the manager drops its saved data when the application quits.
        nlohmann::json status = StatusLine(engine, frame, seed, exitReason);
        if (!options.headless) {
            // How evenly the window kept its pace.
            const FrameTimes t = FrameTimes::Of(std::move(frameMs));
            status["frameMs"] = {{"median", t.median}, {"p99", t.p99}, {"max", t.max}};
        }
        for (const auto& [shotFrame, path] : options.screenshots)
            if (shotFrame > frame)
                exitCode = Failed("--screenshot", std::to_string(shotFrame) + ":" + path,
                                  "not taken: the run ended at frame " + std::to_string(frame));
        recorder.Finish(frame);
        engine.SendApplicationQuits();

        if (!options.dumpUiFile.empty()) {
            std::string text = fc::DumpUi(engine).dump(2);
            errno = 0;
            if (!fc::WriteFileAtomic(options.dumpUiFile, text + "\n"))
                exitCode =
                    Failed("--dump-ui", options.dumpUiFile, "cannot be written" + Reason(errno));
        }
        if (options.status) {
            std::printf("%s\n", status.dump().c_str());
            if (std::fflush(stdout) != 0 || std::ferror(stdout))
                exitCode =
                    Failed("--status", "standard output", "cannot be written" + Reason(errno));
        }
        fc::SdkPump::Shutdown();
        fc::HostOverlays::Clear();
    }
    if (board) {
        fc::BoardLeaderboard::SetActive(nullptr);
        fc::GameServices::SetLeaderboard(nullptr);
    }
    fc::HttpClient::Shared().Shutdown();
    fc::HttpClient::Shared().SetFinishHook(nullptr);
    fc::HttpClient::Shared().SetReplay({});
    std::signal(SIGTERM, SIG_DFL);
    // Cache files being written are finished, never left half done.
    fc::PictureJobs::Finish();
    fc::Audio::Shutdown();
    std::string error;
    if (recorder.IsOpen() && !recorder.Close(error))
        exitCode = Failed("--record", options.recordFile, "not written completely (" + error + ")");
    if (!fc::Trace::Close(&error))
        exitCode = Failed("--trace", options.traceFile, "not written completely (" + error + ")");
    return exitCode;
}

}  // namespace frostclimb
