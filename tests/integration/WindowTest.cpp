// The game in a real window on a virtual X server, driven by synthetic mouse and key events.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/RedisProcess.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

// POSIX leaves this declaration to the program. Child copies the inherited variables from it when
// it builds the environment of the process it starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The shell's `command -v` succeeds only for a name it can resolve, so the exit status is the
// whole answer.
bool Installed(const std::string& tool) {
    int rc = -1;
    fc::test::RunCommand("command -v " + tool, &rc);
    return rc == 0;
}

// A child process, stopped (TERM, then KILL) and reaped when this goes, whatever the test did.
class Child final {
public:
    // In `env` a name with a value replaces the inherited variable, a name with nullopt removes
    // it, and whatever is not named is inherited. `argv` must hold at least the program, which is
    // looked up on PATH.
    Child(const std::vector<std::string>& argv,
          const std::map<std::string, std::optional<std::string>>& env) {
        std::vector<std::string> envText;
        // Overridden names are left out here and added back below, so no name stands twice in the
        // block. "DISPLAY=:0" is looked up as "DISPLAY".
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.contains(entry.substr(0, entry.find('=')))) envText.push_back(entry);
        }
        for (const auto& [name, value] : env)
            if (value) envText.push_back(name + "=" + *value);
        // Pointers are taken only once envText is complete, because a growing vector may move its
        // strings. Both arrays must end in a null pointer.
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The call returns an error number on failure and leaves the pid unspecified, so -1 is set
        // to keep Started() false and the destructor from signalling a stray number.
        if (::posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        // The zero wait also reaps a child that has already ended. Once reaped, its pid may belong
        // to another process and must not be signalled.
        if (m_pid <= 0 || Exited(0ms)) return;
        ::kill(m_pid, SIGTERM);
        // TERM gives the child two seconds to end by itself. After KILL, the last wait is there to
        // reap it, so no zombie is left.
        if (!Exited(2s)) {
            ::kill(m_pid, SIGKILL);
            Exited(5s);
        }
    }
    // Two copies would signal and reap the same pid.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }
    /// True once the child has ended within `wait`; its exit code is then ExitCode().
    bool Exited(std::chrono::milliseconds wait) {
        // A child that never started counts as ended, with ExitCode() empty. A stored code answers
        // at once, since waitpid fails for a child already reaped.
        if (m_pid <= 0 || m_code) return true;
        const auto end = std::chrono::steady_clock::now() + wait;
        // The body runs before the clock is looked at, so a wait of 0ms still polls once.
        do {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Death by a signal becomes 128 plus its number, as shells report it: SIGTERM, 15,
                // gives 143.
                m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    std::optional<int> ExitCode() const { return m_code; }

private:
    pid_t m_pid = -1;
    // Set once, when waitpid reaps the child; empty while it runs.
    std::optional<int> m_code;
};

// `done` is tested before the deadline, so it runs at least once and a condition met during the
// last sleep still counts. A slow `done` can overrun `limit`, which is checked only between calls.
bool WaitFor(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Reads the file from its start on each call. A file that does not exist yet gives an empty list,
// so callers can poll before the game has created it.
std::vector<nlohmann::json> ReadTrace(const std::string& path) {
    std::vector<nlohmann::json> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        auto e = nlohmann::json::parse(line, nullptr, false);  // the last line may be half written
        if (!e.is_discarded()) events.push_back(std::move(e));
    }
    return events;
}

// Compares the event's `value`, or its `name` when it has no `value`. `from` skips earlier events,
// which lets a caller ask what happened after a given point. The kind is tested first, because
// reading a number as text would throw.
bool Has(const std::vector<nlohmann::json>& events, const std::string& kind,
         const std::string& value, size_t from = 0) {
    for (size_t i = from; i < events.size(); ++i)
        if (events[i]["event"] == kind &&
            events[i].value("value", events[i].value("name", "")) == value)
            return true;
    return false;
}

// Searches depth first, a node before its children, and returns a copy of the first match. Nodes
// without a `button` or `children` key read as empty and are passed over.
std::optional<nlohmann::json> FindButton(const nlohmann::json& node, const std::string& control) {
    if (node.value("button", "") == control) return node;
    for (const auto& c : node.value("children", nlohmann::json::array()))
        if (auto found = FindButton(c, control)) return found;
    return std::nullopt;
}

// A display number nobody uses: no socket, no lock file.
bool DisplayFree(int n) {
    return !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
           !fs::exists("/tmp/.X" + std::to_string(n) + "-lock");
}

// The environment of the game in a window on `display`, with a dummy audio device.
std::map<std::string, std::optional<std::string>> WindowedGame(const std::string& display,
                                                               const fc::test::TempDir& tmp) {
    // Under LeakSanitizer: SDL's desktop session link leaves a block of the system's D-Bus
    // library allocated at exit, which is not the game's to free.
    const std::string suppressions = tmp.File("lsan.supp");
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    std::string lsan =
        std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") + std::string(":") : "";
    lsan += "suppressions=" + suppressions;
    return {{"DISPLAY", display},
            {"SDL_AUDIODRIVER", "dummy"},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"LSAN_OPTIONS", lsan}};
}

