/*
 * Plays a half-second scale Tween and checks its progress, completion event, rewinding and clock.
 * Each test creates the Harness, makes its tweens with MakeStar and runs a frame before Play(),
 * then reads the scale of the object concerned. The last test stops game time to tell the two
 * clocks apart.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/tween.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {
// Without a target the tween scales its own object. The 0.5 s duration is 30 frames of 1/60 s.
Tween* MakeStar(GameObject* target = nullptr) {
    auto* t = GameObject::Create("Star")->AddComponent<Tween>();
    t->duration = 0.5f;
    t->target = target;
    return t;
}
// Reads the tween's own object, even when the tween has another target.
float ScaleOf(const Tween* t) { return t->gameObject()->transform().localScale().x; }
}  // namespace

TEST(TweenTest, ScalesFromStartToEndOverItsDurationAndSaysSoOnce) {
    Harness h;
    Tween* star = MakeStar();
    int completions = 0;
    star->onComplete.AddListener([&] { ++completions; });
    h.Frame();
    EXPECT_EQ(ScaleOf(star), 1) << "untouched until played";
    star->Play();
    EXPECT_EQ(ScaleOf(star), 0);
    EXPECT_TRUE(star->isPlaying());
    h.Frames(15);
    EXPECT_NEAR(star->progress(), 0.5f, 1e-4);
    EXPECT_NEAR(ScaleOf(star), 0.5f, 1e-4);
    // Makes 29 frames since Play(), one short of the end; the next frame is the 30th and finishes
    // it.
    h.Frames(14);
    EXPECT_TRUE(star->isPlaying());
    h.Frame();
    EXPECT_FALSE(star->isPlaying());
    EXPECT_EQ(star->progress(), 1);
    EXPECT_EQ(star->gameObject()->transform().localScale(), (Vector3{1, 1, 1}));
    h.Run(1);
    EXPECT_EQ(completions, 1);
}

TEST(TweenTest, RewindGoesBackToTheStartAndStops) {
    Harness h;
    Tween* star = MakeStar();
    star->from = {0.2f, 0.2f, 0.2f};
    star->to = {2, 2, 2};
    h.Frame();
    star->Play();
    h.Frames(10);
    star->Rewind();
    EXPECT_FALSE(star->isPlaying());
    EXPECT_EQ(star->progress(), 0);
    EXPECT_EQ(star->gameObject()->transform().localScale(), star->from);
    // Twice the duration, so a tween that was still running would have moved the scale by now.
    h.Run(1);
    EXPECT_EQ(star->gameObject()->transform().localScale(), star->from) << "stays rewound";

    star->Play();
    h.Run(1);
    EXPECT_EQ(star->gameObject()->transform().localScale(), star->to);
    star->Play();  // finished: plays again from the start
    h.Frame();
    EXPECT_TRUE(star->isPlaying());
    // One frame out of 30 is about 0.033.
    EXPECT_LT(star->progress(), 0.1f);
}

TEST(TweenTest, GameTimeByDefaultAndOnlyTheTargetIsScaled) {
    Harness h;
    GameObject* icon = GameObject::Create("Icon");
    Tween* gameClock = MakeStar(icon);
    Tween* realClock = MakeStar();
    realClock->useRealTime = true;
    Time::SetTimeScale(0);
    h.Frame();
    gameClock->Play();
    realClock->Play();
    h.Run(1);
    EXPECT_EQ(gameClock->progress(), 0) << "holds while the game is paused";
    EXPECT_EQ(realClock->progress(), 1);
    EXPECT_EQ(ScaleOf(gameClock), 1) << "its own object is not the target";
    EXPECT_EQ(icon->transform().localScale().x, 0);
    // The held tween goes on from where it stood, with no second Play().
    Time::SetTimeScale(1);
    h.Run(1);
    EXPECT_EQ(icon->transform().localScale().x, 1);
}
