/*
 * Checks on a simulated clock when an AudioSource starts, how far it has played, what silences it
 * and how its volume combines with the AudioListener's. Each test creates a Harness before its
 * sources, and runs a frame before the first Play so that the component has started. Time moves on
 * through the harness alone, which lets positions be compared to within 1e-4 s. The play counters
 * tell a resumed clip from one that was started again.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

AudioSource* MakeSource(const char* name = "Horn", GameObject* parent = nullptr) {
    auto* src = GameObject::Create(name, parent)->AddComponent<AudioSource>();
    // The expected positions below are worked out from this 2 s length.
    src->clip = AudioClip::Create("horn", 2.0f);
    return src;
}

}  // namespace

// A 2 s clip at time scale 0: audio keeps real time, so the clip still runs out.
struct RunCase {
    const char* name;
    bool loop;
    double runFor;
    bool playing;
    float position;
};
// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// RunCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
class AudioRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(AudioRunTest, ClipRunsOutInRealTimeWhateverTheTimeScale) {
    const RunCase c = GetParam();
    Harness h;
    AudioSource* src = MakeSource();
    src->loop = c.loop;
    Time::SetTimeScale(0);
    h.Frame();
    src->Play();
    h.Run(c.runFor);
    EXPECT_EQ(src->isPlaying(), c.playing);
    EXPECT_NEAR(src->time(), c.position, 1e-4);
}
// 1.95 and 2.05 s bracket the end of the 2 s clip, and a source that has run out reads position 0.
// The loop case wraps twice: 5.5 - 2 * 2 = 1.5.
INSTANTIATE_TEST_SUITE_P(Cases, AudioRunTest,
                         ::testing::Values(RunCase{"MidClip", false, 1.5, true, 1.5f},
                                           RunCase{"JustBeforeTheEnd", false, 1.95, true, 1.95f},
                                           RunCase{"RunOut", false, 2.05, false, 0},
                                           RunCase{"LoopWraps", true, 5.5, true, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Silencer { Stop, HideParent, HideSelf, Disable };
// Indexed by the enum's value, so the names must keep the order of the enumerators; a new one
// needs its entry at the same place.
const char* Name(Silencer s) {
    static const char* const names[] = {"Stop", "HideParent", "HideSelf", "Disable"};
    return names[static_cast<int>(s)];
}
void PrintTo(Silencer s, std::ostream* os) { *os << Name(s); }
class AudioSilenceTest : public ::testing::TestWithParam<Silencer> {};

TEST_P(AudioSilenceTest, StoppedOrHiddenSourceStaysSilentWhenShownAgain) {
    Harness h;
    auto* car = GameObject::Create("Bus");
    // The source sits on a child, so that HideParent silences it without touching its own object.
    AudioSource* src = MakeSource("Engine", car);
    // Looping rules out the clip's own end as the reason for the silence.
    src->loop = true;
    h.Frame();
    src->Play();
    h.Run(0.5);
    ASSERT_TRUE(src->isPlaying());
    switch (GetParam()) {
        case Silencer::Stop: src->Stop(); break;
        case Silencer::HideParent: car->SetActive(false); break;
        case Silencer::HideSelf: src->gameObject()->SetActive(false); break;
        case Silencer::Disable: src->SetEnabled(false); break;
    }
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->time(), 0);
    // All three switches are turned back on whichever silencer was used. The further 0.5 s gives a
    // wrong restart time to show, and a play count of 1 confirms there was none.
    car->SetActive(true);
    src->gameObject()->SetActive(true);
    src->SetEnabled(true);
    h.Run(0.5);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->playCount(), 1);
}
INSTANTIATE_TEST_SUITE_P(Silencers, AudioSilenceTest,
                         ::testing::Values(Silencer::Stop, Silencer::HideParent, Silencer::HideSelf,
                                           Silencer::Disable),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST(AudioSourceTest, PlayOnAwakeStartsAtEveryEnableAndNeedsAClip) {
    Harness h;
    AudioSource* music = MakeSource("Music");
    // Set after AddComponent and still in time, because the automatic start waits for the first
    // frame.
    music->playOnAwake = true;
    auto* silent = GameObject::Create("Silent")->AddComponent<AudioSource>();
    silent->playOnAwake = true;
    EXPECT_FALSE(music->isPlaying()) << "waits for its first frame";
    h.Frame();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(silent->isPlaying());
    EXPECT_EQ(silent->playCount(), 0);

    h.Run(1.0);
    // No frame runs between hiding and showing: the restart happens within SetActive itself. The
    // position falls from about 1 s to 0 and the count rises to 2.
    music->gameObject()->SetActive(false);
    music->gameObject()->SetActive(true);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->time(), 0) << "from the start again";
    EXPECT_EQ(music->playCount(), 2);
}

TEST(AudioSourceTest, PauseKeepsThePositionAndTheListenerPauseFreezesEverySource) {
    Harness h;
    AudioSource* a = MakeSource("A");
    AudioSource* b = MakeSource("B");
    h.Frame();
    a->Play();
    b->Play();
    h.Run(0.5);
    a->Pause();
    // b has 1.5 s left and runs out during these 5 s, while a is held at 0.5.
    h.Run(5);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_NEAR(a->time(), 0.5, 1e-4);
    a->UnPause();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying()) << "b ran out meanwhile";

    AudioListener::SetPause(true);
    // Far longer than the 1.5 s that a has left, so a listener pause that let time through would
    // end the clip.
    h.Run(10);
    EXPECT_TRUE(a->isPlaying()) << "frozen, not finished";
    EXPECT_NEAR(a->time(), 0.5, 1e-4);
    AudioListener::SetPause(false);
    // 0.5 + 1.45 = 1.95 s is still inside the clip; the next 0.1 s takes it to 2.05, past the end.
    h.Run(1.45);
    EXPECT_TRUE(a->isPlaying());
    h.Run(0.1);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->playCount(), 1) << "resuming is not a new play";
}

TEST(AudioSourceTest, HiddenSourceRefusesToPlayAndOneShotsAreCounted) {
    Harness h;
    auto* parent = GameObject::Create("Stop");
    AudioSource* src = MakeSource("Bell", parent);
    auto ding = AudioClip::Create("ding", 0.3f);
    h.Frame();
    parent->SetActive(false);
    Debug::Clear();
    // Both calls are refused while the parent is hidden: neither counter moves, and the log names
    // the source.
    src->Play();
    src->PlayOneShot(ding);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->playCount() + src->oneShotCount(), 0);
    EXPECT_TRUE(Debug::Contains("'Bell'"));

    parent->SetActive(true);
    src->PlayOneShot(ding, 0.5f);
    // A null clip is ignored, so the count stays at 1 and the last one-shot is still the ding at
    // scale 0.5.
    src->PlayOneShot(nullptr);
    EXPECT_EQ(src->oneShotCount(), 1);
    EXPECT_EQ(src->lastOneShot(), ding);
    EXPECT_EQ(src->lastOneShotScale(), 0.5f);
    EXPECT_FALSE(src->isPlaying()) << "a one-shot leaves the source's own clip alone";
}

TEST(AudioListenerTest, MixedVolumeAndStateAreFreshForEachEngine) {
    {
        Harness h;
        AudioSource* src = MakeSource();
        AudioListener::SetVolume(0.5f);
        // Left on when this scope ends, along with the changed volume, so that the second engine
        // has something to inherit if state leaked.
        AudioListener::SetPause(true);
        src->volume = 0.8f;
        EXPECT_FLOAT_EQ(src->EffectiveVolume(), 0.4f);
        // A source volume above 1 counts as 1, giving 1 * 0.5 = 0.5; before that it was 0.8 * 0.5
        // = 0.4. A negative listener volume is likewise held at 0.
        src->volume = 3;
        EXPECT_FLOAT_EQ(src->EffectiveVolume(), 0.5f);
        src->mute = true;
        EXPECT_EQ(src->EffectiveVolume(), 0);
        AudioListener::SetVolume(-2);
        EXPECT_EQ(AudioListener::volume(), 0);
    }
    // Built after the first harness has been destroyed at the end of its block, so the two engines
    // do not overlap.
    Harness next;
    EXPECT_EQ(AudioListener::volume(), 1);
    EXPECT_FALSE(AudioListener::pause());
    AudioSource* src = MakeSource();
    next.Frame();
    src->Play();
    next.Run(1);
    EXPECT_NEAR(src->time(), 1, 1e-4) << "no paused stretch carried over";
}
