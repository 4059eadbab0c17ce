// A full-screen advert covers the game as a phone app is covered: under it the
// level's clock, the fuel, the traffic and the music stand still, and they go on
// when it closes.
#include <gtest/gtest.h>

#include "ads/AdmobManager.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/ad_network.h"
#include "platform/audio.h"
#include "platform/vehicle.h"
#include "scenes/ads_scene.h"
#include "tests/support/game_level.h"

using namespace engine;
namespace sdk = engine::ads;
using Level = testing_support::GameLevel;

namespace {

// Values read at one instant, so that two instants can be compared. They move in different
// directions while the level runs: clock and fuel go down, music goes up, and the two positions
// change.
struct Snapshot {
    float clock = 0, fuel = 0, music = 0;
    Vector3 car, bus;
};

// Reads through the TimeManager and carRigidBody singletons and a scene path without null checks,
// so a level holding Traffic/Car01 must already be built.
Snapshot Take(GameManager* gm) {
    Snapshot s;
    s.clock = TimeManager::instance->totalTime;
    s.fuel = carRigidBody::Instance->currentamount;
    s.music = gm->bgMusicSource->time();
    s.car = GameObject::FindByPath("Traffic/Car01")->transform().position();
    s.bus = gm->Bus()->transform().position();
    return s;
}

using Show = void (*)(AdmobManager&);
// Show is a plain function pointer, so the lambdas below can capture nothing; the manager reaches
// them as an argument.
struct CoverCase {
    const char* name;
    Show show;
    sdk::AdFormat format;
};

class AdCoverTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(AdCoverTest, TheLevelStandsStillUnderTheAdAndGoesOnWhenItCloses) {
    const CoverCase c = GetParam();
    Level l;
    scenes::Content content = testing_support::GameContent();
    content.ads.debugMode = true;
    AdmobManager* m = scenes::BuildAdvertising(content)->GetComponent<AdmobManager>();
    l.h.Run(8);  // every slot loaded; the start-up's app-open ad has come and gone
    ASSERT_EQ(sdk::AdNetwork::ShownAd(), nullptr);

    // Driving, with the clock running and the accelerator held.
    l.Press("HUD/StartObjectivePanel/OkButton");
    l.h.Run(1);
    l.Press("HUD/StartButton");
    GameObject* gas = GameObject::FindByPath("HUD/DrivingControls/ButtonsLeft/Gas");
    gas->GetComponent<PedalControl>()->SetPressed(true);
    l.h.Run(2);
    ASSERT_TRUE(TimeManager::instance->istimerstart);

    // Held ads stay up until FinishShownAd is called. The policy is set after the start-up run,
    // because that run relies on its app-open ad closing without such a call.
    sdk::AdNetwork::Config().policy = sdk::ShowPolicy::Hold;
    c.show(*m);
    l.h.Run(0.6);  // the app-open ad waits 0.3 s before it shows
    ASSERT_NE(sdk::AdNetwork::ShownAd(), nullptr) << c.name;
    ASSERT_EQ(sdk::AdNetwork::ShownAd()->Format(), c.format);
    // Taken once the ad is known to be up, so what moved during the 0.6 s wait does not count.
    const Snapshot under = Take(l.gm);
    l.h.Run(5);
    const Snapshot later = Take(l.gm);
    // The pedal is still held, so five seconds of running level would change these values.
    EXPECT_FLOAT_EQ(later.clock, under.clock);
    EXPECT_FLOAT_EQ(later.fuel, under.fuel);
    EXPECT_FLOAT_EQ(later.music, under.music);
    EXPECT_EQ(later.car, under.car);
    EXPECT_EQ(later.bus, under.bus);

    ASSERT_TRUE(sdk::AdNetwork::FinishShownAd());
    l.h.Run(1.5);
    ASSERT_EQ(sdk::AdNetwork::ShownAd(), nullptr);
    const Snapshot after = Take(l.gm);
    // The clock counts down, hence the earlier reading minus the later one. A 1.5 s run may take
    // off between 1.1 and 1.9 s, which leaves room for the close itself.
    EXPECT_NEAR(under.clock - after.clock, 1.5f, 0.4f) << "the clock goes on when the ad closes";
    EXPECT_LT(after.fuel, under.fuel);
    EXPECT_GT(after.music, under.music);
    EXPECT_GT(Vector3::Distance(after.car, under.car), 1.0f);
    EXPECT_FALSE(AudioListener::covered());
}

INSTANTIATE_TEST_SUITE_P(
    EachFullScreenFormat, AdCoverTest,
    ::testing::Values(CoverCase{"interstitial", [](AdmobManager& m) { m.ShowInterstitialAd(0); },
                                sdk::AdFormat::Interstitial},
                      CoverCase{"rewarded", [](AdmobManager& m) { m.ShowRewardedAd(0, {}, {}); },
                                sdk::AdFormat::Rewarded},
                      CoverCase{"rewarded interstitial", [](AdmobManager& m) { m.ShowRewardedInterstitalAd(0, {}, {}); },
                                sdk::AdFormat::RewardedInterstitial},
                      CoverCase{"app-open", [](AdmobManager& m) { m.ShowAppOpenAdIfAvailable(); },
                                sdk::AdFormat::AppOpen}),
    [](const ::testing::TestParamInfo<CoverCase>& i) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "app-open"
        // becomes "app_open".
        std::string n = i.param.name;
        for (char& ch : n)
            if (ch == ' ' || ch == '-') ch = '_';
        return n;
    });

}  // namespace