// Where the game's window is on the X screen.
struct WindowPlace {
    std::map<std::string, double> g;  // X, Y, WIDTH, HEIGHT
    std::string geometry;
    /// The screen point of `(px, py)` on a `renderW` x `renderH` rendering: the frame is
    /// letterboxed in the window, scaled to fit and centred.
    std::pair<long, long> ScreenPoint(double renderW, double renderH, double px, double py) const {
        const double w = g.at("WIDTH"), h = g.at("HEIGHT");
        const double scale = std::min(w / renderW, h / renderH);
        const double offX = (w - std::lround(renderW * scale)) / 2;
        const double offY = (h - std::lround(renderH * scale)) / 2;
        return {std::lround(g.at("X") + offX + px * scale),
                std::lround(g.at("Y") + offY + py * scale)};
    }
};

std::optional<WindowPlace> FindWindow(const std::string& x) {
    WindowPlace place;
    if (!WaitFor(5s, [&] {
            place.geometry = fc::test::RunCommand(
                x + "xdotool search --name Frostclimb getwindowgeometry --shell");
            return place.geometry.find("WIDTH=") != std::string::npos;
        }))
        return std::nullopt;
    std::istringstream lines(place.geometry);
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            place.g[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
    if (place.g["WIDTH"] <= 0 || place.g["HEIGHT"] <= 0) return std::nullopt;
    return place;
}

// A virtual X server on a free display, kept in `xvfb`; its name, or "" when none started.
// Another run may take the same number first.
std::string StartXvfb(std::optional<Child>& xvfb) {
    std::string display;
    for (int n = 50 + ::getpid() % 200, tries = 0; tries < 8 && display.empty(); ++n, ++tries) {
        if (!DisplayFree(n)) continue;
        const std::string name = std::string(":").append(std::to_string(n));
        xvfb.reset();
        xvfb.emplace(std::vector<std::string>{"Xvfb", name, "-screen", "0", "1280x1024x24",
                                              "-nolisten", "tcp"},
                     std::map<std::string, std::optional<std::string>>{});
        if (!xvfb->Started()) break;
        if (WaitFor(5s,
                    [&] {
                        int rc = -1;
                        fc::test::RunCommand("xdpyinfo -display " + name + " >/dev/null", &rc);
                        return rc == 0 || xvfb->Exited(0ms);
                    }) &&
            !xvfb->Exited(0ms))
            display = name;
    }
    return display;
}

TEST(WindowTest, StartIsClickedInTheWindowAndSpaceJumps) {
    for (const char* tool : {"Xvfb", "xdotool", "xdpyinfo", "import", "identify"})
        if (!Installed(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/deps installs it)";

    fc::test::TempDir tmp("window");
    const std::string game = FROSTCLIMB_BIN;
    const std::vector<std::string> common{"--seed", "3", "--server", "file:///nonexistent/"};

    // START's place on the rendering, from a headless run at the same screen size.
    const std::string headlessUi = tmp.File("headless-ui.json");
    {
        std::string cmd = game + " --headless --frames 400 --data-dir " + tmp.File("headless") +
                          " --dump-ui " + headlessUi;
        for (const auto& a : common) cmd += " " + a;
        int rc = -1;
        fc::test::RunCommand(cmd, &rc);
        ASSERT_EQ(rc, 0);
    }
    const auto dump = nlohmann::json::parse(std::ifstream(headlessUi));
    const double renderW = dump["screen"][0], renderH = dump["screen"][1];
    const auto start = FindButton(dump, "START");
    ASSERT_TRUE(start) << dump.dump();
    const auto rect = (*start)["rect"];
    const double startX = rect[0].get<double>() + rect[2].get<double>() / 2;
    const double startY = rect[1].get<double>() + rect[3].get<double>() / 2;

    std::optional<Child> xvfb;
    const std::string display = StartXvfb(xvfb);
    ASSERT_FALSE(display.empty()) << "no virtual X server could be started";
    const std::string x = "DISPLAY=" + display + " ";

    const std::string trace = tmp.File("trace.jsonl");
    const std::string windowUi = tmp.File("window-ui.json");
    const std::string record = tmp.File("window.rec");
    std::vector<std::string> argv{
        game,  "--data-dir", tmp.File("window"), "--frames", "900", "--trace",
        trace, "--dump-ui",  windowUi,           "--record", record};
    argv.insert(argv.end(), common.begin(), common.end());
    Child frostclimb(argv, WindowedGame(display, tmp));
    ASSERT_TRUE(frostclimb.Started());

    ASSERT_TRUE(WaitFor(15s, [&] { return Has(ReadTrace(trace), "playState", "HOME"); }))
        << "the home screen never came";
    const std::optional<WindowPlace> window = FindWindow(x);
    ASSERT_TRUE(window) << "no game window";
    const std::string geometry = window->geometry;
    const auto [clickX, clickY] = window->ScreenPoint(renderW, renderH, startX, startY);

    std::this_thread::sleep_for(500ms);  // the home screen's buttons settle
    fc::test::RunCommand(x + "xdotool mousemove " + std::to_string(clickX) + " " +
                         std::to_string(clickY) + " click 1");
    ASSERT_TRUE(WaitFor(8s, [&] { return Has(ReadTrace(trace), "playState", "PLAY"); }))
        << "START at " << clickX << "," << clickY << " did not begin a play; window " << geometry;
    const size_t beforeSpace = ReadTrace(trace).size();
    fc::test::RunCommand(x + "xdotool key space");
    EXPECT_TRUE(WaitFor(5s, [&] {
        const auto events = ReadTrace(trace);
        return Has(events, "sound", "JUMP", beforeSpace) ||
               Has(events, "playerState", "JUMP", beforeSpace);
    })) << "Space did not jump";

    const std::string shot = tmp.File("shot.png");
    int rc = -1;
    fc::test::RunCommand(x + "import -window root " + shot, &rc);
    ASSERT_EQ(rc, 0);
    const long colours = std::atol(fc::test::RunCommand("identify -format %k " + shot).c_str());
    EXPECT_GT(colours, 100) << "the screen looks blank";

    ASSERT_TRUE(frostclimb.Exited(30s)) << "the game did not stop after its frames";
    EXPECT_EQ(frostclimb.ExitCode(), 0);
    const auto events = ReadTrace(trace);
    std::vector<std::string> states;
    for (const auto& e : events)
        if (e["event"] == "playState") states.push_back(e["value"]);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + 3),
              (std::vector<std::string>{"HOME", "READY", "PLAY"}));

    // The window lays the home screen out as the headless run did, where the click was aimed.
    const auto windowDump = nlohmann::json::parse(std::ifstream(windowUi), nullptr, false);
    ASSERT_FALSE(windowDump.is_discarded());
    EXPECT_EQ(windowDump["screen"], dump["screen"]);

    // The windowed play, replayed headless from its record (the click and the Space in their
    // logic frames; the window's drawn frames, whatever their lengths, change none of them): the
    // same play states and scores in the same frames.
    const std::string replayTrace = tmp.File("replay.jsonl");
    std::string replay = game + " --headless --frames 900 --input " + record + " --data-dir " +
                         tmp.File("replay") + " --trace " + replayTrace +
                         " --server file:///nonexistent/";
    fc::test::RunCommand(replay, &rc);
    ASSERT_EQ(rc, 0);
    auto play = [](const std::vector<nlohmann::json>& all) {
        std::vector<std::string> out;
        for (const auto& e : all)
            if (e["event"] == "playState" || e["event"] == "score" || e["event"] == "playerState")
                out.push_back(e["frame"].dump() + " " + e["event"].get<std::string>() + " " +
                              e["value"].dump());
        return out;
    };
    EXPECT_EQ(play(ReadTrace(replayTrace)), play(events));
}

