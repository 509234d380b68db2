// frostclimb-board: the leaderboard server that games report to; every score is replayed.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "board/BoardServer.h"
#include "board/RedisReplayQueue.h"
#include "board/Store.h"
#include "main/InputScript.h"
#include "platform/text/TextUtil.h"

namespace {

// Turns a command line into one of two long-running processes: a leaderboard server, or with
// --replay-only just a set of replay workers on a shared Redis stream. Options are read one by
// one, then checked and completed together, and only the finished settings are used to open the
// store, start workers and serve. Both modes block the stop signals before starting threads, then
// sleep in sigwait until SIGINT or SIGTERM. Exit status 2 means a bad command line, 1 a failure
// while starting, 0 a requested end.
const char* const USAGE =
    "usage: frostclimb-board --listen HOST:PORT [--store sqlite:PATH | --store redis://HOST:PORT]\n"
    "                        [--workers N] [--queue N] [--game [VERSION=]PATH] [--retire VERSION]\n"
    "                        [--submissions-per-minute N] [--submissions-per-address-minute N]\n"
    "                        [--players-per-address-hour N] [--players-per-address-day N]\n"
    "                        [--tickets-per-player N] [--allow-fast-plays]\n"
    "                        [--cert FILE --key FILE]\n"
    "                        [--max-connections N] [--connections-per-address N]\n"
    "                        [--claim-after SECONDS] [--replay-wait SECONDS]\n"
    "                        [--play DIR | --no-play]\n"
    "       frostclimb-board --replay-only --store redis://HOST:PORT [--workers N]\n"
    "                        [--game [VERSION=]PATH] [--claim-after SECONDS]\n"
    "Limits are shared by every server on one store; 0 turns one off.\n"
    "--allow-fast-plays ranks a play however soon after its ticket it comes (headless bots,\n"
    "tests); else one sent sooner than it takes to play is refused.\n"
    "On Redis every server puts its replays into one stream that all servers' workers and the\n"
    "--replay-only workers (on any machine) take from; --workers 0 leaves them to the others,\n"
    "--queue caps that stream (64 jobs unless given), a job whose worker is silent for\n"
    "--claim-after seconds (15) goes to another, and a request gets 503 (try again; its\n"
    "retry joins the same replay) after --replay-wait seconds (20) without a verdict.\n"
    "--play DIR serves the browser build in DIR at /play (by default the one installed beside\n"
    "the server, ../share/frostclimb/web, or ../web in the build tree); --no-play serves none.\n";

// Returns the status instead of exiting, so that a caller can write `return Fail(...)` and the
// value travels up through the optional to main.
int Fail(const std::string& message) {
    std::fprintf(stderr, "frostclimb-board: %s\n%s", message.c_str(), USAGE);
    return 2;
}

// Both bounds are inclusive. On failure `out` keeps its old value, so a default placed there
// beforehand survives.
bool ParseInt(const std::string& text, long low, long high, long& out) {
    const std::optional<int64_t> n = fc::ParseWholeNumber(text, low, high);
    if (n) out = static_cast<long>(*n);
    return n.has_value();
}

// The folder of this executable.
std::filesystem::path ExeDir(const char* argv0) {
    std::error_code ec;
    // The kernel's link gives the real path of the binary however it was started; argv[0] is only
    // what the caller passed, so it serves just when the link cannot be read.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = argv0;
    return self.parent_path();
}

// The game beside this executable, as the build puts it.
std::string GameBeside(const char* argv0) { return (ExeDir(argv0) / "frostclimb").string(); }

// What the command line asks for.
struct Options {
    // `listen`, `cert` and `key` are kept as typed; CompleteOptions splits or pairs them once
    // everything is read, because the options may come in any order.
    std::string listen, store = "sqlite:frostclimb-board.sqlite", cert, key;
    board::ServerSettings settings;
    long queue = -1;  ///< -1: four for each worker
    std::string host;
    long port = 0;
    bool replayOnly = false;
    bool playGiven = false;  ///< --play or --no-play: no looking beside the executable
    long claimAfter = -1, replayWait = -1;  ///< seconds; -1: from the replay timeout
};

// Reads the options in order; an exit status when the run ends there (help, or a bad option).
std::optional<int> ReadOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The 0 returned here is a filled optional, so main ends with success. Options before
        // --help have already been checked, and a bad one among them ends the run with 2 first.
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        // The options without a value must be handled above the check for a following argument;
        // below it, a trailing --allow-fast-plays would be refused as lacking its value.
        if (a == "--allow-fast-plays") {
            o.settings.allowFastPlays = true;
            continue;
        }
        if (a == "--replay-only") {
            o.replayOnly = true;
            continue;
        }
        if (a == "--no-play") {
            // An empty playDir alone would look like "not given" and be filled in by
            // CompleteOptions; this flag keeps it empty. Between --play and --no-play the later
            // one wins.
            o.playGiven = true;
            o.settings.playDir.clear();
            continue;
        }
        // From here on every option takes a value. A last argument such as "--listen" is told that
        // it needs one, while a stray word such as "foo" is named as unknown.
        if (i + 1 >= argc)
            return Fail(a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown option " + a);
        const std::string v = argv[++i];
        long n = 0;
        if (a == "--listen") {
            o.listen = v;
        } else if (a == "--store") {
            o.store = v;
        } else if (a == "--workers") {
            // 0 passes here because only CompleteOptions knows whether the store is on Redis,
            // where other workers can do the replays.
            if (!ParseInt(v, 0, 256, n)) return Fail("--workers needs a count 0..256");
            o.settings.workers = static_cast<int>(n);
        } else if (a == "--queue") {
            if (!ParseInt(v, 0, 100000, n)) return Fail("--queue needs a count");
            o.queue = n;
        } else if (a == "--game") {
            // The first '=' splits: "3=/opt/old" maps version 3 to /opt/old, and a plain path
            // stands for RECORD_VERSION. A path that itself contains '=' therefore needs its
            // version in front.
            const size_t eq = v.find('=');
            long version = frostclimb::RECORD_VERSION;
            if (eq != std::string::npos && !ParseInt(v.substr(0, eq), 1, 1000000, version))
                return Fail("--game needs PATH or VERSION=PATH");
            const std::string path = eq == std::string::npos ? v : v.substr(eq + 1);
            if (path.empty() || ::access(path.c_str(), X_OK) != 0)
                return Fail("--game " + path + " is not an executable");
            // Repeating --game with other versions adds games; repeating a version replaces its
            // earlier path.
            o.settings.games[static_cast<int>(version)] = path;
        } else if (a == "--retire") {
            if (!ParseInt(v, 1, 1000000, n)) return Fail("--retire needs a version");
            o.settings.retired.insert(static_cast<int>(n));
        } else if (a == "--submissions-per-minute") {
            if (!ParseInt(v, 0, 100000, n)) return Fail("--submissions-per-minute needs a count");
            o.settings.submissionsPerMinute = static_cast<int>(n);
        } else if (a == "--submissions-per-address-minute") {
            if (!ParseInt(v, 0, 1000000, n))
                return Fail("--submissions-per-address-minute needs a count");
            o.settings.submissionsPerAddressMinute = static_cast<int>(n);
        } else if (a == "--players-per-address-hour") {
            if (!ParseInt(v, 0, 1000000, n))
                return Fail("--players-per-address-hour needs a count");
            o.settings.playersPerAddressHour = static_cast<int>(n);
        } else if (a == "--players-per-address-day") {
            if (!ParseInt(v, 0, 1000000, n)) return Fail("--players-per-address-day needs a count");
            o.settings.playersPerAddressDay = static_cast<int>(n);
        } else if (a == "--tickets-per-player") {
            if (!ParseInt(v, 1, 10000, n))
                return Fail("--tickets-per-player needs a count 1..10000");
            o.settings.ticketsPerPlayer = static_cast<int>(n);
        } else if (a == "--claim-after") {
            if (!ParseInt(v, 1, 86400, n)) return Fail("--claim-after needs seconds");
            o.claimAfter = n;
        } else if (a == "--replay-wait") {
            if (!ParseInt(v, 1, 86400, n)) return Fail("--replay-wait needs seconds");
            o.replayWait = n;
        } else if (a == "--max-connections") {
            if (!ParseInt(v, 1, 1000000, n)) return Fail("--max-connections needs a count");
            o.settings.maxConnections = static_cast<unsigned>(n);
        } else if (a == "--connections-per-address") {
            if (!ParseInt(v, 1, 1000000, n)) return Fail("--connections-per-address needs a count");
            o.settings.connectionsPerAddress = static_cast<unsigned>(n);
        } else if (a == "--play") {
            std::error_code ec;
            // With the error code passed in, a path that cannot be examined counts as no folder
            // instead of throwing.
            if (v.empty() || !std::filesystem::is_directory(v, ec))
                return Fail("--play " + v + " is not a folder");
            o.playGiven = true;
            // Made absolute so that the folder stays the same whatever the working directory is
            // later.
            o.settings.playDir = std::filesystem::absolute(v, ec).lexically_normal().string();
        } else if (a == "--cert") {
            o.cert = v;
        } else if (a == "--key") {
            o.key = v;
        } else {
            return Fail("unknown option " + a);
        }
    }
    // No value means carry on: main ends only when the optional holds a status, even if that
    // status is 0.
    return std::nullopt;
}

