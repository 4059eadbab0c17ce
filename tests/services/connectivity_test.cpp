/*
 * Takes the network away and gives it back, then checks what the connectivity watch does to the
 * cover panel, the time scale and the log. A small hand-built scene serves the fixture tests; the
 * later ones load the game's own launch, menu and gameplay scenes. In both, the remote switch is
 * set before anything that reads it is created, and SetOnline changes what the device reports. The
 * watch looks only every five seconds, so a test must run frames after each change before it reads
 * the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "ads/AdsController.h"
#include "gameplay/GameManager.h"
#include "platform/ad_network.h"
#include "platform/device.h"
#include "platform/remote_config.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "services/FireBaseInitializer.h"
#include "services/FirebaseAnalyticsHandler.h"
#include "services/FirebaseRemoteConfigHandler.h"
#include "services/InternetChecker.h"
#include "services/RemoteConfigManager.h"
#include "tests/services/services_test_support.h"
#include "tests/support/game_scenes.h"

using namespace engine;
using testing_support::Harness;
using testing_support::LogCount;

namespace {

void SetOnline(bool on) {
    Application::SetInternetReachability(on ? NetworkReachability::ReachableViaCarrierDataNetwork
                                            : NetworkReachability::NotReachable);
}

class ConnectivityTest : public ::testing::Test {
protected:
    // The harness member is already built when this body runs, so log lines from its start-up are
    // not counted by the tests.
    ConnectivityTest() { Debug::Clear(); }
    // The switches, then the watch with its cover, as the launch scene has them.
    void Start(bool noInternetSwitch) {
        RemoteConfigServer::SetTemplateValue("NoInternet", noInternetSwitch ? "true" : "false");
        GameObject::Create("RemoteSwitches")->AddComponent<RemoteConfigManager>();
        GameObject* root = GameObject::Create("Connectivity");
        // Both panels start hidden. The retry button is a child of the cover, so it shows and
        // hides with it.
        cover = GameObject::Create("NoInternetPanel", root, false);
        loading = GameObject::Create("LoadingPanel", root, false);
        retry = GameObject::Create("RetryButton", cover)->AddComponent<Button>();
        watch = root->AddComponent<InternetChecker>();
        // These are filled in before the first frame runs, so the watch never plays a frame
        // without its panels.
        watch->noInternetPanel = cover;
        watch->loadingPanel = loading;
        watch->retryButton = retry;
        h.Run(1);
    }
    bool Covered() const { return cover->activeInHierarchy(); }
    Harness h;
    GameObject *cover = nullptr, *loading = nullptr;
    Button* retry = nullptr;
    InternetChecker* watch = nullptr;
};

}  // namespace

TEST_F(ConnectivityTest, LosingTheNetworkCoversAndFreezesAndItsReturnRestoresTheScaleItFound) {
    Start(true);
    // Normal speed, slow motion and an already paused game. The last one shows that the scale
    // found is put back, not simply 1.
    for (float found : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(found);
        Time::SetTimeScale(found);
        SetOnline(false);
        // A loss just after a pass waits almost the full five seconds for the next one; the extra
        // 0.05 s leaves room for a few frames.
        ASSERT_TRUE(h.RunUntil([&] { return Covered(); }, 5.05));
        // One more frame, so the clock is sampled after the freeze has taken hold and not in the
        // frame that raised the cover.
        h.Frame();
        const double frozen = Time::GameTime();
        h.Run(3);
        EXPECT_EQ(Time::GameTime(), frozen);
        EXPECT_FLOAT_EQ(Time::FrameTimeScale(), 0);

        SetOnline(true);
        // Game time stands still here, so this passes only if the watch times its passes by a
        // clock the freeze does not stop.
        ASSERT_TRUE(h.RunUntil([&] { return !Covered(); }, 5.05));
        h.Frame();
        EXPECT_FLOAT_EQ(Time::FrameTimeScale(), found) << "a paused game stays paused, slow motion stays slow";
    }
    // The last round leaves the scale at 0.
    Time::SetTimeScale(1);
}

TEST_F(ConnectivityTest, OfflineFromLaunchIsNeverCoveredAndSaysWhyEveryFiveSeconds) {
    // Offline before the switches load: the template says true, but the value never arrives and
    // the switch reads false, as checked below.
    SetOnline(false);
    Start(true);
    // With the second inside Start this makes 21 s, past the pass at 20 s and short of the one at
    // 25 s, hence exactly five lines.
    h.Run(20);
    EXPECT_FALSE(Covered());
    EXPECT_FALSE(RemoteConfigManager::Instance->GetBool("NoInternet"));
    // One line for each pass of the watch while the loss lasts: at 0, 5, 10, 15 and 20 s.
    EXPECT_EQ(LogCount(" Interstitial disabled via Remote Config for key: NoInternet"), 5);
}

TEST_F(ConnectivityTest, WithTheSwitchOffTheWatchOnlyLogs) {
    Start(false);
    SetOnline(false);
    // Runs from 1 s to about 11.1 s, which takes in the passes at 5 and 10 s: at least two lines.
    h.Run(10.1);
    EXPECT_FALSE(Covered());
    EXPECT_FLOAT_EQ(Time::FrameTimeScale(), 1);
    EXPECT_GE(LogCount(" Interstitial disabled via Remote Config for key: NoInternet"), 2);
}

TEST_F(ConnectivityTest, RetryShowsTheLoadingPanelThenChecksAgain) {
    Start(true);
    SetOnline(false);
    ASSERT_TRUE(h.RunUntil([&] { return Covered(); }, 5.05));
    ASSERT_TRUE(retry->Press());
    h.Frame();
    EXPECT_TRUE(loading->activeInHierarchy());
    h.Run(1);
    ASSERT_TRUE(retry->Press());  // a second, overlapping retry
    // Now 3.1 s after the first press but 2.1 s after the second. A retry answers after about 3 s,
    // so only the first has reported, and it has closed the loading panel for both.
    h.Run(2.1);
    EXPECT_FALSE(loading->activeInHierarchy());
    EXPECT_TRUE(Covered());
    EXPECT_EQ(LogCount("Still no internet connection after retry."), 1);
    // The second press reaches 3.1 s and gives its own answer.
    h.Run(1);
    EXPECT_EQ(LogCount("Still no internet connection after retry."), 2);

    // Back online: the retry lifts the cover before the next watch pass.
    h.Run(1);  // just after a watch pass, with 4 s to the next
    SetOnline(true);
    ASSERT_TRUE(retry->Press());
    // Long enough for the retry and too short for the next pass, so only the retry can have lifted
    // the cover.
    h.Run(3.1);
    EXPECT_FALSE(Covered());
    EXPECT_FALSE(Time::Frozen());
}

// The game's own launch scene, loaded again as after a weather's last level.
TEST(LaunchSceneServicesTest, ReloadingTheLaunchSceneKeepsOneOfEachService) {
    Harness h;
    testing_support::RegisterGameScenes();
    RemoteConfigServer::SetTemplateValue("NoInternet", "true");
    SceneManager::LoadScene(0);
    h.Run(2);
    SceneManager::LoadScene(1);
    h.Run(1);
    SceneManager::LoadScene(0);
    h.Run(2);
    // The null pointer argument only carries the type and is never dereferenced. Components are
    // counted on root objects alone, not on their children.
    auto count = [](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        int n = 0;
        for (GameObject* root : Engine::Current()->Roots()) n += static_cast<int>(root->GetComponents<T>().size());
        return n;
    };
    EXPECT_EQ(count(static_cast<InternetChecker*>(nullptr)), 1);
    EXPECT_EQ(count(static_cast<RemoteConfigManager*>(nullptr)), 1);
    EXPECT_EQ(count(static_cast<AdsController*>(nullptr)), 1);
    EXPECT_EQ(count(static_cast<FirebaseAnalyticsHandler*>(nullptr)), 1);
    // The reload must not fetch the configuration a second time.
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 1);
    // The one watch still works, with its own cover.
    SetOnline(false);
    h.Run(5.1);
    GameObject* cover = GameObject::FindByPath("Connectivity/NoInternetPanel");
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->activeInHierarchy());
    SceneManager::LoadScene(1);
    h.Run(1);
    EXPECT_TRUE(GameObject::FindByPath("Connectivity/NoInternetPanel")->activeInHierarchy()) << "the cover stays over the menu";
}

// The boarding cut-scene runs at 0.5: a loss and return of the network in the
// middle of it leaves it in slow motion, and it ends as it would have.
TEST(CutSceneConnectivityTest, ALossDuringTheBoardingCutSceneKeepsItsSlowMotion) {
    Harness h;
    testing_support::RegisterGameScenes();
    RemoteConfigServer::SetTemplateValue("NoInternet", "true");
    // The launch scene comes first because it brings the connectivity watch and its cover, which
    // stay alive into the level.
    SceneManager::LoadScene(scenes::kLaunchScene);
    h.Run(1);
    SceneManager::LoadScene(scenes::kGameplayScene);
    h.Frame();
    GameManager* gm = GameManager::instance.get();
    ASSERT_NE(gm, nullptr);
    auto press = [&](const char* path) {
        GameObject* g = GameObject::FindByPath(path);
        ASSERT_NE(g, nullptr) << path;
        ASSERT_TRUE(g->GetComponent<Button>()->Press()) << path;
        h.Frame();
    };
    press("HUD/StartObjectivePanel/OkButton");
    h.Run(1);
    // The app-open advert of the start has gone: the level stood still under it.
    ASSERT_TRUE(h.RunUntil([] { return !ads::AdNetwork::ShownAd(); }, 5));
    GameObject* bus = gm->Bus();
    // The bus is put straight onto the first trigger instead of being driven there; two frames let
    // the level notice it and offer the load button.
    bus->transform().SetPositionAndRotation(gm->firstTriggerCube[0]->transform().position(),
                                            gm->firstTriggerCube[0]->transform().rotation());
    h.Frames(2);
    press("HUD/LoadUnloadPanel/LoadButton");
    // Waits until slow motion has really begun, so the loss falls inside the cut-scene. 0.5 is
    // exact in binary, so comparing with == is sound.
    ASSERT_TRUE(h.RunUntil([] { return Time::FrameTimeScale() == 0.5f; }, 5));

    GameObject* cover = GameObject::FindByPath("Connectivity/NoInternetPanel");
    ASSERT_NE(cover, nullptr);
    SetOnline(false);
    ASSERT_TRUE(h.RunUntil([&] { return cover->activeInHierarchy(); }, 5.05));
    h.Frame();
    EXPECT_FLOAT_EQ(Time::FrameTimeScale(), 0);
    SetOnline(true);
    ASSERT_TRUE(h.RunUntil([&] { return !cover->activeInHierarchy(); }, 5.05));
    h.Frame();
    EXPECT_FLOAT_EQ(Time::FrameTimeScale(), 0.5f);
    EXPECT_TRUE(h.RunUntil([] { return Time::FrameTimeScale() == 1.0f; }, 20)) << "the cut-scene ends as before";
}
