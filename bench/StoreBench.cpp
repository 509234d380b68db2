// The saved data's open and commit: what the start and a save cost the frame loop.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <stdlib.h>

#include "platform/storage/KeyValueStore.h"

namespace {

std::string MakeFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "frostclimb-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// Opening the store the game saved before: three values, nothing to change.
void BM_StoreOpen(benchmark::State& state) {
    const std::string dir = MakeFolder();
    {
        auto store = fc::KeyValueStore::Open(dir);
        for (const char* key : {"BEST_SCORE", "SETTING_SOUND", "SETTING_TIP"}) store->SetString(key, "1");
        store->Commit();
    }
    for (auto _ : state) {
        auto store = fc::KeyValueStore::Open(dir);
        benchmark::DoNotOptimize(store->GetString("BEST_SCORE"));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMicrosecond);

// A first start: the folder empty.
void BM_StoreOpenFresh(benchmark::State& state) {
    const std::string dir = MakeFolder();
    for (auto _ : state) {
        auto store = fc::KeyValueStore::Open(dir);
        store->SetString("BEST_SCORE", "0");
        store->Commit();
        state.PauseTiming();
        store.reset();
        std::filesystem::remove(dir + "/prefs.sqlite3");
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreOpenFresh)->Unit(benchmark::kMicrosecond);

// One save of a new best score, as the game makes it at a game over.
void BM_StoreCommit(benchmark::State& state) {
    const std::string dir = MakeFolder();
    auto store = fc::KeyValueStore::Open(dir);
    int score = 0;
    int failed = 0;
    for (auto _ : state) {
        store->SetString("BEST_SCORE", std::to_string(++score));
        failed += !store->Commit();
    }
    state.counters["failed"] = failed;
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreCommit)->Unit(benchmark::kMicrosecond);

}  // namespace