// Checks what needs every option read and fills in what was left out; an exit status when the
// options do not go together.
std::optional<int> CompleteOptions(Options& o, const char* argv0) {
    // Only the prefix is looked at here; the address itself is parsed in QueueSettings.
    const bool redis = o.store.rfind("redis://", 0) == 0;
    if (o.replayOnly) {
        if (!redis) return Fail("--replay-only needs --store redis://HOST:PORT");
        if (!o.listen.empty()) return Fail("--replay-only serves no HTTP: no --listen");
        if (o.settings.workers < 1) return Fail("--replay-only needs --workers 1 or more");
    } else {
        const size_t colon = o.listen.rfind(':');
        if (colon == std::string::npos || colon == 0 ||
            !ParseInt(o.listen.substr(colon + 1), 1, 65535, o.port))
            return Fail("--listen needs HOST:PORT");
        o.host = o.listen.substr(0, colon);
        if (o.settings.workers < 1 && !redis)
            return Fail("--workers 0 needs a redis store, whose other workers replay");
    }
    if (o.cert.empty() != o.key.empty()) return Fail("--cert and --key go together");
    o.settings.certFile = o.cert;
    o.settings.keyFile = o.key;
    // An explicit --queue wins, even 0, as only -1 means not given. Otherwise Redis gets 64,
    // because its stream is shared by all servers, and a local queue grows with the workers: 8 of
    // them give 32.
    o.settings.queueCap = static_cast<size_t>(o.queue >= 0 ? o.queue
                                              : redis      ? 64L
                                                           : 4L * o.settings.workers);
    // The current version must have a game. Giving --game only for older versions still leads to
    // the search beside the executable.
    if (!o.settings.games.count(frostclimb::RECORD_VERSION)) {
        const std::string beside = GameBeside(argv0);
        if (::access(beside.c_str(), X_OK) != 0)
            return Fail("no game to replay with: give --game PATH");
        o.settings.games[frostclimb::RECORD_VERSION] = beside;
    }
    if (!o.playGiven) o.settings.playDir = board::DefaultPlayDir(ExeDir(argv0).string());
    return std::nullopt;
}

