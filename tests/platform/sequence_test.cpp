/*
 * Checks how coroutines started on a component resume against game time, real time and frames, and
 * what ends them early; the later tests turn to delayed calls, weak references, event listeners
 * and engine hooks. The Harness moves time on, while the coroutines report through pointers to the
 * test's locals, which must therefore stay alive as long as frames are run. A coroutine belongs to
 * the component that started it and is destroyed when that component's object is destroyed or
 * hidden.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/event.h"
#include "platform/log.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Has no behaviour of its own; the tests need some component to start coroutines on.
class Host : public Component {
public:
    ENGINE_COMPONENT(Host)
};

// Sets a flag when its sequence frame is destroyed, to see locals' destructors run.
struct Guard {
    // Shared with the test, so the flag exists whichever goes first, the coroutine frame or the
    // test's own copy. Null is allowed for callers that don't watch it.
    std::shared_ptr<bool> flag;
    ~Guard() {
        if (flag) *flag = true;
    }
};

// Both wait helpers note the real time at which they end, so a game-time wait and a real-time wait
// can be compared on one clock.
Coroutine WaitGame(double s, double* doneAt) {
    co_await WaitSeconds{s};
    *doneAt = Time::RealTime();
}
Coroutine WaitReal(double s, double* doneAt) {
    co_await WaitRealSeconds{s};
    *doneAt = Time::RealTime();
}
Coroutine Forever(std::shared_ptr<bool> destroyed, int* ticks) {
    // As a local of the coroutine frame it is destroyed with the frame, the one way out of the
    // endless loop below.
    Guard g{std::move(destroyed)};
    for (;;) {
        // The wait comes before the count, so starting adds nothing and ticks equals the number of
        // frames run since.
        co_await NextFrame{};
        ++*ticks;
    }
}

Host* MakeHost(const char* name = "host") { return GameObject::Create(name)->AddComponent<Host>(); }

}  // namespace

// Time scale 0.5: 2 s of game time take 4 s of real time; at 0 the wait stands still,
// while a real-time wait goes on either way.
struct ScaleCase {
    float scale;
    // Real seconds. At half speed 3.9 and 4.1 lie just either side of the 4 s that the 2 s game
    // wait takes.
    double runFor;
    bool gameDone;
    bool realDone;
};
class WaitClockTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(WaitClockTest, GameWaitsFollowTheScaleRealWaitsDoNot) {
    const ScaleCase c = GetParam();
    Harness h;
    Host* host = MakeHost();
    h.Frame();
    Time::SetTimeScale(c.scale);
    h.Frame();  // the scale applies from this frame
    double gameAt = -1, realAt = -1;
    const double t0 = Time::RealTime();
    host->StartCoroutine(WaitGame(2.0, &gameAt));
    host->StartCoroutine(WaitReal(2.0, &realAt));
    h.Run(c.runFor);
    // The times start at -1 and stay there while the wait has not ended.
    EXPECT_EQ(gameAt >= 0, c.gameDone);
    EXPECT_EQ(realAt >= 0, c.realDone);
    // Also keeps the row with scale 0 away from the division.
    if (c.gameDone) {
        EXPECT_NEAR(gameAt - t0, 2.0 / c.scale, 1e-6);
    }
    if (c.realDone) {
        EXPECT_NEAR(realAt - t0, 2.0, 1e-6);
    }
}
INSTANTIATE_TEST_SUITE_P(Scales, WaitClockTest,
                         ::testing::Values(ScaleCase{1.0f, 2.5, true, true}, ScaleCase{0.5f, 3.9, false, true},
                                           ScaleCase{0.5f, 4.1, true, true}, ScaleCase{0.0f, 30.0, false, true}));

TEST(Sequences, TimeScaleChangeAppliesFromTheNextFrame) {
    Harness h;
    h.Frame();
    Time::SetTimeScale(0);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0);
    // TimeScale gives the value just set, FrameTimeScale the one the current frame runs with.
    EXPECT_FLOAT_EQ(Time::FrameTimeScale(), 1);
    const double g = Time::GameTime();
    h.Frame();
    EXPECT_EQ(Time::GameTime(), g);
    EXPECT_EQ(Time::DeltaTime(), 0);
    EXPECT_GT(Time::UnscaledDeltaTime(), 0);
}

TEST(Sequences, EndWithTheirOwnerAndRunTheirDestructors) {
    enum class End { Destroy, Deactivate, DeactivateParent, Stop, StopAll };
    for (End how : {End::Destroy, End::Deactivate, End::DeactivateParent, End::Stop, End::StopAll}) {
        Harness h;
        auto* parent = GameObject::Create("parent");
        auto* host = GameObject::Create("host", parent)->AddComponent<Host>();
        h.Frame();
        auto destroyed = std::make_shared<bool>(false);
        int ticks = 0;
        CoroutineHandle handle = host->StartCoroutine(Forever(destroyed, &ticks));
        h.Frames(3);
        EXPECT_EQ(ticks, 3);
        EXPECT_TRUE(host->IsRunning(handle));
        switch (how) {
            // Destroy leaves OnDestroy to the end of the frame, but the coroutine must be gone by
            // the time it returns, as the check after the switch runs no frame in between.
            case End::Destroy: Destroy(host->gameObject()); break;
            case End::Deactivate: host->gameObject()->SetActive(false); break;
            case End::DeactivateParent: parent->SetActive(false); break;
            case End::Stop: host->StopCoroutine(handle); break;
            case End::StopAll: host->StopAllCoroutines(); break;
        }
        EXPECT_TRUE(*destroyed) << "frame destroyed at once, case " << int(how);
        h.Frames(3);
        EXPECT_EQ(ticks, 3) << "case " << int(how);
        EXPECT_EQ(h.engine().SequenceCount(), 0u);
    }
}

TEST(Sequences, ASequenceMayDestroyItsOwnObject) {
    Harness h;
    Host* host = MakeHost();
    h.Frame();
    auto destroyed = std::make_shared<bool>(false);
    bool after = false;
    // The lambda captures nothing and takes parameters instead: parameters are copied into the
    // coroutine frame, whereas captures would stay in the temporary lambda, which is gone once
    // this statement ends.
    host->StartCoroutine([](GameObject* self, std::shared_ptr<bool> d, bool* after) -> Coroutine {
        Guard g{std::move(d)};
        co_await NextFrame{};
        // The coroutine is executing while its owner is destroyed, so its frame can't be freed
        // under it here. It must get no further than the next wait, which leaves the flag after it
        // false.
        Destroy(self);
        co_await NextFrame{};
        *after = true;
    }(host->gameObject(), destroyed, &after));
    h.Frames(4);
    EXPECT_TRUE(*destroyed);
    EXPECT_FALSE(after);
}

TEST(Sequences, ConditionsAreTestedOncePerFrameFromTheNextFrame) {
    Harness h;
    Host* host = MakeHost();
    h.Frame();
    int tests = 0;
    bool open = false, passed = false;
    host->StartCoroutine([](int* tests, bool* open, bool* passed) -> Coroutine {
        co_await WaitUntil{[=] {
            ++*tests;
            return *open;
        }};
        *passed = true;
    }(&tests, &open, &passed));
    EXPECT_EQ(tests, 0);
    h.Frames(5);
    EXPECT_EQ(tests, 5);
    open = true;
    // The sixth test finds the condition true, and the coroutine goes on within that same frame.
    h.Frame();
    EXPECT_TRUE(passed);
    EXPECT_EQ(tests, 6);
}

TEST(Sequences, NestedSequenceRunsToItsEndBeforeTheCallerGoesOn) {
    Harness h;
    Host* host = MakeHost();
    h.Frame();
    std::vector<std::string> log;
    auto inner = [](std::vector<std::string>* log) -> Coroutine {
        log->push_back("inner start");
        co_await WaitSeconds{1};
        log->push_back("inner end");
    };
    // The inner lambda is passed by value, so a copy lives in the outer coroutine's frame and is
    // still there when it is called.
    host->StartCoroutine([](std::vector<std::string>* log, decltype(inner) inner) -> Coroutine {
        log->push_back("outer start");
        co_await inner(log);
        log->push_back("outer end");
    }(&log, inner));
    EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"})) << "runs at once to the first wait";
    // 0.9 s is short of the inner 1 s wait; 0.2 s more passes it, and the caller then resumes
    // without a wait of its own.
    h.Run(0.9);
    EXPECT_EQ(log.size(), 2u);
    h.Run(0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
}

TEST(Sequences, InvokeCallsAfterAGameTimeDelay) {
    Harness h;
    Host* host = MakeHost();
    h.Frame();
    int calls = 0;
    host->Invoke([&] { ++calls; }, 1.0);
    h.Run(0.95);
    EXPECT_EQ(calls, 0);
    h.Run(0.1);
    EXPECT_EQ(calls, 1);
}

TEST(Sequences, CannotStartOnAHiddenObject) {
    Harness h;
    Host* host = MakeHost();
    h.Frame();
    host->gameObject()->SetActive(false);
    // Empties the log so that the message found below can come from this start alone.
    Debug::Clear();
    int ticks = 0;
    // A refused start still returns a handle, and that handle reads as not running.
    EXPECT_FALSE(host->IsRunning(host->StartCoroutine(Forever(nullptr, &ticks))));
    EXPECT_TRUE(Debug::Contains("inactive"));
}

// A static instance or a callback kept past its scene reads empty instead of dangling.
class Service : public Component {
public:
    ENGINE_COMPONENT(Service)
    static inline Ref<Service> instance;
    int rewards = 0;
    void Awake() override {
        // The first instance keeps the place. Once it is destroyed the reference reads empty, so a
        // later one can take over.
        if (!instance) instance = this;
    }
    void Reward() { ++rewards; }
};

TEST(References, StaticInstanceAndBoundCallbacksReadEmptyAfterDestroy) {
    Harness h;
    auto* s = GameObject::Create("svc")->AddComponent<Service>();
    h.Frame();
    ASSERT_EQ(Service::instance.get(), s);
    Event<> rewarded;
    rewarded.AddListener(Bind(s, &Service::Reward), "Service.Reward");
    rewarded.Invoke();
    EXPECT_EQ(s->rewards, 1);
    Destroy(s->gameObject());
    h.Frame();
    EXPECT_FALSE(Service::instance);
    rewarded.Invoke();  // must not touch freed memory (the sanitizer run checks)
    // The listener remains registered after its target has gone; invoking it just has no effect.
    EXPECT_EQ(rewarded.Labels(), std::vector<std::string>{"Service.Reward"});
}

TEST(Events, TokensRemoveOneListenerAndRemovalDuringInvokeIsSafe) {
    Event<int> e;
    int a = 0, b = 0;
    uint64_t ta = e.AddListener([&](int v) { a += v; });
    uint64_t tb = 0;
    // The lambda holds tb by reference because the token is known only after AddListener returns.
    // It removes itself in the first Invoke, so b stays at 2 while a reaches 2 + 3 = 5.
    tb = e.AddListener([&](int v) {
        b += v;
        e.RemoveListener(tb);
    });
    e.Invoke(2);
    e.Invoke(3);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 2);
    e.RemoveListener(ta);
    EXPECT_EQ(e.ListenerCount(), 0u);
}

TEST(Hooks, AddedAndRemovedWhileHooksRun) {
    Harness h;
    int first = 0, added = 0;
    uint64_t self = 0;
    self = h.engine().AddFixedStepHook([&](double) {
        ++first;
        // Adding one and removing itself mid-step must not disturb the running hook.
        h.engine().AddFixedStepHook([&](double) { ++added; });
        h.engine().RemoveHook(self);
    });
    h.Frames(3);
    EXPECT_EQ(first, 1);
    // Three frames give three calls: one in the step that added the hook and two in the steps
    // after it.
    EXPECT_EQ(added, 2 + 1) << "the new hook runs from the same step on";
}
