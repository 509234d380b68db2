#include "board/Replay.h"

#include "platform/text/TextUtil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

extern char** environ;

namespace board {

namespace {

bool Whole(const std::string& word, long long& out) {
    const std::optional<int64_t> v = fc::ParseWholeNumber(word);
    if (v) out = *v;
    return v.has_value();
}

// Keeps blank lines, so that a line's place still matches the record, and drops one trailing
// carriage return: "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The header lines a record has had so far.
struct HeaderSeen {
    bool version = false, seed = false, ticket = false, server = false, play = false;
    // The flag of a header word; nullptr for any other word.
    bool* Of(const std::string& word) {
        return word == "version"  ? &version
               : word == "seed"   ? &seed
               : word == "ticket" ? &ticket
               : word == "server" ? &server
               : word == "play"   ? &play
                                  : nullptr;
    }
};

// A header line (`second` its value, `single` when nothing follows it) read into `h`: empty,
// or why the line is refused.
std::string ReadHeaderLine(const std::string& first, const std::string& second, bool single,
                           HeaderSeen& seen, RecordHeader& h) {
    bool& once = *seen.Of(first);
    if (once) return "a second " + first + " line";
    once = true;
    // `play` and `server` are the game's to act on: the board checks only their shape.
    if (first == "play") return second.empty() ? "" : "play takes no value";
    if (!single || second.empty()) return first + " needs one value";
    if (first == "server") return {};
    if (first == "ticket") {
        h.ticket = second;
        return {};
    }
    long long value = 0;
    if (!Whole(second, value)) return first + " needs a number";
    if (first == "seed") {
        h.seed = value;
    } else if (value < 1 || value > 1000000) {
        return "version needs a number";
    } else {
        h.version = static_cast<int>(value);
    }
    return {};
}

// What the record's script says of its play's length: its last input and frame, and the time
// its frames take.
void ReadPlayLength(const frostclimb::InputScript& script, RecordHeader& h) {
    h.onePlay = script.onePlay;
    for (const frostclimb::ScriptEvent& e : script.events) {
        if (e.kind == frostclimb::ScriptEvent::Kind::Quit) continue;
        const bool drag = e.kind == frostclimb::ScriptEvent::Kind::Drag;
        h.lastInput = std::max(h.lastInput, e.frame + (drag ? e.index : 0));
    }
    h.lastFrame = std::max(h.lastFrame, h.lastInput);
    // Every frame is a logic frame of the fixed step: a play that kept up took that long, one
    // that fell behind (its `dt` lines) took longer.
    h.seconds = static_cast<double>(h.lastFrame) * fc::Time::FIXED_FRAME;
}

}  // namespace

std::optional<RecordHeader> ReadRecordHeader(const std::string& record, const RecordLimits& limits,
                                             std::string& error) {
    if (record.size() > limits.maxBytes) {
        error = "the record is longer than " + std::to_string(limits.maxBytes) + " bytes";
        return std::nullopt;
    }
    if (record.find('\0') != std::string::npos || !fc::ValidUtf8(record)) {
        error = "the record is not text";
        return std::nullopt;
    }
    RecordHeader h;
    HeaderSeen seen;
    int number = 0;
    for (const std::string& line : SplitLines(record)) {
        ++number;
        std::istringstream words(line);
        std::string first, second, extra;
        if (!(words >> first) || first[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = "record line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        words >> second;
        const bool single = !(words >> extra);
        if (seen.Of(first)) {
            const std::string problem = ReadHeaderLine(first, second, single, seen, h);
            if (!problem.empty()) return fail(problem);
            continue;
        }
        if (first == "screen") continue;  // the game's parser reads it, below
        long long frame = 0;
        if (!Whole(first, frame) || frame < 0) return fail("a line must start with a frame");
        if (frame > limits.maxFrames)
            return fail("frame " + first + " is past the limit of " +
                        std::to_string(limits.maxFrames) + " frames");
        h.lastFrame = std::max(h.lastFrame, static_cast<long>(frame));
    }
    const char* missing = !seen.version  ? "version"
                          : !seen.seed   ? "seed"
                          : !seen.ticket ? "ticket"
                                         : nullptr;
    if (missing) {
        error = std::string("the record has no ") + missing + " line";
        return std::nullopt;
    }
    if (h.version > frostclimb::RECORD_VERSION) {
        // A newer game's lines are its own to read: only their frames are known here.
        h.lastInput = h.lastFrame;
        h.seconds = static_cast<double>(h.lastFrame) * fc::Time::FIXED_FRAME;
        return h;
    }
    std::string problem;
    const std::optional<frostclimb::InputScript> script =
        frostclimb::ParseRecord(record, limits, problem);
    if (!script) {
        error = "record " + problem;
        return std::nullopt;
    }
    ReadPlayLength(*script, h);
    return h;
}

// Drops any line whose first word is ticket and ends the others with a bare newline: "version
// 3\r\nticket ab\nseed 7" becomes "version 3\nseed 7\n".
std::string WithoutTicketLine(const std::string& record) {
    std::string out;
    out.reserve(record.size());
    for (const std::string& line : SplitLines(record)) {
        std::istringstream words(line);
        std::string first;
        if (words >> first && first == "ticket") continue;
        out += line;
        out += '\n';
    }
    return out;
}

namespace {

// Bytes of a run's stdout kept: plenty for the status line the game prints last; a run that
// prints more has gone wrong and gives no status.
constexpr size_t OUTPUT_LIMIT = 65536;

// A folder for one replay, removed with everything in it.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "frostclimb-replay-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// The game started for one replay: its process (the leader of a group of its own) and the
// read end of its stdout.
struct GameProcess {
    pid_t pid = -1;
    int output = -1;
};

ReplayResult Failed(std::string why) { return ReplayResult{false, 0, std::move(why)}; }

// The game's copy of the record, in the scratch folder; false when it cannot be written.
bool WriteScratchRecord(const std::string& file, const std::string& record) {
    std::ofstream out(file, std::ios::binary);
    out << WithoutTicketLine(record);
    return static_cast<bool>(out.flush());
}

// Pointers into `strings` for exec, ending in a null.
std::vector<char*> ExecList(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// Runs the game on `recordFile` with its data, home and temporary files in `dir`: stdin and
// stderr on /dev/null, stdout to a pipe, at a lower priority. Nothing, with `error`, when it
// cannot start.
std::optional<GameProcess> SpawnGame(const ReplaySettings& settings, const std::string& dir,
                                     const std::string& recordFile, std::string& error) {
    // --offline: downloads are answered from the record alone, never from the network or a file.
    std::vector<std::string> args = {settings.game,      "--headless",
                                     "--input",          recordFile,
                                     "--data-dir",       dir + "/data",
                                     "--offline",        "--status",
                                     "--until-gameover", "1",
                                     "--frames",         std::to_string(settings.maxFrames),
                                     "--seed",           std::to_string(settings.seed)};
    std::vector<std::string> env = {"HOME=" + dir, "TMPDIR=" + dir, "SDL_AUDIODRIVER=dummy",
                                    "SDL_VIDEODRIVER=dummy"};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = "no pipe for the replay";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own, so that a timeout ends everything the game started.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv = ExecList(args), envp = ExecList(env);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, settings.game.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        error = "cannot start the game for the replay";
        return std::nullopt;
    }
    // Replays are batch work: the server's own threads, answering queries, come first.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), 10);
    // Its processor budget, counted by the kernel: SIGXCPU at the budget, SIGKILL a second on.
    const rlimit cpu{static_cast<rlim_t>(settings.cpuSeconds),
                     static_cast<rlim_t>(settings.cpuSeconds) + 1};
    ::prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
    return GameProcess{pid, out[0]};
}

// Reads `fd` into `text` (up to OUTPUT_LIMIT bytes and the read that crosses it) until the
// pipe ends or fails, or `deadline` passes; false when the deadline came first.
bool ReadUntil(int fd, std::chrono::steady_clock::time_point deadline, std::string& text) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) return true;
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        if (text.size() < OUTPUT_LIMIT) text.append(buf, static_cast<size_t>(n));
    }
}

// Waits for the game to exit, first ending its whole group when `kill`; its wait status, and
// in `cpuSeconds` the processor time it took.
int WaitForGame(pid_t pid, bool kill, double& cpuSeconds) {
    if (kill) ::kill(-pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return status;
}

// The result a finished run gives: its exit status, then the status line it printed last.
ReplayResult ReadOutcome(int exit, const std::string& text) {
    if (!WIFEXITED(exit) || WEXITSTATUS(exit) != 0)
        return Failed(WIFEXITED(exit) && WEXITSTATUS(exit) == 2 ? "the game refused the record"
                                                                : "the replay failed");
    const size_t end = text.find_last_not_of('\n');
    const size_t start = end == std::string::npos ? 0 : text.rfind('\n', end);
    const std::string last =
        end == std::string::npos ? "" : text.substr(start == std::string::npos ? 0 : start + 1);
    const nlohmann::json status = nlohmann::json::parse(last, nullptr, false);
    if (!status.is_object() || !status.contains("gameOvers") || !status.contains("score") ||
        !status["gameOvers"].is_number_integer() || !status["score"].is_number_integer())
        return Failed("the replay gave no status");
    if (status["gameOvers"].get<long long>() < 1)
        return Failed("the replay ends before its game over");
    ReplayResult result{true, status["score"].get<long long>(), ""};
    if (status.contains("frames") && status["frames"].is_number_integer())
        result.frames = status["frames"].get<long>();
    return result;
}

}  // namespace

ReplayResult Replay(const std::string& record, const ReplaySettings& settings) {
    ScratchDir dir;
    if (dir.path.empty()) return Failed("no temporary folder for the replay");
    const std::string recordFile = dir.path + "/run.rec";
    if (!WriteScratchRecord(recordFile, record))
        return Failed("cannot write the record for the replay");
    std::string error;
    const std::optional<GameProcess> game = SpawnGame(settings, dir.path, recordFile, error);
    if (!game) return Failed(error);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeoutSeconds);
    std::string output;
    const bool timedOut = !ReadUntil(game->output, deadline, output);
    ::close(game->output);
    double cpuSeconds = 0;
    const int exit = WaitForGame(game->pid, timedOut, cpuSeconds);
    const bool overBudget =
        !timedOut && WIFSIGNALED(exit) && (WTERMSIG(exit) == SIGXCPU || WTERMSIG(exit) == SIGKILL);
    ReplayResult result = timedOut     ? Failed("the replay took longer than " +
                                                std::to_string(settings.timeoutSeconds) + " s")
                          : overBudget ? Failed("the replay took more than " +
                                                std::to_string(settings.cpuSeconds) +
                                                " s of processor time")
                                       : ReadOutcome(exit, output);
    result.cpuSeconds = cpuSeconds;
    return result;
}

}  // namespace board
