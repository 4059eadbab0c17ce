/*
 * Checks that the remote switches read false until a fetch has loaded them, that a failed fetch is
 * retried, and that the interstitial gate obeys the loaded values. Template values are normally
 * set before the manager gets its first frame, so that its first fetch picks them up. Fetch
 * records carry real time while the wait between retries follows game time, so both the harness
 * step and the time scale decide when a fetch is seen.
 */
#include <gtest/gtest.h>

#include <string>

#include "ads/AdsController.h"
#include "ads/InterstitialGate.h"
#include "platform/device.h"
#include "platform/remote_config.h"
#include "platform/service_records.h"
#include "platform/time.h"
#include "services/RemoteConfigManager.h"
#include "tests/services/services_test_support.h"

using namespace engine;
using testing_support::Harness;
using testing_support::LogCount;

namespace {

class RemoteSwitchesTest : public ::testing::Test {
protected:
    RemoteSwitchesTest() { Debug::Clear(); }
    // The frame runs the component's start, which begins the dependency check and the fetch.
    // Values arrive later, so callers run more time before reading them.
    RemoteConfigManager* Start() {
        auto* m = GameObject::Create("RemoteSwitches")->AddComponent<RemoteConfigManager>();
        h.Frame();
        return m;
    }
    static std::vector<double> FetchTimes() {
        std::vector<double> t;
        for (const ServiceRecord& r : ServiceRecords::Of("remote-config", "fetch")) t.push_back(r.realTime);
        return t;
    }
    // Reads through GetBool, which logs a warning for a key not loaded yet, so call it after any
    // log counts.
    static bool AnySwitchOn(const RemoteConfigManager& m) {
        for (const char* key : RemoteConfigManager::SwitchKeys())
            if (m.GetBool(key)) return true;
        return false;
    }
    Harness h;
};

}  // namespace

TEST_F(RemoteSwitchesTest, BeforeAnyFetchEveryKeyReadsFalseWithTheWarning) {
    auto* m = GameObject::Create("RemoteSwitches")->AddComponent<RemoteConfigManager>();
    for (const char* key : RemoteConfigManager::SwitchKeys()) EXPECT_FALSE(m->GetBool(key)) << key;
    EXPECT_EQ(LogCount("⚠️ Key not found: NoInternet, returning FALSE by default."), 1);
    // No frame has run since AddComponent, so nothing is loaded and each of the 32 switch keys
    // logs its own warning.
    EXPECT_EQ(LogCount("⚠️ Key not found: "), 32);
    EXPECT_FALSE(RemoteConfigManager::PlayBtnMainMenu());
}

TEST_F(RemoteSwitchesTest, LoadsEverySwitchInOrderAndAbsentKeysReadFalseWithoutAWarning) {
    RemoteConfigServer::SetTemplateValue("MM_Play", "true");
    RemoteConfigServer::SetTemplateValue("levelComplete", "1");
    RemoteConfigManager* m = Start();
    h.Run(1);
    EXPECT_EQ(LogCount("📡 Fetching Firebase Remote Config..."), 1);
    EXPECT_EQ(LogCount("✅ [Firebase Bool] "), 32);
    EXPECT_EQ(LogCount("✅ [Firebase Bool] MM_Play = True"), 1);
    EXPECT_EQ(LogCount("✅ [Firebase Bool] NoInternet = False"), 1);
    // Drops the load messages so the counts below cover just these reads. Pause is absent from the
    // server but the load stored it as false, so it reads without a warning, unlike NotASwitch,
    // which is no switch key.
    Debug::Clear();
    EXPECT_TRUE(m->GetBool("MM_Play"));
    EXPECT_TRUE(m->GetBool("levelComplete"));
    EXPECT_TRUE(RemoteConfigManager::PlayBtnMainMenu());
    EXPECT_FALSE(m->GetBool("Pause"));
    EXPECT_EQ(LogCount("Key not found"), 0);
    EXPECT_FALSE(m->GetBool("NotASwitch"));
    EXPECT_EQ(LogCount("⚠️ Key not found: NotASwitch, returning FALSE by default."), 1);
    // Nothing fetches again in the run.
    h.Run(60);
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 1);
}

TEST_F(RemoteSwitchesTest, OneValueThatIsNotABooleanReadsFalseAndTheLaterKeysStillLoad) {
    RemoteConfigServer::SetTemplateValue("MM_Play", "maybe");
    RemoteConfigServer::SetTemplateValue("NoInternet", "true");
    RemoteConfigManager* m = Start();
    h.Run(1);
    EXPECT_EQ(LogCount("⚠️ [Firebase Bool] MM_Play is not a boolean (\"maybe\"), reading FALSE."), 1);
    EXPECT_EQ(LogCount("✅ [Firebase Bool] MM_Play = False"), 1);
    EXPECT_TRUE(m->GetBool("NoInternet"));
    EXPECT_FALSE(m->GetBool("MM_Play"));
    EXPECT_EQ(LogCount("Key not found"), 0);
}

