// frostclimb_killtest: plays the game headless with the bot, play after play (each game over
// may save a new best score), and kills it with SIGKILL at a random moment, round after round;
// after every kill the saved data must open (frostclimb-prefs reads it) and its best score must
// never go down or disappear.
//
//   frostclimb_killtest [--rounds N] [--seed S] [--window-ms W] GAME PREFS
//
// Every other round kills at the first change of the log after that moment, in a write.
// Prints one line a round and the totals; exit status 0 when every round held.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

uint32_t Word(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                     : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

// The log's running checksum over `size` bytes (a multiple of 8).
void Checksum(const unsigned char* p, size_t size, bool bigEndian, uint32_t& s0, uint32_t& s1) {
    for (size_t i = 0; i < size; i += 8) {
        s0 += Word(p + i, bigEndian) + s1;
        s1 += Word(p + i + 4, bigEndian) + s0;
    }
}

struct LogState {
    int frames = 0;      // valid frames of the current generation
    int uncommitted = 0;  // valid frames after the last commit: a transaction cut short
};

// Reads the WAL beside the store as SQLite's recovery would: frames whose salts and chained
// checksums hold, up to the first that does not.
LogState ReadLog(const std::string& walPath) {
    LogState state;
    std::ifstream in(walPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 32) return state;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint32_t magic = Word(p, true);
    if ((magic & 0xfffffffe) != 0x377f0682) return state;
    const bool bigEndian = (magic & 1) != 0;
    const uint32_t pageSize = Word(p + 8, true);
    uint32_t s0 = 0, s1 = 0;
    Checksum(p, 24, bigEndian, s0, s1);
    if (s0 != Word(p + 24, true) || s1 != Word(p + 28, true)) return state;
    const size_t frameSize = 24 + size_t{pageSize};
    int sinceCommit = 0;
    for (size_t at = 32; at + frameSize <= bytes.size(); at += frameSize) {
        const unsigned char* f = p + at;
        if (Word(f + 8, true) != Word(p + 16, true) || Word(f + 12, true) != Word(p + 20, true))
            break;
        Checksum(f, 8, bigEndian, s0, s1);
        Checksum(f + 24, pageSize, bigEndian, s0, s1);
        if (s0 != Word(f + 16, true) || s1 != Word(f + 20, true)) break;
        ++state.frames;
        sinceCommit = Word(f + 4, true) != 0 ? 0 : sinceCommit + 1;
    }
    state.uncommitted = sinceCommit;
    return state;
}

// Changes with every write to the log: frames are written over old ones in place, so the
// size alone would not show them.
struct LogStamp {
    off_t size = -1;
    long seconds = 0;
    long nanoseconds = 0;
    bool operator==(const LogStamp&) const = default;
};

LogStamp Stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Runs `command` through the shell; its standard output, and its exit status in `*code`.
std::string Capture(const std::string& command, int* code) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = ::pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: frostclimb_killtest [--rounds N] [--seed S] [--window-ms W] GAME PREFS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 200;
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    int windowMs = 3000;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--rounds" || arg == "--seed" || arg == "--window-ms") && i + 1 < argc) {
            const long value = std::strtol(argv[++i], nullptr, 10);
            if (value <= 0) return Usage();
            if (arg == "--rounds") rounds = static_cast<int>(value);
            if (arg == "--seed") seed = static_cast<unsigned>(value);
            if (arg == "--window-ms") windowMs = static_cast<int>(value);
        } else if (!arg.empty() && arg[0] != '-') {
            paths.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (paths.size() != 2) return Usage();
    const std::string game = paths[0];
    const std::string prefs = paths[1];

    char pattern[] = "/tmp/frostclimb-killtest-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    const std::string store = dir + "/prefs.sqlite3";
    std::mt19937 random(seed);
    std::printf("killtest: %d rounds, seed %u, kill within %d ms, data %s\n", rounds, seed,
                windowMs, dir.c_str());

    int killed = 0, finished = 0, atWrites = 0, cutWrites = 0, raised = 0, broken = 0;
    long best = 0;
    std::string sequence;
    for (int round = 1; round <= rounds; ++round) {
        const long levelSeed = std::uniform_int_distribution<long>(1, 1L << 40)(random);
        const int killAfterUs = std::uniform_int_distribution<int>(0, windowMs * 1000)(random);
        // Else the child would write out what is buffered here a second time.
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            const std::string seedText = std::to_string(levelSeed);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execl(game.c_str(), game.c_str(), "--headless", "--autoplay", "human",
                    "--until-gameover", "100000", "--seed", seedText.c_str(), "--data-dir",
                    dir.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
        // Every other round waits on from there for the log to change and kills at once, so
        // that kills land in the middle of writes too, not only between them.
        const bool atWrite = round % 2 == 0;
        if (atWrite) {
            const auto start = std::chrono::steady_clock::now();
            const LogStamp before = Stamp(store + "-wal");
            bool changed = false;
            while (!(changed = Stamp(store + "-wal") != before) &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
            }
            atWrites += changed;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        killed += wasKilled;
        finished += !wasKilled;
        const LogState log = ReadLog(store + "-wal");
        cutWrites += wasKilled && log.uncommitted > 0;

        int code = -1;
        const std::string out =
            Capture(prefs + " --data-dir " + dir + " get BEST_SCORE 2>/dev/null", &code);
        long now = -1;
        if (code == 0) now = std::strtol(out.c_str(), nullptr, 10);
        // Before the first save there is no store, or no best score in it yet.
        const bool opened = code == 0 || (best == 0 && (code == 1));
        const bool held = opened && (now >= best || (best == 0 && now == -1));
        std::printf("round %3d: %s after %6.1f ms%s, log %3d frames%s, best %ld%s\n", round,
                    wasKilled ? "killed" : "ended ", killAfterUs / 1000.0,
                    atWrite ? " and the next write" : "", log.frames,
                    log.uncommitted > 0 ? " (cut mid-write)" : "", now,
                    held ? "" : "  <-- WENT DOWN OR VANISHED");
        if (!held) ++broken;
        if (now > best) {
            ++raised;
            if (!sequence.empty()) sequence += ' ';
            sequence += std::to_string(now);
            best = now;
        }
    }
    std::error_code ec;
    const bool setAside = [&] {
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.path().filename().string().find(".corrupt") != std::string::npos)
                return true;
        return false;
    }();
    std::printf("killtest: %d rounds, %d killed (%d just as a write began, %d left a write cut "
                "short in the log), %d ended first; best raised %d times: %s; %d rounds failed; "
                "%s\n",
                rounds, killed, atWrites, cutWrites, finished, raised, sequence.c_str(), broken,
                setAside ? "a file was set aside as corrupt" : "nothing set aside");
    fs::remove_all(dir, ec);
    return broken == 0 && !setAside ? 0 : 1;
}
