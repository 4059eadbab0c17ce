/*
 * Plays panel intros and outros and checks the visibility, the callback at the end and the clock
 * they run on. An outro takes visibility from 1 down to 0 and then makes its call, while an intro
 * brings it from 0 up to 1. The parameterised tests vary what interrupts an outro and which clock
 * and time scale drive it. Callbacks write to local counters, which show whether the call came and
 * how often.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "platform/ui_anim.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {
UIAnimation* MakePanel(GameObject* parent = nullptr) {
    return GameObject::Create("Panel", parent)->AddComponent<UIAnimation>();
}
}  // namespace

TEST(UIAnimationTest, OutroCallsBackOnceAtTheEndAndIntroBringsThePanelIn) {
    Harness h;
    UIAnimation* panel = MakePanel();
    h.Frame();
    EXPECT_EQ(panel->visibility(), 1);
    int calls = 0;
    panel->PlayOutro([&] { ++calls; });
    EXPECT_TRUE(panel->isPlaying());
    float last = panel->visibility();
    int frames = 0;
    // The limit of 100 frames ends the loop if the call never comes, so the test fails on the
    // checks below and does not hang.
    while (calls == 0 && frames < 100) {
        h.Frame();
        ++frames;
        EXPECT_LE(panel->visibility(), last) << "goes out steadily";
        last = panel->visibility();
    }
    EXPECT_EQ(frames, 21) << "0.35 s of 1/60 s frames";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(panel->visibility(), 0);
    EXPECT_FALSE(panel->isPlaying());
    h.Run(2);
    EXPECT_EQ(calls, 1) << "once only";

    panel->introSeconds = 0.5f;
    panel->PlayIntro();
    EXPECT_EQ(panel->visibility(), 0);
    // Half of the 0.5 s intro. The 0.3 s that follow bring the total to 0.55 s, just past its end.
    h.Run(0.25);
    EXPECT_NEAR(panel->visibility(), 0.5f, 0.01f);
    h.Run(0.3);
    EXPECT_EQ(panel->visibility(), 1);
    EXPECT_FALSE(panel->isPlaying());
}

// What happens to the panel before the outro ends, and whether the call still comes.
enum class Before { Nothing, DestroyPanel, HidePanel, HideParent, PlayAnotherOutro, PlayIntro };
// The value is used as the index, so the names must keep the order of the enumerators: HidePanel
// is 2 and gives names[2]. A new enumerator needs its name in the same place, or the lookup gives
// a wrong name or runs past the array.
const char* Name(Before b) {
    static const char* const names[] = {"Nothing", "DestroyPanel", "HidePanel", "HideParent", "PlayAnotherOutro",
                                        "PlayIntro"};
    return names[static_cast<int>(b)];
}
void PrintTo(Before b, std::ostream* os) { *os << Name(b); }
class UIAnimationEndTest : public ::testing::TestWithParam<Before> {};

TEST_P(UIAnimationEndTest, TheCallComesOnlyIfThePanelLivesToTheEnd) {
    const Before what = GetParam();
    Harness h;
    GameObject* parent = GameObject::Create("Canvas");
    UIAnimation* panel = MakePanel(parent);
    h.Frame();
    int first = 0, second = 0;
    panel->PlayOutro([&] { ++first; });
    // The outro lasts 0.35 s by default, so it is still under way when the switch below interrupts
    // it.
    h.Run(0.2);
    switch (what) {
        case Before::Nothing: break;
        case Before::DestroyPanel: Destroy(panel->gameObject()); break;
        case Before::HidePanel: panel->gameObject()->SetActive(false); break;
        case Before::HideParent: parent->SetActive(false); break;
        case Before::PlayAnotherOutro: panel->PlayOutro([&] { ++second; }); break;
        case Before::PlayIntro: panel->PlayIntro(); break;
    }
    // Long enough for the first outro, or the one that took its place, to have ended.
    h.Run(2);
    EXPECT_EQ(first, what == Before::Nothing ? 1 : 0);
    EXPECT_EQ(second, what == Before::PlayAnotherOutro ? 1 : 0);
    // Only the hidden panel is used again here; after DestroyPanel the pointer must not be
    // touched.
    if (what == Before::HidePanel) {
        panel->gameObject()->SetActive(true);
        h.Run(2);
        EXPECT_EQ(first, 0) << "showing it again does not bring the call back";
        EXPECT_EQ(panel->visibility(), 1) << "and it is shown whole";
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, UIAnimationEndTest,
                         ::testing::Values(Before::Nothing, Before::DestroyPanel, Before::HidePanel, Before::HideParent,
                                           Before::PlayAnotherOutro, Before::PlayIntro),
                         [](const auto& info) { return std::string(Name(info.param)); });

// In game time the expected duration is 0.35 s divided by the scale, so half speed gives 0.7 s and
// a scale of 0 never ends. In real time the scale plays no part.
struct ClockCase {
    const char* name;
    bool realTime;
    float scale;
    double doneBy;  // real seconds; < 0: not within 5 s
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }
class UIAnimationClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(UIAnimationClockTest, GameTimeByDefaultRealTimeOnRequest) {
    const ClockCase& c = GetParam();
    Harness h;
    UIAnimation* panel = MakePanel();
    panel->useRealTime = c.realTime;
    Time::SetTimeScale(c.scale);
    h.Frame();
    bool done = false;
    // Measured in real time, as game time would hide the effect of the scale.
    const double start = Time::RealTime();
    panel->PlayOutro([&] { done = true; });
    const bool finished = h.RunUntil([&] { return done; }, 5);
    if (c.doneBy < 0) {
        EXPECT_FALSE(finished);
    } else {
        ASSERT_TRUE(finished);
        // The tolerance is slightly more than one frame of 1/60 s, since the call can come only on
        // a frame.
        EXPECT_NEAR(Time::RealTime() - start, c.doneBy, 0.02);
    }
}
INSTANTIATE_TEST_SUITE_P(Clocks, UIAnimationClockTest,
                         ::testing::Values(ClockCase{"GameTime", false, 1, 0.35}, ClockCase{"GameTimeHalfSpeed", false, 0.5f, 0.7},
                                           ClockCase{"GameTimePaused", false, 0, -1},
                                           ClockCase{"RealTimePaused", true, 0, 0.35}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UIAnimationTest, TheCallMayDestroyThePanelOrStartAnotherOutro) {
    Harness h;
    UIAnimation* panel = MakePanel();
    UIAnimation* next = MakePanel();
    h.Frame();
    int calls = 0;
    // The call destroys the panel it came from and then starts the other one, so the component
    // must cope with both while it is still making the call.
    panel->PlayOutro([&] {
        ++calls;
        Destroy(panel->gameObject());
        next->PlayOutro([&] { ++calls; });
    });
    // Covers both outros one after the other, 0.7 s in all.
    h.Run(1);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(next->isPlaying());
}