TEST_F(RemoteSwitchesTest, OfflineFromLaunchFetchesThreeTimesTenSecondsApartThenStartsAgain) {
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    RemoteConfigServer::SetTemplateValue("NoInternet", "true");
    RemoteConfigManager* m = Start();
    // Fetches start near 0, 10.1 and 20.2 s; the third fails near 20.3 s and the new cycle fetches
    // at once. Its own retry is not due until after 30 s, so stopping at 25 s gives exactly four.
    h.Run(25);
    const std::vector<double> t = FetchTimes();
    ASSERT_EQ(t.size(), 4u);
    // Each retry waits 10 s after the failure is known (a fetch takes 0.1 s to fail).
    EXPECT_NEAR(t[1] - t[0], 10.1, 0.1);
    EXPECT_NEAR(t[2] - t[1], 10.1, 0.1);
    // After the third, the cycle starts again at once from the dependency check.
    EXPECT_LT(t[3] - t[2], 0.5);
    EXPECT_EQ(ServiceRecords::Of("dependencies", "check").size(), 2u);
    EXPECT_EQ(LogCount("⚠️ Firebase fetch failed. Retrying..."), 4);  // the new cycle's first too
    EXPECT_EQ(LogCount("🚨 Max retries reached. Re-initializing Firebase..."), 1);
    EXPECT_FALSE(AnySwitchOn(*m));
}

TEST_F(RemoteSwitchesTest, ARetryWaitsWhileGameTimeStandsStill) {
    RemoteConfigServer::SetFailing(true);
    RemoteConfigManager* m = Start();
    h.Run(1);
    ASSERT_EQ(RemoteConfigServer::FetchCount(), 1);
    // The first fetch failed after about 0.1 s, so roughly 0.9 s of the 10 s wait has passed. At
    // scale 0 the other 9.1 s does not shrink during 30 s of real time; once the scale is 1 again,
    // Run(10) covers it and the short fetch.
    Time::SetTimeScale(0);
    RemoteConfigServer::SetFailing(false);
    RemoteConfigServer::SetTemplateValue("Pause", "true");
    h.Run(30);
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 1);
    Time::SetTimeScale(1);
    h.Run(10);
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 2);
    EXPECT_TRUE(m->GetBool("Pause"));
}

TEST_F(RemoteSwitchesTest, ASecondManagerDestroysItsObjectAndTheFirstKeepsItsValues) {
    RemoteConfigServer::SetTemplateValue("Exit_No", "yes");
    RemoteConfigManager* first = Start();
    h.Run(1);
    // Changing the server value makes a refetch visible: if the second manager caused the first to
    // load again, Exit_No would turn false.
    RemoteConfigServer::SetTemplateValue("Exit_No", "no");
    GameObject* second = GameObject::Create("RemoteSwitches 2");
    second->AddComponent<RemoteConfigManager>();
    // A Ref turns false once its object is destroyed, whereas the raw pointer would dangle.
    Ref<GameObject> secondRef(second);
    h.Run(1);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(RemoteConfigManager::Instance.get(), first);
    EXPECT_TRUE(first->GetBool("Exit_No"));
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 1);
}

TEST_F(RemoteSwitchesTest, DependenciesNotResolvedEndTheRunsFetching) {
    RemoteConfigServer::SetDependencyStatus(DependencyStatus::UnavailableMissing);
    Start();
    // Sixty seconds is several times the 10 s retry wait, so a single message and no fetch show
    // that this failure is not retried.
    h.Run(60);
    EXPECT_EQ(LogCount("❌ Firebase dependencies not resolved."), 1);
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 0);
}

TEST_F(RemoteSwitchesTest, TheGatesFollowTheSwitches) {
    RemoteConfigServer::SetTemplateValue("Level_Play", "true");
    Start();
    h.Run(1);
    struct Case {
        const char* key;
        bool facade;
        const char* logged;
    } cases[] = {
        {"Level_Play", true, "🎬 Showing Interstitial Ad for key: Level_Play (allowed by RemoteConfig)."},
        {"Pause", true, "🚫 Interstitial disabled via Remote Config for key: Pause"},
        {"Level_Play", false, nullptr},  // switch on, no facade: nothing to ask, nothing said
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.facade ? " with the facade" : " without"));
        GameObject* ads = c.facade ? GameObject::Create("Advertising") : nullptr;
        if (ads) ads->AddComponent<AdsController>();
        h.Frame();
        Debug::Clear();
        GatedInterstitial(c.key);
        if (c.logged) {
            EXPECT_EQ(LogCount(c.logged), 1);
        } else {
            // Both gate messages contain this word, so zero excludes the allowed and the refused
            // one.
            EXPECT_EQ(LogCount("Interstitial"), 0);
        }
        // The facade must be gone before the next case, or the last one would run with it; the
        // frame lets the destruction take effect.
        if (ads) Destroy(ads);
        h.Frame();
    }
}
