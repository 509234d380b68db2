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
#include "board/Store.h"
#include "main/InputScript.h"
#include "platform/text/TextUtil.h"

namespace {

const char* const USAGE =
    "usage: frostclimb-board --listen HOST:PORT [--store sqlite:PATH | --store redis://HOST:PORT]\n"
    "                        [--workers N] [--queue N] [--game [VERSION=]PATH] [--retire VERSION]\n"
    "                        [--submissions-per-minute N] [--cert FILE --key FILE]\n"
    "                        [--max-connections N] [--connections-per-address N]\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "frostclimb-board: %s\n%s", message.c_str(), USAGE);
    return 2;
}

bool ParseInt(const std::string& text, long low, long high, long& out) {
    const std::optional<int64_t> n = fc::ParseWholeNumber(text, low, high);
    if (n) out = static_cast<long>(*n);
    return n.has_value();
}

// The game beside this executable, as the build puts it.
std::string GameBeside(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = argv0;
    return (self.parent_path() / "frostclimb").string();
}

// What the command line asks for.
struct Options {
    std::string listen, store = "sqlite:frostclimb-board.sqlite", cert, key;
    board::ServerSettings settings;
    long queue = -1;  ///< -1: four for each worker
    std::string host;
    long port = 0;
};

// Reads the options in order; an exit status when the run ends there (help, or a bad option).
std::optional<int> ReadOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (i + 1 >= argc)
            return Fail(a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown option " + a);
        const std::string v = argv[++i];
        long n = 0;
        if (a == "--listen") {
            o.listen = v;
        } else if (a == "--store") {
            o.store = v;
        } else if (a == "--workers") {
            if (!ParseInt(v, 1, 256, n)) return Fail("--workers needs a count 1..256");
            o.settings.workers = static_cast<int>(n);
        } else if (a == "--queue") {
            if (!ParseInt(v, 0, 100000, n)) return Fail("--queue needs a count");
            o.queue = n;
        } else if (a == "--game") {
            const size_t eq = v.find('=');
            long version = frostclimb::RECORD_VERSION;
            if (eq != std::string::npos && !ParseInt(v.substr(0, eq), 1, 1000000, version))
                return Fail("--game needs PATH or VERSION=PATH");
            const std::string path = eq == std::string::npos ? v : v.substr(eq + 1);
            if (path.empty() || ::access(path.c_str(), X_OK) != 0)
                return Fail("--game " + path + " is not an executable");
            o.settings.games[static_cast<int>(version)] = path;
        } else if (a == "--retire") {
            if (!ParseInt(v, 1, 1000000, n)) return Fail("--retire needs a version");
            o.settings.retired.insert(static_cast<int>(n));
        } else if (a == "--submissions-per-minute") {
            if (!ParseInt(v, 1, 100000, n)) return Fail("--submissions-per-minute needs a count");
            o.settings.submissionsPerMinute = static_cast<int>(n);
        } else if (a == "--max-connections") {
            if (!ParseInt(v, 1, 1000000, n)) return Fail("--max-connections needs a count");
            o.settings.maxConnections = static_cast<unsigned>(n);
        } else if (a == "--connections-per-address") {
            if (!ParseInt(v, 1, 1000000, n)) return Fail("--connections-per-address needs a count");
            o.settings.connectionsPerAddress = static_cast<unsigned>(n);
        } else if (a == "--cert") {
            o.cert = v;
        } else if (a == "--key") {
            o.key = v;
        } else {
            return Fail("unknown option " + a);
        }
    }
    return std::nullopt;
}

// Checks what needs every option read and fills in what was left out; an exit status when the
// options do not go together.
std::optional<int> CompleteOptions(Options& o, const char* argv0) {
    const size_t colon = o.listen.rfind(':');
    if (colon == std::string::npos || colon == 0 ||
        !ParseInt(o.listen.substr(colon + 1), 1, 65535, o.port))
        return Fail("--listen needs HOST:PORT");
    o.host = o.listen.substr(0, colon);
    if (o.cert.empty() != o.key.empty()) return Fail("--cert and --key go together");
    o.settings.certFile = o.cert;
    o.settings.keyFile = o.key;
    o.settings.queueCap = static_cast<size_t>(o.queue >= 0 ? o.queue : 4L * o.settings.workers);
    if (!o.settings.games.count(frostclimb::RECORD_VERSION)) {
        const std::string beside = GameBeside(argv0);
        if (::access(beside.c_str(), X_OK) != 0)
            return Fail("no game to replay with: give --game PATH");
        o.settings.games[frostclimb::RECORD_VERSION] = beside;
    }
    return std::nullopt;
}

// Every connection is a descriptor: the soft limit goes up to the hard one, and the connection
// cap comes down to what fits beside the store's and the replays' descriptors.
void FitDescriptors(board::ServerSettings& settings) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t spare = 256;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < settings.maxConnections + spare)
        settings.maxConnections = static_cast<unsigned>(
            limit.rlim_cur > 2 * spare ? limit.rlim_cur - spare : limit.rlim_cur / 2);
}

// Serves on `store` until SIGINT or SIGTERM; the exit status.
int Serve(board::Store& store, const Options& o) {
    // SIGINT and SIGTERM end the server cleanly: blocked here, waited for on a thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    board::BoardServer server(store, o.settings);
    if (!server.Valid()) {
        std::fprintf(stderr, "frostclimb-board: cannot use the certificate %s and key %s\n",
                     o.cert.c_str(), o.key.c_str());
        return 1;
    }
    if (server.Start(o.host, static_cast<int>(o.port)) < 0) {
        std::fprintf(stderr, "frostclimb-board: cannot listen on %s\n", o.listen.c_str());
        return 1;
    }
    std::fprintf(stderr, "frostclimb-board: listening on %s://%s, store %s, %d replay workers\n",
                 o.cert.empty() ? "http" : "https", o.listen.c_str(), o.store.c_str(),
                 o.settings.workers);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    options.settings.workers =
        static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
    if (std::optional<int> exit = ReadOptions(argc, argv, options)) return *exit;
    if (std::optional<int> exit = CompleteOptions(options, argv[0])) return *exit;
    FitDescriptors(options.settings);
    std::string error;
    std::unique_ptr<board::Store> store = board::OpenStore(options.store, error);
    if (!store) {
        std::fprintf(stderr, "frostclimb-board: %s\n", error.c_str());
        return 1;
    }
    return Serve(*store, options);
}
