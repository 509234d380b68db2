// frostclimb-board: the leaderboard server that games report to; every score is replayed.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "board/BoardServer.h"
#include "board/Store.h"
#include "main/InputScript.h"

namespace {

const char* const USAGE =
    "usage: frostclimb-board --listen HOST:PORT [--store sqlite:PATH | --store redis://HOST:PORT]\n"
    "                        [--workers N] [--queue N] [--game [VERSION=]PATH] [--retire VERSION]\n"
    "                        [--submissions-per-minute N] [--cert FILE --key FILE]\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "frostclimb-board: %s\n%s", message.c_str(), USAGE);
    return 2;
}

bool ParseInt(const std::string& text, long low, long high, long& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stol(text);
    return out >= low && out <= high;
}

// The game beside this executable, as the build puts it.
std::string GameBeside(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = argv0;
    return (self.parent_path() / "frostclimb").string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen, store = "sqlite:frostclimb-board.sqlite", cert, key;
    board::ServerSettings settings;
    settings.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
    long queue = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (i + 1 >= argc) return Fail(a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown option " + a);
        const std::string v = argv[++i];
        long n = 0;
        if (a == "--listen") {
            listen = v;
        } else if (a == "--store") {
            store = v;
        } else if (a == "--workers") {
            if (!ParseInt(v, 1, 256, n)) return Fail("--workers needs a count 1..256");
            settings.workers = static_cast<int>(n);
        } else if (a == "--queue") {
            if (!ParseInt(v, 0, 100000, n)) return Fail("--queue needs a count");
            queue = n;
        } else if (a == "--game") {
            const size_t eq = v.find('=');
            long version = frostclimb::RECORD_VERSION;
            if (eq != std::string::npos && !ParseInt(v.substr(0, eq), 1, 1000000, version))
                return Fail("--game needs PATH or VERSION=PATH");
            const std::string path = eq == std::string::npos ? v : v.substr(eq + 1);
            if (path.empty() || ::access(path.c_str(), X_OK) != 0)
                return Fail("--game " + path + " is not an executable");
            settings.games[static_cast<int>(version)] = path;
        } else if (a == "--retire") {
            if (!ParseInt(v, 1, 1000000, n)) return Fail("--retire needs a version");
            settings.retired.insert(static_cast<int>(n));
        } else if (a == "--submissions-per-minute") {
            if (!ParseInt(v, 1, 100000, n)) return Fail("--submissions-per-minute needs a count");
            settings.submissionsPerMinute = static_cast<int>(n);
        } else if (a == "--cert") {
            cert = v;
        } else if (a == "--key") {
            key = v;
        } else {
            return Fail("unknown option " + a);
        }
    }
    const size_t colon = listen.rfind(':');
    long port = 0;
    if (colon == std::string::npos || colon == 0 || !ParseInt(listen.substr(colon + 1), 1, 65535, port))
        return Fail("--listen needs HOST:PORT");
    if (cert.empty() != key.empty()) return Fail("--cert and --key go together");
    settings.certFile = cert;
    settings.keyFile = key;
    settings.queueCap = static_cast<size_t>(queue >= 0 ? queue : 4L * settings.workers);
    if (!settings.games.count(frostclimb::RECORD_VERSION)) {
        const std::string beside = GameBeside(argv[0]);
        if (::access(beside.c_str(), X_OK) != 0)
            return Fail("no game to replay with: give --game PATH");
        settings.games[frostclimb::RECORD_VERSION] = beside;
    }

    std::string error;
    std::unique_ptr<board::Store> opened = board::OpenStore(store, error);
    if (!opened) {
        std::fprintf(stderr, "frostclimb-board: %s\n", error.c_str());
        return 1;
    }
    // SIGINT and SIGTERM end the server cleanly: blocked here, waited for on a thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    board::BoardServer server(*opened, settings);
    if (!server.Valid()) {
        std::fprintf(stderr, "frostclimb-board: cannot use the certificate %s and key %s\n",
                     cert.c_str(), key.c_str());
        return 1;
    }
    const std::string host = listen.substr(0, colon);
    if (server.Start(host, static_cast<int>(port)) < 0) {
        std::fprintf(stderr, "frostclimb-board: cannot listen on %s\n", listen.c_str());
        return 1;
    }
    std::fprintf(stderr, "frostclimb-board: listening on %s://%s, store %s, %d replay workers\n",
                 cert.empty() ? "http" : "https", listen.c_str(), store.c_str(), settings.workers);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
