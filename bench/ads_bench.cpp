// One frame of the advertising object with all four banner slots loaded and a
// full-screen ad held on screen, the host reading what to draw each frame.
// Budget: a steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include "ads/AdmobManager.h"
#include "ads/AdsController.h"
#include "bench/alloc_counter.h"
#include "platform/ad_network.h"
#include "platform/engine.h"
#include "scenes/ads_scene.h"

using namespace engine;
namespace sdk = engine::ads;

namespace {

scenes::AdsData BenchAds() {
    scenes::AdsData a;
    a.banners = {{"b0", "i0", "Banner", "TopRight"},
                 {"b1", "i1", "Banner", "TopLeft"},
                 {"b2", "i2", "MediumRectangle", "BottomLeft"},
                 {"b3", "i3", "adaptiveSize", "Top"}};
    a.interstitials = {{"in0", "iin0"}};
    a.rewarded = {{"rw0", "irw0"}};
    a.rewardedInterstitials = {{"ri0", "iri0"}};
    a.appOpen = {"ao", "iao"};
    return a;
}

void Tick(Engine& eng, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) eng.Tick(1.0 / 60.0);
}

void BM_AdsFrame(benchmark::State& state) {
    Engine eng;
    sdk::AdNetwork::Config().policy = sdk::ShowPolicy::Hold;
    sdk::AdNetwork::Config().formats[static_cast<size_t>(sdk::AdFormat::AppOpen)].fill = 0;
    scenes::Content content;
    content.ads = BenchAds();
    auto* facade = scenes::BuildAdvertising(content)->GetComponent<AdsController>();
    Tick(eng, 7);  // consent, initialisation, the preloads
    for (int slot = 0; slot < 4; ++slot) facade->ShowBanner_Admob(slot);
    Tick(eng, 1);
    const int banners = sdk::AdNetwork::Presentation().bannerCount;
    // The ad goes over the banners; the game hides them as it opens, so show them
    // again under it to have all five on screen for the measurement.
    facade->ShowInterstitial_Admob(0);
    Tick(eng, 2);
    AdmobManager* m = facade->_admobManager.get();
    for (auto& v : m->_bannerViews)
        if (v) v->Show();
    Tick(eng, 1);
    uint64_t frames = 0;
    int drawn = 0;
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        eng.Tick(1.0 / 60.0);
        const sdk::AdPresentation& p = sdk::AdNetwork::Presentation();
        drawn = p.bannerCount + (p.fullScreen.up ? 1 : 0);
        benchmark::DoNotOptimize(drawn);
        ++frames;
    }
    const uint64_t allocs = bench::Allocations() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["banners_before_ad"] = banners;
    state.counters["layers_drawn"] = drawn;
    state.SetLabel("budget: no allocation in a steady frame");
}
BENCHMARK(BM_AdsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
