#include "main/App.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <random>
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

const std::vector<OptionHelp>& OptionHelps() {
    static const std::vector<OptionHelp> helps = {
        {"--headless", "", "", "no window, no audio device, fixed 1/60 s frames", "windowed"},
        {"--realtime", "", "", "with --headless: 60 frames a second", "as fast as possible"},
        {"--frames", "N", "600", "stop after N frames", "no limit"},
        {"--until-gameover", "[K]", "2", "stop 120 frames after the K-th game over", "off; K is 1"},
        {"--seed", "N", "7", "the level's seed, as trace and --status report it", "drawn afresh"},
        {"--data-dir", "DIR", "/tmp/frostclimb-help", "saved data, analytics and share picture",
         "the per-user folder"},
        {"--screen", "WxH", "1136x640", "the device screen: rendering resolution and window shape",
         "640x1136"},
        {"--language", "TAG", "ko", "the system language (en, ko, ja, zh, ...)", "the desktop's"},
        {"--server", "URL", "http://127.0.0.1:8000/", "the content server", "the built-in demo"},
        {"--signed-out", "", "", "game services refuse sign-in", "signed in"},
        {"--no-ads", "", "", "advertisements never load", "ads load after 0.5 s"},
        {"--input", "FILE", "",
         "scripted FRAME tap | press NAME | back | dialog INDEX | drag X1 Y1 X2 Y2 N | key "
         "enter|p lines, or a --record file",
         "none"},
        {"--record", "FILE", "/tmp/frostclimb-help.rec",
         "write the run's input, seed, screen, time steps and downloads as an --input file",
         "none"},
        {"--autoplay", "[human]", "human", "the bot plays; human: with a person's errors, seeded",
         "off; perfect"},
        {"--trace", "FILE", "/tmp/frostclimb-help.jsonl", "one JSON event a line", "none"},
        {"--screenshot", "FRAME:FILE.png", "10:/tmp/frostclimb-help.png",
         "save that frame as drawn (repeatable)", "none"},
        {"--dump-ui", "FILE", "/tmp/frostclimb-help-ui.json",
         "at exit, the interface trees with rects as JSON", "none"},
        {"--status", "", "", "at exit, one JSON status line on stdout", "off"},
        {"--board", "URL", "http://127.0.0.1:8080/",
         "report scores to and rank on this leaderboard server", "the local board only"},
        {"--ticket", "T", "t-1", "with --seed: the first play is ranked play T, kept in --record",
         "none"},
        {"--help", "", "", "this list", ""},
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

bool ParseLong(const char* s, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno || !end || *end || end == s) return false;
    out = v;
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options o;
    auto fail = [](const std::string& msg) -> std::optional<Options> {
        std::fprintf(stderr, "frostclimb: %s\n%s", msg.c_str(), USAGE_LINES);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--frames") {
            const char* v = value("N");
            if (!v || !ParseLong(v, o.frames) || o.frames < 0)
                return fail("--frames needs a count");
        } else if (a == "--until-gameover") {
            o.untilGameOver = 1;
            long k;
            if (i + 1 < argc && ParseLong(argv[i + 1], k) && k > 0) {
                o.untilGameOver = static_cast<int>(k);
                ++i;
            }
        } else if (a == "--seed") {
            const char* v = value("N");
            long s;
            if (!v || !ParseLong(v, s)) return fail("--seed needs a number");
            o.seed = s;
        } else if (a == "--data-dir") {
            const char* v = value("DIR");
            if (!v) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (a == "--screen") {
            const char* v = value("WxH");
            int w = 0, h = 0;
            char x = 0;
            if (!v || std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') ||
                w <= 0 || h <= 0 || w > 16384 || h > 16384)
                return fail("--screen needs WxH, each 1..16384");
            o.screenWidth = w;
            o.screenHeight = h;
            o.screenGiven = true;
        } else if (a == "--language") {
            const char* v = value("TAG");
            if (!v) return fail("--language needs a tag");
            o.language = v;
        } else if (a == "--server") {
            const char* v = value("URL");
            if (!v) return fail("--server needs a URL");
            o.server = v;
        } else if (a == "--signed-out") {
            o.signedOut = true;
        } else if (a == "--no-ads") {
            o.noAds = true;
        } else if (a == "--input") {
            const char* v = value("FILE");
            if (!v) return fail("--input needs a file");
            o.inputFile = v;
        } else if (a == "--record") {
            const char* v = value("FILE");
            if (!v) return fail("--record needs a file");
            o.recordFile = v;
        } else if (a == "--autoplay") {
            o.autoplay = true;
            if (i + 1 < argc && std::string(argv[i + 1]) == "human") {
                o.autoplayHuman = true;
                ++i;
            }
        } else if (a == "--trace") {
            const char* v = value("FILE");
            if (!v) return fail("--trace needs a file");
            o.traceFile = v;
        } else if (a == "--screenshot") {
            const char* v = value("FRAME:FILE");
            const char* colon = v ? std::strchr(v, ':') : nullptr;
            long f;
            if (!colon || !ParseLong(std::string(v, colon).c_str(), f) || f < 0 || !colon[1])
                return fail("--screenshot needs FRAME:FILE.png");
            o.screenshots.emplace_back(f, colon + 1);
        } else if (a == "--dump-ui") {
            const char* v = value("FILE");
            if (!v) return fail("--dump-ui needs a file");
            o.dumpUiFile = v;
        } else if (a == "--status") {
            o.status = true;
        } else if (a == "--board") {
            const char* v = value("URL");
            const std::string url = v ? v : "";
            if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
                return fail("--board needs an http:// or https:// address");
            o.board = url;
        } else if (a == "--ticket") {
            const char* v = value("T");
            if (!v || !IsTicketWord(v)) return fail("--ticket needs a ticket (one word)");
            o.ticket = v;
        } else if (a == "--help" || a == "-h") {
            std::fputs(HelpText().c_str(), stdout);
            std::exit(0);
        } else {
            return fail("unknown option " + a);
        }
    }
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
            if (m_file) std::fputs((m_lines.front().text + "\n").c_str(), m_file);
            if (m_keep) m_memory += m_lines.front().text + "\n";
            m_lines.erase(m_lines.begin());
            ++m_base;
            wrote = true;
        }
        if (wrote && m_file) std::fflush(m_file);
    }

    std::FILE* m_file = nullptr;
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
    InputScript script;
    if (!options.inputFile.empty()) {
        std::optional<std::string> text = fc::ReadFile(options.inputFile);
        std::string error;
        auto parsed = text ? ParseInputScript(*text, error) : std::nullopt;
        if (!parsed) {
            std::fprintf(stderr, "frostclimb: %s: %s\n", options.inputFile.c_str(),
                         text ? error.c_str() : "cannot read");
            return 2;
        }
        script = std::move(*parsed);
    }
    // A record replays only on the seed and screen it was made with.
    if (script.seed && options.seed && *script.seed != *options.seed) {
        std::fprintf(stderr, "frostclimb: %s was recorded with seed %ld, not --seed %ld\n",
                     options.inputFile.c_str(), *script.seed, *options.seed);
        return 2;
    }
    int screenWidth = options.screenWidth, screenHeight = options.screenHeight;
    if (script.screen) {
        if (options.screenGiven && *script.screen != std::make_pair(screenWidth, screenHeight)) {
            std::fprintf(stderr,
                         "frostclimb: %s was recorded with screen %dx%d, not --screen %dx%d\n",
                         options.inputFile.c_str(), script.screen->first, script.screen->second,
                         screenWidth, screenHeight);
            return 2;
        }
        std::tie(screenWidth, screenHeight) = *script.screen;
    }
    // A ranked play's ticket: given, or kept by the record that replays.
    std::optional<RecordTicket> ticket = script.ticket;
    if (!options.ticket.empty()) {
        if (ticket && ticket->id != options.ticket) {
            std::fprintf(stderr, "frostclimb: %s was recorded with ticket %s, not --ticket %s\n",
                         options.inputFile.c_str(), ticket->id.c_str(), options.ticket.c_str());
            return 2;
        }
        if (!options.seed && !script.seed) {
            std::fprintf(stderr, "frostclimb: --ticket needs --seed, the ticket's seed\n");
            return 2;
        }
        if (!ticket) ticket = RecordTicket{-1, options.ticket, std::nullopt};
    }
    const long seed = options.seed ? *options.seed : script.seed ? *script.seed : DrawSeed();
    fc::Random::Seed(static_cast<uint64_t>(seed));
    if (!options.traceFile.empty() && !fc::Trace::Open(options.traceFile)) {
        std::fprintf(stderr, "frostclimb: cannot write trace %s\n", options.traceFile.c_str());
        return 1;
    }
    // First, so that any trace says how to repeat its run.
    fc::Trace::Emit("seed", {{"value", seed}});
    Recorder recorder;
    if (!options.recordFile.empty()) {
        if (!recorder.Open(options.recordFile)) {
            std::fprintf(stderr, "frostclimb: cannot write record %s\n",
                         options.recordFile.c_str());
            return 1;
        }
        recorder.Header(seed, screenWidth, screenHeight);
        if (ticket && ticket->frame < 0) recorder.AddLine(TicketLine(*ticket));
    }
    if (!options.dataDir.empty()) {
        if (!fc::CreateDirectory(options.dataDir)) {
            std::fprintf(stderr, "frostclimb: cannot use data folder %s\n",
                         options.dataDir.c_str());
            return 1;
        }
        fc::SetDataDir(options.dataDir);
    }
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
            for (const auto& [shotFrame, path] : options.screenshots)
                if (shotFrame == frame && !display->SaveScreenshot(path))
                    std::fprintf(stderr, "frostclimb: cannot write screenshot %s\n", path.c_str());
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
        recorder.Finish(frame);
        engine.SendApplicationQuits();

        if (!options.dumpUiFile.empty()) {
            std::string text = fc::DumpUi(engine).dump(2);
            if (!fc::WriteFileAtomic(options.dumpUiFile, text + "\n")) {
                std::fprintf(stderr, "frostclimb: cannot write %s\n", options.dumpUiFile.c_str());
                exitCode = 1;
            }
        }
        if (options.status) std::printf("%s\n", status.dump().c_str());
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
    fc::Trace::Close();
    return exitCode;
}

}  // namespace frostclimb
