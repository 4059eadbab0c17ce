// Main-thread cost of a saved-progress read and of a coin earned through the
// declared keys, as the coin texts and the rewards pay them. Figures only; the
// budget is that of a stored-setting read (< 50 ns) and write (< 1 us).
#include <benchmark/benchmark.h>

#include "menus/SavedProgress.h"
#include "platform/prefs.h"

namespace {

using namespace engine;

// A memory store made current for the run, the previous one put back afterwards.
struct CurrentStore {
    PrefsStore store{MakeMemoryPrefsBackend()};
    PrefsStore* previous = PrefsStore::Current();
    CurrentStore() { PrefsStore::SetCurrent(&store); }
    ~CurrentStore() { PrefsStore::SetCurrent(previous); }
};

void BM_SavedProgressRead(benchmark::State& state) {
    CurrentStore s;
    SavedProgress::TotalCash.Set(500);
    for (auto _ : state) benchmark::DoNotOptimize(SavedProgress::TotalCash.Get());
    state.SetItemsProcessed(state.iterations());
}

// Each earn is a read and a write; a frame's end every 64 earns is counted in.
void BM_EarnCoins(benchmark::State& state) {
    CurrentStore s;
    uint64_t frame = 0;
    int n = 0;
    for (auto _ : state) {
        SavedProgress::EarnCoins(1);
        if (++n % 64 == 0) s.store.EndFrame(++frame);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_SavedProgressRead);
BENCHMARK(BM_EarnCoins);
