// The whole campaign played headless by the autopilot, menus and all, as CI
// plays it. Goals: at least 1000 times real time on one core, and a peak
// resident size under 32 MB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/autopilot.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "scenes/content.h"
#include "scenes/scenes.h"

namespace {

// Content is loaded once, outside the timed loop. If loading or a campaign fails, the benchmark is
// marked as skipped with the error text and returns before setting the counters.
void BM_AutopilotCampaign(benchmark::State& state) {
    scenes::Content content;
    std::string error;
    if (!scenes::LoadContent(scenes::DefaultContentDir(), content, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        app::ResetPeakMemory();
        engine::EngineConfig config;
        // A new in-memory store for each pass, so no saved progress carries over. The config is
        // built inside the loop because the call below moves it away.
        config.prefs = engine::MakeMemoryPrefsBackend();
        app::AutopilotSummary s;
        std::ostringstream out, err;
        // The lambda holds the content by reference, which is valid because the content is
        // declared outside the loop.
        const int status = app::RunCampaign(app::ScenarioGame{std::move(config), [&] { scenes::RegisterGameScenes(content); }},
                                            app::LevelRange{1, app::kCampaignLevels}, s, out, err);
        if (status != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        state.counters["levels"] = s.completed;
        state.counters["x_real_time"] = s.ratio();
        state.counters["frames"] = static_cast<double>(s.frames);
        // Kilobytes to megabytes: 32768 would show as 32.0, the limit of the goal.
        state.counters["peak_MB"] = static_cast<double>(s.peakMemoryKb) / 1024.0;
        std::printf("campaign: %d levels, %.0f game s in %.2f wall s = %.0fx real time (goal >= 1000x), %lld frames, "
                    "peak memory %.1f MB (goal < 32 MB)\n",
                    s.completed, s.gameSeconds, s.wallSeconds, s.ratio(), s.frames,
                    static_cast<double>(s.peakMemoryKb) / 1024.0);
    }
}
// One pass is a whole campaign, so the count is fixed at one and the library does not repeat it to
// gather time.
BENCHMARK(BM_AutopilotCampaign)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