// The mean brightness (0..1) of a part of a screen capture.
double Mean(const std::string& shot, long x, long y, long w, long h) {
    return std::atof(fc::test::RunCommand("convert " + shot + " -crop " + std::to_string(w) + "x" +
                                          std::to_string(h) + "+" + std::to_string(x) + "+" +
                                          std::to_string(y) + " -format %[fx:mean] info:")
                         .c_str());
}

// A screen wider than tall: the game stands in a portrait frame in the middle of the window,
// the sides drawn; START is clicked in the frame and a click on a side jumps; F11 fills the X
// screen with no window manager to help, and a second F11 brings the window back whole.
TEST(WindowTest, AWideWindowShowsAPortraitFrameAndF11GoesFullScreenAndBack) {
    for (const char* tool : {"Xvfb", "xdotool", "xdpyinfo", "import", "convert"})
        if (!Installed(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/deps installs it)";
    fc::test::TempDir tmp("window-wide");
    std::optional<Child> xvfb;
    const std::string display = StartXvfb(xvfb);  // 1280 x 1024
    ASSERT_FALSE(display.empty()) << "no virtual X server could be started";
    const std::string x = "DISPLAY=" + display + " ";
    const std::string trace = tmp.File("trace.jsonl");
    Child frostclimb(
        {FROSTCLIMB_BIN, "--screen", "1920x1080", "--seed", "3", "--server", "file:///nonexistent/",
         "--data-dir", tmp.File("data"), "--trace", trace, "--frames", "3000"},
        WindowedGame(display, tmp));
    ASSERT_TRUE(frostclimb.Started());
    ASSERT_TRUE(WaitFor(15s, [&] { return Has(ReadTrace(trace), "playState", "HOME"); }))
        << "the home screen never came";
    const std::optional<WindowPlace> window = FindWindow(x);
    ASSERT_TRUE(window) << "no game window";
    const double winX = window->g.at("X"), winY = window->g.at("Y");
    const double winW = window->g.at("WIDTH"), winH = window->g.at("HEIGHT");
    EXPECT_GT(winW, winH) << "the window keeps the wide screen's shape: " << window->geometry;

    // The sides of the window (a tenth of its width in from each edge) are drawn, dimmer than
    // the frame in the middle. The home screen may still be fading in on a busy machine: the
    // picture is taken again until it holds, for a few seconds.
    auto looks = [&](const std::string& name, double x0, double y0, double w, double h) {
        const std::string shot = tmp.File(name + ".png");
        const long side = std::lround(w / 20), height = std::lround(h / 2);
        double left = 0, right = 0, middle = 0;
        WaitFor(8s, [&] {
            fc::test::RunCommand(x + "import -window root " + shot);
            left = Mean(shot, std::lround(x0 + w / 10), std::lround(y0 + h / 4), side, height);
            right = Mean(shot, std::lround(x0 + w - w / 10 - side), std::lround(y0 + h / 4), side,
                         height);
            middle = Mean(shot, std::lround(x0 + w / 2 - side / 2), std::lround(y0 + h / 4), side,
                          height);
            return left > 0.02 && right > 0.02 && middle > left;
        });
        EXPECT_GT(left, 0.02) << name;
        EXPECT_GT(right, 0.02) << name;
        EXPECT_GT(middle, left) << name;
    };
    looks("window", winX, winY, winW, winH);

    fc::test::RunCommand(x + "xdotool search --name Frostclimb windowfocus key F11");
    ASSERT_TRUE(WaitFor(5s,
                        [&] {
                            const auto full = FindWindow(x);
                            return full && full->g.at("X") == 0 && full->g.at("Y") == 0 &&
                                   full->g.at("WIDTH") == 1280 && full->g.at("HEIGHT") == 1024;
                        }))
        << "F11 did not fill the screen: " << FindWindow(x).value_or(WindowPlace{}).geometry;
    std::this_thread::sleep_for(500ms);
    looks("full", 0, 0, 1280, 1024);

    fc::test::RunCommand(x + "xdotool search --name Frostclimb windowfocus key F11");
    ASSERT_TRUE(WaitFor(5s,
                        [&] {
                            const auto back = FindWindow(x);
                            return back && back->g.at("X") == winX && back->g.at("Y") == winY &&
                                   back->g.at("WIDTH") == winW && back->g.at("HEIGHT") == winH;
                        }))
        << "the second F11 did not bring the window back: "
        << FindWindow(x).value_or(WindowPlace{}).geometry;
    std::this_thread::sleep_for(500ms);
    looks("back", winX, winY, winW, winH);

    // START in the middle of the frame, a little below it: 320, 660 on the 640 x 1136 home.
    const auto [startX, startY] = window->ScreenPoint(640, 1136, 320, 660);
    fc::test::RunCommand(x + "xdotool mousemove " + std::to_string(startX) + " " +
                         std::to_string(startY) + " click 1");
    ASSERT_TRUE(WaitFor(8s, [&] { return Has(ReadTrace(trace), "playState", "PLAY"); }))
        << "START at " << startX << "," << startY << " did not begin a play";
    const size_t beforeSide = ReadTrace(trace).size();
    fc::test::RunCommand(x + "xdotool mousemove " + std::to_string(std::lround(winX + 10)) + " " +
                         std::to_string(std::lround(winY + winH / 2)) + " click 1");
    EXPECT_TRUE(WaitFor(5s, [&] {
        return Has(ReadTrace(trace), "playerState", "JUMP", beforeSide);
    })) << "a click beside the frame did not jump";
}

}  // namespace

