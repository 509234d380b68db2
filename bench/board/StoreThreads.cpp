// frostclimb-board-store-bench: the store's own cost, without HTTP: a player's lookup and
// standing, and the top ten, asked for by 1, 2, 4 and 8 threads at once on a filled store (the
// bulk loader's). With --forget-ranks (SQLite only) it first drops the rank counts, as a file
// from before them has none, and times the open that counts them again (--open-only: then stops).
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board/Store.h"

namespace {

using Clock = std::chrono::steady_clock;

bool ForgetRanks(const std::string& path) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db,
                                 "DROP TRIGGER rank_added; DROP TRIGGER rank_removed; "
                                 "DROP TRIGGER rank_raised; DROP TABLE rank_counts;",
                                 nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "frostclimb-board-store-bench: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string where, player;
    int version = 1;
    double seconds = 2;
    bool forget = false, openOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--forget-ranks")
            forget = true;
        else if (a == "--open-only")
            openOnly = true;
        else if (a == "--version" && i + 1 < argc)
            version = std::stoi(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else if (where.empty())
            where = a;
        else
            player = a;
    }
    if (where.empty() || player.empty()) {
        std::fprintf(stderr,
                     "usage: frostclimb-board-store-bench sqlite:PATH|redis://HOST:PORT PLAYER "
                     "[--version V] [--seconds S] [--forget-ranks] [--open-only]\n");
        return 2;
    }
    // As the store's open does, but before this tool's own first use of SQLite: after it the
    // library refuses, and its memory lock makes the threads take turns.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (forget && (where.rfind("sqlite:", 0) != 0 || !ForgetRanks(where.substr(7)))) return 1;
    std::string error;
    const auto opening = Clock::now();
    std::unique_ptr<board::Store> store = board::OpenStore(where, error);
    if (!store) {
        std::fprintf(stderr, "frostclimb-board-store-bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("open%s: %.1f ms\n", forget ? " (counting the ranks afresh)" : "",
                std::chrono::duration<double, std::milli>(Clock::now() - opening).count());
    const board::Standing standing = store->StandingOf(version, player);
    std::printf("%s: best %lld, rank %lld of %lld\n", player.c_str(), standing.best, standing.rank,
                standing.players);
    if (openOnly) return 0;
    struct Call {
        const char* name;
        void (*run)(board::Store&, int, const std::string&);
    };
    const Call calls[] = {
        {"lookup and standing",
         [](board::Store& s, int v, const std::string& p) {
             s.FindPlayer(p);
             s.StandingOf(v, p);
         }},
        {"top ten",
         [](board::Store& s, int v, const std::string&) {
             long long players = 0;
             s.Top(v, 10, players);
         }},
    };
    for (const Call& call : calls)
        for (int threads : {1, 2, 4, 8}) {
            std::atomic<long> done{0};
            std::atomic<bool> stop{false};
            std::vector<std::thread> running;
            for (int t = 0; t < threads; ++t)
                running.emplace_back([&] {
                    for (; !stop; ++done) call.run(*store, version, player);
                });
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            stop = true;
            for (std::thread& t : running) t.join();
            const double rate = static_cast<double>(done) / seconds;
            std::printf("%-20s %d threads: %8.0f a second, %6.1f us each\n", call.name, threads,
                        rate, 1e6 * threads / rate);
        }
    return 0;
}
