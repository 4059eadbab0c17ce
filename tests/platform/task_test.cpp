/*
 * Checks when results and time changes reach game code. Task continuations and work posted by
 * other threads are held back until a delivery point in a frame and then run on the main thread,
 * so a test has to run a frame before it sees their effect. The remaining tests cover freezes that
 * stop game time and a device clock that runs apart from it. An inbox or a freeze may outlive its
 * engine, and must then leave the next engine alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/device_clock.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/time.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// FrameRecorder writes through this without a null test, so it must be set before the first frame
// that updates one and cleared after the last.
std::vector<std::string>* g_order = nullptr;

// Writes into the order list from Update and from a sequence, each frame.
class FrameRecorder : public Component {
public:
    ENGINE_COMPONENT(FrameRecorder)
    void Start() override { StartCoroutine(Loop()); }
    void Update() override { g_order->push_back("update"); }
    // Needs no exit condition, since the coroutine ends with its component.
    Coroutine Loop() {
        for (;;) {
            co_await NextFrame{};
            g_order->push_back("sequence");
        }
    }
};

}  // namespace

TEST(TaskTest, AnswersLandBetweenUpdateAndSequencesNeverInsideTheCall) {
    Harness h;
    std::vector<std::string> order;
    g_order = &order;
    GameObject::Create("Recorder")->AddComponent<FrameRecorder>();
    h.Frame();

    TaskCompletionSource<int> source;
    Task<int> task = source.task();
    task.ContinueWithOnMainThread([&](const Task<int>& t) { order.push_back("answer " + std::to_string(t.Result())); });
    // The closure holds a copy of source, which ends the same task that was taken from the
    // original. The 0.05 s falls within the 0.1 s run below.
    MainThreadQueue::Current().PostAt(Time::RealTime() + 0.05, [source]() mutable { source.SetResult(7); });
    order.clear();
    h.Run(0.1);
    auto at = std::find(order.begin(), order.end(), "answer 7");
    ASSERT_NE(at, order.end());
    // Both neighbours of the answer are read next, and stepping back from the first entry would be
    // undefined.
    ASSERT_NE(at, order.begin());
    EXPECT_EQ(*(at - 1), "update");
    EXPECT_EQ(*(at + 1), "sequence");

    // Attached to a task that has ended: still not at once, but at the next delivery point.
    bool ran = false;
    task.ContinueWithOnMainThread([&](const Task<int>&) { ran = true; });
    EXPECT_FALSE(ran);
    h.Frame();
    EXPECT_TRUE(ran);
    g_order = nullptr;
}

TEST(TaskTest, EndsOnceWithItsStatusAndContinuationsChain) {
    Harness h;
    TaskCompletionSource<int> faulted;
    EXPECT_TRUE(faulted.SetException("no network"));
    EXPECT_FALSE(faulted.SetResult(3));  // only the first end counts
    Task<int> t = faulted.task();
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_TRUE(t.IsFaulted());
    EXPECT_FALSE(t.IsCompletedSuccessfully());
    // Asking a faulted task for its result gives the default value, here 0, so callers have to
    // look at the status to tell it from a real 0.
    EXPECT_EQ(t.Result(), 0);
    EXPECT_EQ(t.Error(), "no network");

    std::vector<int> order;
    Task<> second = t.ContinueWithOnMainThread([&](const Task<int>&) { order.push_back(1); });
    // This reports on the first continuation, not on the faulted task: that continuation ran to
    // its end, so 2 is added and not -2.
    second.ContinueWithOnMainThread([&](const Task<>& s) { order.push_back(s.IsCompletedSuccessfully() ? 2 : -2); });
    h.Frames(3);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(TaskTest, WorkerThreadAnswersAreDeliveredOnTheMainThread) {
    // Declared outside the block so that it outlives the engine it belongs to.
    std::shared_ptr<MainThreadQueue::Inbox> inbox;
    {
        Harness h;
        inbox = MainThreadQueue::Current().WorkerInbox();
        const auto mainThread = std::this_thread::get_id();
        std::thread::id ranOn;
        std::thread worker([&] { inbox->Post([&] { ranOn = std::this_thread::get_id(); }); });
        // Joining first makes sure the post has been made and that no other thread touches ranOn
        // when it is read. A default id means that nothing has run yet.
        worker.join();
        EXPECT_EQ(ranOn, std::thread::id());
        h.Frame();
        EXPECT_EQ(ranOn, mainThread);
    }
    // The engine is gone: a late answer is dropped, not run.
    bool ran = false;
    inbox->Post([&] { ran = true; });
    Harness next;
    next.Frame();
    EXPECT_FALSE(ran);
}

TEST(TimeFreezeTest, GameTimeStandsStillWhileHeldAndTheGameScaleComesBack) {
    Harness h;
    Time::SetTimeScale(0.5f);
    h.Frame();
    TimeFreeze cover, countdown;
    cover.Hold();
    countdown.Hold();
    Time::SetTimeScale(1);  // the game sets its scale under the freeze
    const double frozenAt = Time::GameTime();  // in force from the next frame
    h.Run(1);
    EXPECT_NEAR(Time::GameTime(), frozenAt, 1e-9);
    countdown.Release();
    h.Run(1);
    EXPECT_NEAR(Time::GameTime(), frozenAt, 1e-9) << "one freeze still held";
    Time::SetTimeScale(0.5f);
    cover.Release();
    // The frame takes up 0.5, the last scale set during the freeze; the 1 set earlier under it was
    // replaced.
    h.Frame();
    EXPECT_FLOAT_EQ(Time::FrameTimeScale(), 0.5f);
}

TEST(TimeFreezeTest, AHoldLeftByAnEngineThatIsGoneIsIgnored) {
    // Declared before either Harness, so the hold is still there when its engine has gone.
    TimeFreeze stale;
    {
        Harness h;
        stale.Hold();
    }
    Harness h;
    EXPECT_FALSE(stale.held());
    // Releasing the outdated hold must not upset the freeze state of the new engine.
    stale.Release();
    h.Frame();
    EXPECT_FALSE(Time::Frozen());
    EXPECT_FLOAT_EQ(Time::FrameTimeScale(), 1);
}

TEST(DeviceClockTest, RunsWithRealTimeAndMovesOnWithoutFrames) {
    Harness h;
    DeviceClock::Set(1'800'000'000);
    h.Run(2);
    EXPECT_NEAR(DeviceClock::Now(), 1'800'000'002, 1e-6);
    const double game = Time::GameTime();
    // Moves the device clock by 14400 s without running a frame, so game time has to stay as it
    // was.
    DeviceClock::Advance(4 * 3600);
    DeviceClock::Advance(-100);  // never back
    EXPECT_NEAR(DeviceClock::Now(), 1'800'000'002 + 4 * 3600, 1e-6);
    EXPECT_EQ(Time::GameTime(), game);
    // The fraction is written as three digits of milliseconds, .25 becoming .250, and the time is
    // in UTC.
    EXPECT_EQ(DeviceClock::Format(1'800'000'002.25), "2027-01-15T08:00:02.250Z");
}
