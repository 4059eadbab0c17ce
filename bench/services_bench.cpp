// Main-thread cost of the simulated services: a fetch and activation of the
// shipped remote document, and a batch of 1,000 analytics events handed to the
// writer thread. Figures only; the budget is under 1 ms for both together.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/scratch_dir.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/remote_config.h"
#include "platform/task.h"
#include "scenes/content.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

using bench::ScratchDir;

// Everything the main thread does for one fetch-and-activate: the call, the
// read of the local document, the answer at the delivery point, the activation.
void BM_FetchAndActivateShippedTemplate(benchmark::State& state) {
    Engine eng;
    RemoteConfigServer::UseSource((scenes::DefaultContentDir() / "remote_config.json").string());
    RemoteConfigServer::SetLatency(0);
    MainThreadQueue& queue = MainThreadQueue::Current();
    for (auto _ : state) {
        Task<> fetch = RemoteConfig::FetchAsync(0);
        queue.Deliver();
        Task<bool> activate = RemoteConfig::ActivateAsync();
        queue.Deliver();
        if (!fetch.IsCompletedSuccessfully() || !activate.IsCompleted()) state.SkipWithError("the fetch did not complete");
        benchmark::DoNotOptimize(activate.Result());
    }
}
BENCHMARK(BM_FetchAndActivateShippedTemplate)->Unit(benchmark::kMicrosecond);

// 1,000 ad-style events, as the game names them, with the batches handed over
// every 20 events; the writing happens on the writer thread.
void BM_ThousandAnalyticsEvents(benchmark::State& state) {
    ScratchDir dir("services-bench");
    Engine eng;
    AnalyticsStore::WriteTo(dir.path);
    const std::string name = "adValue.CurrencyCode = USD";
    const std::string parameter = ", adValue.Value = 1200";
    const std::string value = ", Formate = Interstitial, Unit = ca-app-pub-test/1033173712";
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) AppAnalytics::LogEvent(name, parameter, value);
        AnalyticsStore::Flush();
        state.PauseTiming();
        AnalyticsStore::FlushAndWait();  // the writer's time is not the main thread's
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandAnalyticsEvents)->Unit(benchmark::kMicrosecond);

}  // namespace
