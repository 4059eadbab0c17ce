// Start-up: consent first, then initialisation, the preloads and the app-open
// ad; the memory gate; identifiers from remote configuration.
#include "platform/device.h"
#include "platform/remote_config.h"
#include "platform/time.h"
#include "services/FirebaseRemoteConfigHandler.h"
#include "tests/ads/ads_fixture.h"

using namespace engine;
using namespace ads_test;

TEST_F(AdsTest, WithConsentRequiredNothingIsRequestedBeforeTheAnswerThenInitialisationPreloadsAndAppOpen) {
    Net().region = sdk::ConsentRegion::Required;
    // Hold leaves the form open until the test answers it, so the time before consent can be
    // examined at leisure.
    Net().answer = sdk::ConsentAnswer::Hold;
    Build();
    h.Run(3);
    const sdk::AdPresentation& p = sdk::AdNetwork::Presentation();
    EXPECT_TRUE(p.consent.up);
    EXPECT_STREQ(p.CoveringLayer(), "the consent form");
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(ServiceRecords::Of("ads", "initialize").empty());
    // The menu's banner asked for meanwhile waits for the ads to start.
    ads->ShowBanner_TopAdaptive();
    h.Run(1);
    EXPECT_TRUE(Requests().empty());

    ASSERT_TRUE(sdk::AdNetwork::TapConsent(true));
    // Seven seconds reach past the last expected request, 6 s after initialisation.
    h.Run(7);
    ASSERT_EQ(ServiceRecords::Of("ads", "initialize").size(), 1u);
    const double initAt = ServiceRecords::Of("ads", "initialized").at(0).realTime;
    // The preloads 2 s of game time apart, the app-open ad and the remembered banner at
    // once. Game time stands still under the app-open ad, which is up for its 2 s.
    const auto at = [&](const char* format) {
        auto r = Requests(format);
        // A format never requested gives -1, which is outside the tolerance of every expected time
        // below, so a missing request fails the check without reading an empty list.
        return r.empty() ? -1.0 : r.front().realTime - initAt;
    };
    EXPECT_NEAR(at("interstitial"), 0, 0.05);
    // 2 s of game time plus the 2 s that the app-open ad holds game time still. The third preload
    // below adds the same hold only once: 4 + 2 = 6.
    EXPECT_NEAR(at("rewarded"), 2 + 2, 0.05);
    EXPECT_NEAR(at("rewarded-interstitial"), 4 + 2, 0.05);
    EXPECT_NEAR(at("app-open"), 0, 0.05);
    EXPECT_NEAR(at("banner"), 0, 0.05);
    // Each request carries the state at the moment it was made, so this proves the order for every
    // request and not just for the first.
    for (const auto& r : Requests()) EXPECT_NE(r.detail.find("consent=obtained:accept init=done"), std::string::npos) << r.detail;
    EXPECT_TRUE(BannerOnScreen(3, *m));
    EXPECT_TRUE(AdViolations().empty()) << AdViolations().front();
}

TEST_F(AdsTest, AConsentErrorWithNoEarlierConsentRequestsNothingAndRewardedCallersHearFailure) {
    Net().region = sdk::ConsentRegion::Required;
    Net().consentUpdateFails = true;
    Build();
    h.Run(8);
    EXPECT_EQ(LogCount("Failed to gather consent with error: "), 1);
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(ServiceRecords::Of("ads", "initialize").empty());
    // An empty value means that initialisation was never begun, which differs from a stored false.
    EXPECT_FALSE(AdmobManager::_isInitialized().has_value());
    int paid = 0, failed = 0;
    ads->ShowRewardedAd_Admob([&] { ++paid; }, [&] { ++failed; });
    h.Run(3);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(failed, 1);
    // With no consent even the failed show must send nothing, whereas after a mere no-fill the
    // same call asks for new ads.
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(AdViolations().empty());
}

TEST_F(AdsTest, AFormDismissedWithoutAnErrorCompletesTheGatheringAndOnlyOneFormOpens) {
    Net().region = sdk::ConsentRegion::Required;
    Net().answer = sdk::ConsentAnswer::Hold;
    Build();
    h.Run(1);
    // A second gathering while the first runs waits for it.
    bool second = false;
    // The callback receives an optional error, so the flag turns true only if it is called and
    // carries none.
    m->_consentController->GatherConsent([&](std::optional<std::string> e) { second = !e; });
    h.Run(1);
    EXPECT_EQ(ServiceRecords::Of("ads", "consent-form").size(), 1u);
    // The player refuses. That is an answer and not an error, so both gatherings complete and the
    // ads still initialise.
    ASSERT_TRUE(sdk::AdNetwork::TapConsent(false));
    h.Run(1);
    EXPECT_TRUE(second);
    EXPECT_EQ(LogCount("Google Mobile Ads consent updated."), 1);
    EXPECT_EQ(AdmobManager::_isInitialized(), std::optional<bool>(true));
    EXPECT_EQ(sdk::Consent::Answer(), "reject");
}

