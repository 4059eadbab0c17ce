// Main-thread cost of stored-settings reads and writes, per backend.
// Figures only; the budget is < 50 ns a read and < 1 us a write.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/scratch_dir.h"
#include "platform/prefs.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

using bench::ScratchDir;

std::unique_ptr<PrefsBackend> Open(bool sqlite, const ScratchDir& dir) {
    return sqlite ? OpenSqlitePrefsBackend(dir.path) : MakeMemoryPrefsBackend();
}

// About the size of a real save: a few hundred keys.
constexpr int kKeys = 256;
// Writes per frame: enough to be a busy frame, few enough to keep the dirty set small.
constexpr int kWritesPerFrame = 64;

std::vector<std::string> Keys() {
    std::vector<std::string> k;
    for (int i = 0; i < kKeys; ++i) k.push_back("route." + std::to_string(i) + ".best");
    return k;
}

void BM_GetInt(benchmark::State& state, bool sqlite) {
    ScratchDir dir("prefs-bench");
    PrefsStore store(Open(sqlite, dir));
    const auto keys = Keys();
    for (int i = 0; i < kKeys; ++i) store.SetInt(keys[i], i);
    store.EndFrame(1);
    store.Flush();
    const std::string_view key = keys[kKeys / 2];
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt(key));
    state.SetItemsProcessed(state.iterations());
}

// Each write changes the value, so each one is recorded; the EndFrame every
// kWritesPerFrame writes is counted in, as the main thread pays for it.
void BM_SetInt(benchmark::State& state, bool sqlite) {
    ScratchDir dir("prefs-bench");
    PrefsStore store(Open(sqlite, dir));
    const auto keys = Keys();
    uint64_t frame = 0;
    int32_t value = 0;
    int k = 0;
    for (auto _ : state) {
        store.SetInt(keys[k], ++value);
        if (++k % kWritesPerFrame == 0) {
            store.EndFrame(++frame);
            if (k == kKeys) k = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
    store.Flush();  // outside the timed loop
    state.counters["frames"] = static_cast<double>(frame);
}

BENCHMARK_CAPTURE(BM_GetInt, memory, false);
BENCHMARK_CAPTURE(BM_GetInt, sqlite, true);
BENCHMARK_CAPTURE(BM_SetInt, memory, false);
BENCHMARK_CAPTURE(BM_SetInt, sqlite, true);

}  // namespace
