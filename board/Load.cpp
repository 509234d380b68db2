// frostclimb-board-load: fills a board's store with made-up players and scores for the load
// bench, straight into the store: no tickets, no replays. The server has no such switch.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "board/Secrets.h"
#include "board/Store.h"
#include "platform/text/TextUtil.h"

namespace {

const char* const USAGE =
    "usage: frostclimb-board-load --store sqlite:PATH|redis://HOST:PORT [--players N] [--scores N]\n"
    "                             [--version V]\n";

bool ParseCount(const std::string& s, long& out) {
    const std::optional<int64_t> n = fc::ParseWholeNumber(s, 1, 999999999);
    if (n) out = static_cast<long>(*n);
    return n.has_value();
}

}  // namespace

int main(int argc, char** argv) {
    std::string where;
    long players = 10000, scores = 100000, version = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "frostclimb-board-load: %s needs a value\n%s", a.c_str(), USAGE);
            return 2;
        }
        const std::string v = argv[++i];
        bool ok = true;
        if (a == "--store") where = v;
        else if (a == "--players") ok = ParseCount(v, players);
        else if (a == "--scores") ok = ParseCount(v, scores);
        else if (a == "--version") ok = ParseCount(v, version);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "frostclimb-board-load: bad %s %s\n%s", a.c_str(), v.c_str(), USAGE);
            return 2;
        }
    }
    if (where.empty()) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    std::string error;
    std::unique_ptr<board::Store> store = board::OpenStore(where, error);
    if (!store) {
        std::fprintf(stderr, "frostclimb-board-load: %s\n", error.c_str());
        return 1;
    }
    std::mt19937_64 random(14);
    std::vector<board::Player> made;
    for (long i = 0; i < players; ++i) {
        const std::string id = "load" + std::to_string(i);
        // Tokens nobody knows: these players can only be read.
        made.push_back({id, "Loaded-" + std::to_string(i), board::Sha256Hex(board::RandomHex(32))});
    }
    // Scores like a real board's: most low, few high, many ties.
    std::gamma_distribution<double> shape(2.0, 15.0);
    std::uniform_int_distribution<long> who(0, players - 1);
    std::vector<std::pair<size_t, long long>> rows;
    for (long i = 0; i < scores; ++i)
        rows.push_back({static_cast<size_t>(who(random)), static_cast<long long>(shape(random))});
    // A transaction for each batch of players with their scores: one for a million would keep
    // the whole load in the log until its end.
    const size_t batch = 20000;
    std::vector<std::vector<std::pair<size_t, long long>>> batches((made.size() + batch - 1) /
                                                                   batch);
    std::vector<long long> best(made.size(), -1);
    for (const auto& [index, score] : rows) {
        batches[index / batch].push_back({index % batch, score});
        best[index] = std::max(best[index], score);
    }
    try {
        for (size_t b = 0; b < batches.size(); ++b) {
            const auto first = made.begin() + static_cast<long>(b * batch);
            const std::vector<board::Player> some(
                first, first + static_cast<long>(std::min(batch, made.size() - b * batch)));
            store->BulkLoad(static_cast<int>(version), some, batches[b]);
        }
    } catch (const board::StoreError& e) {
        std::fprintf(stderr, "frostclimb-board-load: %s\n", e.what());
        return 1;
    }
    std::printf("frostclimb-board-load: wrote %ld players and %ld scores straight into %s "
                "(version %ld; bulk loaded, not replayed)\n",
                players, scores, where.c_str(), version);
    // For a bench that asks for the standing that costs most to count.
    size_t lowest = made.size();
    for (size_t i = 0; i < made.size(); ++i)
        if (best[i] >= 0 && (lowest == made.size() || best[i] < best[lowest])) lowest = i;
    if (lowest < made.size()) std::printf("lowest-ranked player: %s\n", made[lowest].id.c_str());
    return 0;
}
