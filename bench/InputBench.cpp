// One input frame of many touches: pressed, read back as the interface reads them, moved and
// lifted. Run: build/release/bench/frostclimb_bench --benchmark_filter=Touches
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/input/Input.h"

namespace {

void BM_TouchesInOneFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fc::Input input;
    for (auto _ : state) {
        input.BeginFrame();
        for (int i = 0; i < n; ++i)
            input.PressTouch(i * 7919LL + 5, {static_cast<float>(i % 640), 1.0f});
        int64_t sum = 0;
        for (int i = 0; i < input.TouchCount(); ++i) sum += input.GetTouch(i).fingerId;
        benchmark::DoNotOptimize(sum);
        input.BeginFrame();
        for (int i = 0; i < n; ++i) input.MoveTouch(i * 7919LL + 5, {2.0f, 2.0f});
        for (int i = 0; i < n; ++i) input.ReleaseTouch(i * 7919LL + 5);
        input.BeginFrame();
        input.BeginFrame();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TouchesInOneFrame)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
