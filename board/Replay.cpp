#include "board/Replay.h"

#include "platform/text/TextUtil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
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
    bool version = false, seed = false, ticket = false;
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
        long long value = 0;
        if (first == "version" || first == "seed" || first == "ticket") {
            bool& seen = first == "version" ? version : first == "seed" ? seed : ticket;
            if (seen) return fail("a second " + first + " line");
            seen = true;
            if (!single || second.empty()) return fail(first + " needs one value");
            if (first == "ticket") {
                h.ticket = second;
            } else if (!Whole(second, value)) {
                return fail(first + " needs a number");
            } else if (first == "seed") {
                h.seed = value;
            } else {
                if (value < 1 || value > 1000000) return fail("version needs a number");
                h.version = static_cast<int>(value);
            }
            continue;
        }
        if (first == "screen") continue;  // the game checks it
        if (!Whole(first, value) || value < 0) return fail("a line must start with a frame");
        if (value > limits.maxFrames)
            return fail("frame " + first + " is past the limit of " +
                        std::to_string(limits.maxFrames) + " frames");
        h.lastFrame = std::max(h.lastFrame, static_cast<long>(value));
    }
    if (!version || !seed || !ticket) {
        error = std::string("the record has no ") + (!version ? "version" : !seed ? "seed" : "ticket") +
                " line";
        return std::nullopt;
    }
    return h;
}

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

}  // namespace

ReplayResult Replay(const std::string& record, const ReplaySettings& settings) {
    ReplayResult result;
    ScratchDir dir;
    if (dir.path.empty()) {
        result.error = "no temporary folder for the replay";
        return result;
    }
    const std::string recordFile = dir.path + "/run.rec";
    const std::string dataDir = dir.path + "/data";
    {
        std::ofstream out(recordFile, std::ios::binary);
        out << WithoutTicketLine(record);
        if (!out.flush()) {
            result.error = "cannot write the record for the replay";
            return result;
        }
    }
    const std::string frames = std::to_string(settings.maxFrames);
    std::vector<std::string> args = {settings.game,
                                     "--headless",
                                     "--input",
                                     recordFile,
                                     "--data-dir",
                                     dataDir,
                                     "--server",
                                     "file:///nonexistent-frostclimb-content/",
                                     "--status",
                                     "--until-gameover",
                                     "--frames",
                                     frames,
                                     "--seed",
                                     std::to_string(settings.seed)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"HOME=" + dir.path, "TMPDIR=" + dir.path,
                                    "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.error = "no pipe for the replay";
        return result;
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
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, settings.game.c_str(), &actions, &attr, argv.data(),
                                    envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    // Replays are batch work: the server's own threads, answering queries, come first.
    if (spawned == 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), 10);
    if (spawned != 0) {
        ::close(out[0]);
        result.error = "cannot start the game for the replay";
        return result;
    }

    std::string text;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeoutSeconds);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (text.size() < 65536) text.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (timedOut) ::kill(-pid, SIGKILL);
    int exit = 0;
    while (::waitpid(pid, &exit, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        result.error = "the replay took longer than " + std::to_string(settings.timeoutSeconds) + " s";
        return result;
    }
    if (!WIFEXITED(exit) || WEXITSTATUS(exit) != 0) {
        result.error = WIFEXITED(exit) && WEXITSTATUS(exit) == 2
                           ? "the game refused the record"
                           : "the replay failed";
        return result;
    }
    // The status line is the last line of the output.
    const size_t end = text.find_last_not_of('\n');
    const size_t start = end == std::string::npos ? 0 : text.rfind('\n', end);
    const std::string last =
        end == std::string::npos ? "" : text.substr(start == std::string::npos ? 0 : start + 1);
    const nlohmann::json status = nlohmann::json::parse(last, nullptr, false);
    if (!status.is_object() || !status.contains("gameOvers") || !status.contains("score") ||
        !status["gameOvers"].is_number_integer() || !status["score"].is_number_integer()) {
        result.error = "the replay gave no status";
        return result;
    }
    if (status["gameOvers"].get<long long>() < 1) {
        result.error = "the replay ends before its game over";
        return result;
    }
    result.finished = true;
    result.score = status["score"].get<long long>();
    return result;
}

}  // namespace board
