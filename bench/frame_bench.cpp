// One engine frame with 2,000 objects, 500 updating components and 50 running sequences.
// Budget: a steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "platform/engine.h"

using namespace engine;

namespace {

class Spinner : public Component {
public:
    ENGINE_COMPONENT(Spinner)
    float speed = 1;
    void Update() override { transform().Rotate({0, speed * Time::DeltaTime(), 0}); }
};

// Overrides no Update, so it gives an object a component without adding to the updating ones.
class Idle : public Component {
public:
    ENGINE_COMPONENT(Idle)
};

class Blinker : public Component {
public:
    ENGINE_COMPONENT(Blinker)
    int blinks = 0;
    void Start() override { StartCoroutine(Blink()); }
    // Never finishes, so each started sequence keeps running through the measurement. A cycle goes
    // through both kinds of wait, the timed one and the one for the next frame.
    Coroutine Blink() {
        for (;;) {
            co_await WaitSeconds{0.25};
            ++blinks;
            co_await NextFrame{};
        }
    }
};

void BuildWorld() {
    // 200 roots with 9 children each: 2,000 objects.
    int updating = 0, sequences = 0;
    for (int r = 0; r < 200; ++r) {
        auto* root = GameObject::Create("root" + std::to_string(r));
        for (int c = 0; c < 9; ++c) {
            auto* child = GameObject::Create("child" + std::to_string(c), root);
            // Children 0, 3 and 6 of a root qualify, which would give 600 over 200 roots; the cap
            // ends it at 500, after two in root166. All other children get Idle.
            if (updating < 500 && c % 3 == 0) {
                child->AddComponent<Spinner>();
                ++updating;
            } else {
                child->AddComponent<Idle>();
            }
        }
        // Roots 0, 4, 8 up to 196 make exactly 50.
        if (sequences < 50 && r % 4 == 0) {
            root->AddComponent<Blinker>();
            ++sequences;
        }
    }
}

void BM_Frame(benchmark::State& state) {
    Engine eng;
    BuildWorld();
    // 120 ticks are two simulated seconds, enough for several 0.25 s blinks, so first-time
    // allocations fall before the count is read.
    for (int i = 0; i < 120; ++i) eng.Tick(1.0 / 60.0);  // settle: set-up, first waits
    uint64_t frames = 0;
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        eng.Tick(1.0 / 60.0);
        ++frames;
    }
    const uint64_t allocs = bench::Allocations() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    // Read from the engine after the loop, so the report shows how many sequences were really
    // running.
    state.counters["sequences"] = static_cast<double>(eng.SequenceCount());
    state.SetLabel("budget: no allocation in a steady frame");
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