// Every connection is a descriptor: the soft limit goes up to the hard one, and the connection
// cap comes down to what fits beside the store's and the replays' descriptors.
void FitDescriptors(board::ServerSettings& settings) {
    rlimit limit{};
    // Without a readable limit the connection cap stays as the options set it.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Read again because raising the limit may have failed; the sum below must use what is
        // really in force.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t spare = 256;
    // With a limit of 1024 and a cap of 10000, the cap becomes 1024 - 256 = 768. At 512 or below
    // half is taken instead, since subtracting 256 from a small unsigned limit would leave little
    // or wrap around: 400 gives 200.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < settings.maxConnections + spare)
        settings.maxConnections = static_cast<unsigned>(
            limit.rlim_cur > 2 * spare ? limit.rlim_cur - spare : limit.rlim_cur / 2);
}

// SIGINT and SIGTERM end the program cleanly: blocked here, waited for by WaitForStop.
sigset_t BlockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to run before any are
    // started. A thread with these signals unblocked could take one and end the process at once,
    // past sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed then fails with EPIPE instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

// The Redis queue's settings from the options; false when the store is not on Redis.
bool QueueSettings(const Options& o, board::RedisQueueSettings& q) {
    // main also uses this result to decide whether replays go through Redis at all.
    if (!board::ParseRedisAddress(o.store, q.host, q.port)) return false;
    // Values left at -1 keep the defaults of RedisQueueSettings. The options are in seconds, the
    // queue in milliseconds: 15 becomes 15000.
    if (o.claimAfter > 0) q.claimAfterMs = o.claimAfter * 1000;
    if (o.replayWait > 0) q.waitMs = o.replayWait * 1000;
    q.backlogCap = o.settings.queueCap;
    return true;
}