namespace {

// A player's play in the window, with mouse clicks only, ranked on a real board server: the
// server replays its proof (its logic frames, whatever the window's clock did) to the same score.
TEST(WindowTest, AWindowedPlayWithMouseTapsIsRankedOnTheBoard) {
    for (const char* tool : {"Xvfb", "xdotool", "xdpyinfo"})
        if (!Installed(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/deps installs it)";
    fc::test::TempDir tmp("window-board");
    const int port = board::test::FreePort();
    Child board({FROSTCLIMB_BOARD_BIN, "--listen", "127.0.0.1:" + std::to_string(port), "--store",
                 "sqlite:" + tmp.File("board.sqlite")},
                {});
    ASSERT_TRUE(board.Started());
    httplib::Client api("127.0.0.1", port);
    ASSERT_TRUE(WaitFor(10s, [&] { return static_cast<bool>(api.Get("/v1/top?n=1")); }));

    std::optional<Child> xvfb;
    const std::string display = StartXvfb(xvfb);
    ASSERT_FALSE(display.empty()) << "no virtual X server could be started";
    const std::string x = "DISPLAY=" + display + " ";
    const std::string trace = tmp.File("trace.jsonl");
    Child game({FROSTCLIMB_BIN, "--data-dir", tmp.File("data"), "--until-gameover", "--seed", "3",
                "--server", "file:///nonexistent/", "--board",
                "http://127.0.0.1:" + std::to_string(port), "--trace", trace},
               WindowedGame(display, tmp));
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(WaitFor(15s, [&] { return Has(ReadTrace(trace), "playState", "HOME"); }));
    const std::optional<WindowPlace> window = FindWindow(x);
    ASSERT_TRUE(window);
    auto click = [&](double px, double py) {
        const auto [sx, sy] = window->ScreenPoint(640, 1136, px, py);
        fc::test::RunCommand(x + "xdotool mousemove " + std::to_string(sx) + " " +
                             std::to_string(sy) + " click 1");
    };
    std::this_thread::sleep_for(500ms);
    click(320, 690);  // START on the 640x1136 rendering
    ASSERT_TRUE(WaitFor(8s, [&] { return Has(ReadTrace(trace), "playState", "PLAY"); }));
    // Taps in the field, off every control, until the play is lost.
    EXPECT_TRUE(WaitFor(60s, [&] {
        click(320, 800);
        std::this_thread::sleep_for(350ms);
        return Has(ReadTrace(trace), "playState", "GAMEOVER");
    }));
    ASSERT_TRUE(game.Exited(30s));
    EXPECT_EQ(game.ExitCode(), 0);
    std::vector<std::string> reports;
    bool ranked = false;
    std::string boardEvents;
    for (const auto& e : ReadTrace(trace)) {
        if (e["event"] == "board" || e["event"] == "play") boardEvents += e.dump() + "\n";
        if (e["event"] == "play") ranked = e.value("ranked", false);
        if (e["event"] == "board" && e["request"] == "POST /v1/scores")
            reports.push_back(e["result"].get<std::string>() + " " + e.value("reason", ""));
    }
    EXPECT_TRUE(ranked) << boardEvents;
    EXPECT_EQ(reports, std::vector<std::string>{"accepted "}) << boardEvents;
}

}  // namespace