TEST_F(AdsTest, ConsentObtainedInAnEarlierSessionSkipsTheRequestAndSetsTheRequestConfigurationOutsideTestMode) {
    // The earlier answer has to be in place before the build, because consent is looked at during
    // start-up.
    sdk::Consent::RestoreAnswer("obtained:accept");
    scenes::AdsData data = TestAds();
    data.testMode = false;
    Build(data);
    h.Run(1);
    EXPECT_TRUE(ServiceRecords::Of("ads", "consent-update").empty());
    ASSERT_TRUE(sdk::AdNetwork::RequestConfigurationSet().has_value());
    EXPECT_FALSE(sdk::AdNetwork::RequestConfigurationSet()->tagForChildDirectedTreatment);
    // Outside test mode the editor's identifiers are requested.
    ASSERT_FALSE(Requests("interstitial").empty());
    // The space after the identifier makes the match end there, so a longer one beginning the same
    // way would not pass.
    EXPECT_NE(Requests("interstitial").front().detail.find("interstitial in0 "), std::string::npos);
}

// Memory of the device, whether the gate is switched on, and whether ads must then be refused.
struct MemoryCase {
    int megabytes;
    bool gateOn;
    bool refused;
};
class MemoryGateTest : public AdsTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(MemoryGateTest, RefusesEveryAdBelowTheThresholdOnly) {
    const MemoryCase c = GetParam();
    // Set before the build, so the manager sees this size when it starts.
    SystemInfo::SetSystemMemorySize(c.megabytes);
    scenes::AdsData data = TestAds();
    data.stopAdsOnLowEndDevices = c.gateOn;
    Build(data);
    h.Run(3);
    EXPECT_EQ(m->lowRam, c.refused);
    // Comparing with the expected flag tests both directions: a refused device sends no request,
    // and an accepted one must send some.
    EXPECT_EQ(Requests().empty(), c.refused);
    EXPECT_EQ(ServiceRecords::Of("ads", "consent-update").empty(), c.refused);
    ads->ShowBanner_TopAdaptive();
    ads->ShowInterstitial_Admob(0);
    EXPECT_EQ(LogCount("LowRAM") > 0, c.refused);
}
// 1023 and 1024 lie on either side of the threshold, which itself is accepted. 512 with the gate
// off shows that low memory alone refuses nothing.
INSTANTIATE_TEST_SUITE_P(Megabytes, MemoryGateTest,
                         ::testing::Values(MemoryCase{1023, true, true}, MemoryCase{1024, true, false},
                                           MemoryCase{512, false, false}));

TEST_F(AdsTest, RemoteIdentifiersAreTrimmedAndAnEmptyOneSwitchesItsSlotOff) {
    // Three blanks trim to an empty identifier, which must switch the slot off and not fall back
    // to the editor's identifier. The rewarded value keeps its text and loses only the outer
    // spaces.
    RemoteConfigServer::SetTemplateValue("Admob_Interstitial_ANDROID_0", "   ");
    RemoteConfigServer::SetTemplateValue("Admob_Rewarded_ANDROID_0", "  remote-rewarded  ");
    GameObject::Create("RemoteConfig")->AddComponent<FirebaseRemoteConfigHandler>();
    scenes::AdsData data = TestAds();
    data.testMode = false;
    data.useRemoteConfig = true;
    Build(data);
    // Nothing starts before the store's update.
    EXPECT_TRUE(ServiceRecords::Of("ads", "consent-update").empty());
    h.Run(8);
    EXPECT_EQ(m->InterstitialAdId.at(0), "");
    EXPECT_EQ(m->RewardedAdId.at(0), "remote-rewarded");
    // The slot is silent because its identifier is empty, not because the ads failed to start: the
    // rewarded request below went out.
    EXPECT_TRUE(Requests("interstitial").empty());
    ASSERT_FALSE(Requests("rewarded").empty());
    EXPECT_NE(Requests("rewarded").front().detail.find("rewarded remote-rewarded "), std::string::npos);
}

TEST_F(AdsTest, AFetchThatNeverSucceedsStartsTheAdsOnTheRegisteredDefaults) {
    // Failing from before the handler exists, so no fetched value can reach the ads.
    RemoteConfigServer::SetFailing(true);
    GameObject::Create("RemoteConfig")->AddComponent<FirebaseRemoteConfigHandler>();
    scenes::AdsData data = TestAds();
    data.testMode = false;
    data.useRemoteConfig = true;
    Build(data);
    // The ads wait for the configuration at first, so the run has to be long enough for them to
    // give up on the fetch and start.
    h.Run(8);
    ASSERT_FALSE(Requests("interstitial").empty());
    EXPECT_NE(Requests("interstitial").front().detail.find("interstitial in0 "), std::string::npos);
}