// --replay-only: workers for the servers sharing the Redis store, until SIGINT or SIGTERM;
// the exit status. A replay running at the stop ends first.
int ReplayOnly(const Options& o) {
    sigset_t stopSignals = BlockStopSignals();
    board::RedisQueueSettings q;
    QueueSettings(o, q);
    {
        // Fails early when Redis is away; the workers would only retry.
        std::string error;
        // The opened queue is only a probe and is dropped at once; the workers below are given the
        // settings, not this object.
        if (!board::RedisReplayQueue::Open(q, error)) {
            std::fprintf(stderr, "frostclimb-board: %s\n", error.c_str());
            return 1;
        }
    }
    board::RedisReplayWorkers workers(q, o.settings.games, o.settings.workers);
    std::fprintf(stderr, "frostclimb-board: %d replay workers on %s\n", o.settings.workers,
                 o.store.c_str());
    int signal = 0;
    // The main thread sleeps here while the workers run. Returning destroys `workers`, which is
    // what ends them.
    sigwait(&stopSignals, &signal);
    return 0;
}

// Serves on `store` until SIGINT or SIGTERM; the exit status.
int Serve(board::Store& store, const Options& o) {
    // main has already blocked these signals; repeating it changes nothing and yields the set that
    // sigwait needs.
    sigset_t stopSignals = BlockStopSignals();

    board::BoardServer server(store, o.settings);
    if (!server.Valid()) {
        std::fprintf(stderr, "frostclimb-board: cannot use the certificate %s and key %s\n",
                     o.cert.c_str(), o.key.c_str());
        return 1;
    }
    // Start returns at once with the port, or a negative number when it could not bind; serving
    // goes on in other threads.
    if (server.Start(o.host, static_cast<int>(o.port)) < 0) {
        std::fprintf(stderr, "frostclimb-board: cannot listen on %s\n", o.listen.c_str());
        return 1;
    }
    std::fprintf(stderr, "frostclimb-board: listening on %s://%s, store %s, %d replay workers\n",
                 o.cert.empty() ? "http" : "https", o.listen.c_str(), o.store.c_str(),
                 o.settings.workers);
    if (o.settings.playDir.empty())
        std::fprintf(stderr, "frostclimb-board: /play is not served (no browser build)\n");
    else
        std::fprintf(stderr, "frostclimb-board: /play serves the browser build in %s\n",
                     o.settings.playDir.c_str());
    if (o.settings.allowFastPlays)
        std::fprintf(stderr,
                     "frostclimb-board: --allow-fast-plays: plays are ranked however soon "
                     "after their tickets they arrive\n");
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Stopped explicitly while the store, which main owns, is still open.
    server.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Set before the options are read so that --workers overrides it. hardware_concurrency may
    // return 0 and one core halves to 0, so at least one worker is kept; 8 cores give 4.
    options.settings.workers =
        static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
    if (std::optional<int> exit = ReadOptions(argc, argv, options)) return *exit;
    if (std::optional<int> exit = CompleteOptions(options, argv[0])) return *exit;
    // Leaves before a Store is opened or the connection cap is fitted: this mode needs only the
    // Redis queue and the games.
    if (options.replayOnly) return ReplayOnly(options);
    // Must come before Serve, which hands these settings to the server.
    FitDescriptors(options.settings);
    std::string error;
    std::unique_ptr<board::Store> store = board::OpenStore(options.store, error);
    if (!store) {
        std::fprintf(stderr, "frostclimb-board: %s\n", error.c_str());
        return 1;
    }
    // Before any thread starts, so that a stop signal reaches only the waiting one.
    BlockStopSignals();
    // On Redis the replays go through its stream; this server's workers take from it too.
    std::unique_ptr<board::RedisReplayWorkers> workers;
    // False for a SQLite store, which leaves `settings.replays` and `workers` unset.
    if (board::RedisQueueSettings q; QueueSettings(options, q)) {
        std::shared_ptr<board::RedisReplayQueue> queue = board::RedisReplayQueue::Open(q, error);
        if (!queue) {
            std::fprintf(stderr, "frostclimb-board: %s\n", error.c_str());
            return 1;
        }
        options.settings.replays = queue;
        // With --workers 0 this server only puts jobs into the stream and relies on workers of
        // other processes.
        if (options.settings.workers > 0)
            workers = std::make_unique<board::RedisReplayWorkers>(q, options.settings.games,
                                                                  options.settings.workers);
    }
    // The server is stopped and destroyed inside Serve. Afterwards the locals go in reverse order,
    // so the workers end before the store closes.
    return Serve(*store, options);
}
