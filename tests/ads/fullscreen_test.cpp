// The full-screen formats through the facade: the countdown, rewards paid once
// or never, the rewarded interstitial fallback, the app-open window and expiry,
// overlapping loads.
#include <map>
#include <set>

#include "ads/RewardReadyCheck.h"
#include "platform/device.h"
#include "platform/device_clock.h"
#include "platform/remote_config.h"
#include "services/FirebaseRemoteConfigHandler.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "tests/ads/ads_fixture.h"

using namespace engine;
using namespace ads_test;

// The loop samples the display before each frame, so the closing "0", set in the frame that hides
// the panel, never enters the list and is checked on its own afterwards.
TEST_F(AdsTest, TheCountdownShowsFiveToOneWithGameTimeFrozenThenRestoresTheScaleItFoundAndShowsTheAd) {
    BuildAndPreload();
    // Half speed differs from both 0 and the usual 1, so the check after the countdown can tell
    // restoring the found scale from merely resetting it. The frame lets the scale take effect
    // first.
    Time::SetTimeScale(0.5f);  // a slow-motion cut-scene
    h.Frame();
    ads->ShowInterstitialAd_Loading_Admob();
    std::vector<std::string> shown;
    auto* display = ads->_LoadingAdStuff._CountdownDisplay.get();
    GameObject* panel = ads->_LoadingAdStuff._Timer_Panel.get();
    const double start = Time::RealTime();
    bool frozen = true;
    // The limit is measured in real time because game time is frozen here. Ten seconds, twice the
    // expected length, ends the loop if the panel never closes.
    while (panel->activeSelf() && Time::RealTime() - start < 10) {
        // Text is added only when it differs from the last entry, so the many frames showing "5"
        // leave a single "5" in the list.
        if (shown.empty() || shown.back() != display->text) shown.push_back(display->text);
        h.Frame();
        // Once one frame runs with a scale other than 0, the flag stays false for the rest of the
        // loop.
        frozen = frozen && Time::FrameTimeScale() == 0;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_TRUE(frozen);
    EXPECT_NEAR(Time::RealTime() - start, 5, 0.05);
    EXPECT_EQ(display->text, "0");
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
    // The ad is looked for one frame after the panel closes. By then the set scale is back at 0.5,
    // yet the frame scale is 0, so the hold under the ad leaves the set scale alone.
    h.Frame();
    EXPECT_STREQ(Shown(), "interstitial");
    EXPECT_FLOAT_EQ(Time::FrameTimeScale(), 0) << "game time stands still under the ad";
    ASSERT_TRUE(sdk::AdNetwork::FinishShownAd());
    h.Frames(2);
    EXPECT_FLOAT_EQ(Time::FrameTimeScale(), 0.5f);
}

// How the player treats the ad, and how many times the reward callback must then run.
struct PayCase {
    sdk::ShowPolicy policy;
    int paid;
};
class RewardPayTest : public AdsTest, public ::testing::WithParamInterface<PayCase> {};

// Closing early is not a failure: with CloseEarly neither callback runs, so both counters stay 0.
// The failure callback is for an ad that could not be shown.
TEST_P(RewardPayTest, ARewardedAdPaysOnceWhenEarnedAndNeverWhenClosedEarly) {
    Net().policy = GetParam().policy;
    BuildAndPreload();
    int paid = 0, failed = 0;
    ads->ShowRewardedAd_Admob([&] { ++paid; }, [&] { ++failed; });
    EXPECT_STREQ(Shown(), "rewarded");
    // Ten seconds cover the ad, its closing and the reload that the last check relies on.
    h.Run(10);
    EXPECT_STREQ(Shown(), "none");
    EXPECT_EQ(paid, GetParam().paid);
    EXPECT_EQ(failed, 0);
    // "reward received" only for an earned reward.
    int received = 0;
    // Every parameter of every recorded event is searched, so a second "reward received" under any
    // event name would also break the count.
    for (const auto& e : AnalyticsStore::Recorded())
        for (const AnalyticsParameter& p : e->parameters) received += p.value == "reward received";
    EXPECT_EQ(received, GetParam().paid);
    // The slot reloaded after the close.
    EXPECT_TRUE(m->RewardedReady(0));
}
INSTANTIATE_TEST_SUITE_P(Policies, RewardPayTest,
                         ::testing::Values(PayCase{sdk::ShowPolicy::Watch, 1}, PayCase{sdk::ShowPolicy::CloseEarly, 0}));

TEST_F(AdsTest, WithNoRewardedAdARewardedInterstitialStandsInAndTheRewardedSlotLoadsAgain) {
    // The fill has to be set before the build, since the preloads start from there. The rewarded
    // interstitial keeps its own fill and so is ready.
    Knobs(sdk::AdFormat::Rewarded).fill = 0;
    BuildAndPreload();
    ASSERT_FALSE(m->RewardedReady(0));
    ASSERT_TRUE(m->RewardedInterstitialReady(0));
    // Counting just before the call separates the request it makes from those of the preloads.
    const size_t before = Requests("rewarded").size();
    int paid = 0, failed = 0;
    ads->ShowRewardedAd_Admob([&] { ++paid; }, [&] { ++failed; });
    EXPECT_STREQ(Shown(), "rewarded-interstitial");
    EXPECT_EQ(Requests("rewarded").size(), before + 1);
    h.Run(3);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(failed, 0);
}

TEST_F(AdsTest, WithNothingLoadedFailureIsCalledAtOnceAndBothSlotsAreAskedFor) {
    Knobs(sdk::AdFormat::Rewarded).fill = 0;
    Knobs(sdk::AdFormat::RewardedInterstitial).fill = 0;
    BuildAndPreload();
    const size_t rewarded = Requests("rewarded").size(), fallback = Requests("rewarded-interstitial").size();
    int failed = 0;
    // The success callback is left empty, as nothing can be earned here. The checks follow without
    // a frame between, so failure must be reported before the call returns.
    ads->ShowRewardedAd_Admob({}, [&] { ++failed; });
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(Requests("rewarded-interstitial").size(), fallback + 1);
    // A no-fill at start-up must not leave the rewarded slot empty for the run.
    EXPECT_EQ(Requests("rewarded").size(), rewarded + 1);
}

TEST_F(AdsTest, AfterANoFillAtStartUpAWaitingRewardButtonTurnsOnOnceALaterLoadFills) {
    Knobs(sdk::AdFormat::Rewarded).fill = 0;
    BuildAndPreload();
    GameObject* screen = GameObject::Create("Screen");
    auto* button = GameObject::Create("RewardButton", screen)->AddComponent<Button>();
    GameObject* badge = GameObject::Create("Badge", button->gameObject(), false);
    button->gameObject()->AddComponent<RewardReadyCheck>();
    // While no ad fills, the check keeps the button off and its badge hidden.
    h.Run(5);
    EXPECT_FALSE(button->interactable);
    EXPECT_FALSE(badge->activeSelf());
    // Only the fill changes. The test asks for no load itself, so the later one must come from the
    // retries already under way.
    Knobs(sdk::AdFormat::Rewarded).fill = 1;
    // Back-off 2, 4, 8 ... s between requests, so within a few checks.
    EXPECT_TRUE(h.RunUntil([&] { return button->interactable; }, 20));
    EXPECT_TRUE(badge->activeSelf());
    // The back-off kept the requests few.
    EXPECT_LE(Requests("rewarded").size(), 6u);
}

// Seconds until the app-open ad answers, and whether it may then show without the app leaving the
// foreground.
struct WindowCase {
    double latency;
    bool shownAtStart;
};
class AppOpenWindowTest : public AdsTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(AppOpenWindowTest, AnAdLoadedInTheFirstFiveSecondsShowsAndALaterOneWaitsForTheForeground) {
    const WindowCase c = GetParam();
    // Equal bounds take the randomness out of the latency, so each case falls on a known side of
    // the five seconds.
    Knobs(sdk::AdFormat::AppOpen).latencyMin = Knobs(sdk::AdFormat::AppOpen).latencyMax = c.latency;
    Build();
    bool seen = false;
    // 540 frames are 9 s at 60 frames a second, past both latencies. The flag is kept from frame
    // to frame because an ad shown early may have closed again before the loop ends.
    for (int i = 0; i < 60 * 9; ++i) {
        h.Frame();
        seen = seen || std::string(Shown()) == "app-open";
    }
    EXPECT_EQ(seen, c.shownAtStart);
    // The early case has already shown its ad. Only the late one still holds an ad for the return
    // to the foreground.
    if (c.shownAtStart) return;
    // Pausing and resuming stands for the player leaving the app and coming back. The ad goes up
    // 0.3 s after the return, so 0.4 s is enough to see it.
    Application::SetPaused(true);
    Application::SetPaused(false);
    h.Run(0.4);
    EXPECT_STREQ(Shown(), "app-open");
}
// 3 s falls inside the window and 6 s outside it.
INSTANTIATE_TEST_SUITE_P(Latencies, AppOpenWindowTest,
                         ::testing::Values(WindowCase{3, true}, WindowCase{6, false}));

TEST_F(AdsTest, AnAppOpenAdHeldMoreThanFourHoursIsDestroyedAndAReplacementLoads) {
    // An answer after 6 s misses the start window, so the ad is held instead of shown.
    Knobs(sdk::AdFormat::AppOpen).latencyMin = Knobs(sdk::AdFormat::AppOpen).latencyMax = 6;
    Build();
    h.Run(8);
    ASSERT_TRUE(m->_appOpenAd);
    // This second reference keeps the ad object reachable after the manager lets it go, so its
    // destruction can still be checked.
    auto old = m->_appOpenAd;
    // 4 * 3600 + 1 = 14401 s, one second over the limit. Only the device clock jumps; no frames
    // run for those hours.
    DeviceClock::Advance(4 * 3600 + 1);
    Application::SetPaused(true);
    Application::SetPaused(false);
    h.Frame();
    EXPECT_EQ(LogCount("DateTime.Now > _expireTime "), 1);
    EXPECT_TRUE(old->Destroyed());
    EXPECT_STREQ(Shown(), "none");
    // One request from the start and one for the replacement.
    EXPECT_EQ(Requests("app-open").size(), 2u);
    // Longer than the 6 s latency, so the replacement has arrived before the next return to the
    // foreground.
    h.Run(7);
    ASSERT_TRUE(m->_appOpenAd);
    Application::SetPaused(true);
    Application::SetPaused(false);
    h.Run(0.4);
    EXPECT_STREQ(Shown(), "app-open");
    EXPECT_TRUE(AdViolations().empty());
}

TEST_F(AdsTest, AnAppOpenAdGoneDuringItsShortWaitFailsToShowAndTheGameRecovers) {
    Knobs(sdk::AdFormat::AppOpen).latencyMin = Knobs(sdk::AdFormat::AppOpen).latencyMax = 6;
    Build();
    h.Run(8);
    ASSERT_TRUE(m->_appOpenAd);
    Application::SetPaused(true);
    Application::SetPaused(false);
    // The flag goes up on the return itself, before the ad is on screen. If it stayed up after a
    // failed show, the manager would go on believing that an ad is showing.
    ASSERT_TRUE(m->isShowingAppopen);
    m->DestroyAppOpenAd();  // within the 0.3 s before the show
    h.Run(0.5);
    EXPECT_FALSE(m->isShowingAppopen);
    EXPECT_STREQ(Shown(), "none");
    // The black background has to go as well, or it would remain over the game with no ad on top
    // of it.
    EXPECT_FALSE(ads->BlackBackgroundImage->activeSelf());
    EXPECT_EQ(Requests("app-open").size(), 2u);
    EXPECT_TRUE(AdViolations().empty()) << AdViolations().front();
}

TEST_F(AdsTest, OverlappingLoadsOfASlotNeverLetALateAnswerReplaceANewerAd) {
    // The first load is made slow and the second fast, so that the answers arrive in the opposite
    // order to the requests.
    Knobs(sdk::AdFormat::Interstitial).latencyMin = Knobs(sdk::AdFormat::Interstitial).latencyMax = 1.0;
    Build();
    h.Run(0.5);  // the preload is in flight
    ASSERT_EQ(Requests("interstitial").size(), 1u);
    // The count stays at 1, so a repeated call while a load is pending sends nothing new.
    m->RequestAndLoadInterstitialAd(0);  // joins the load in flight
    EXPECT_EQ(Requests("interstitial").size(), 1u);
    m->DestroyInterstitialAd(0);  // its answer is now stale
    Knobs(sdk::AdFormat::Interstitial).latencyMin = Knobs(sdk::AdFormat::Interstitial).latencyMax = 0.1;
    m->RequestAndLoadInterstitialAd(0);
    // The second load answers after 0.1 s, while the first, with a latency of 1 s, is still
    // outstanding.
    h.Run(0.3);
    ASSERT_TRUE(m->InterstitialReady(0));
    // Holding the object itself lets the later check compare identity; a ready slot alone would
    // not show which answer filled it.
    auto newer = m->_interstitialAd[0];
    h.Run(1.5);  // the stale answer lands
    EXPECT_EQ(m->_interstitialAd[0], newer);
    EXPECT_FALSE(newer->Destroyed());
    EXPECT_EQ(Requests("interstitial").size(), 2u);
}

TEST_F(AdsTest, AnInterstitialIsRefusedWhileAnotherFullScreenAdIsUpAndShownAfterIt) {
    // Under Hold the ad stays up until the test taps it closed, which gives a steady state in
    // which to ask for the interstitial.
    Net().policy = sdk::ShowPolicy::Hold;
    Knobs(sdk::AdFormat::AppOpen).fill = 0;  // no app-open ad held up at start
    BuildAndPreload();
    ads->ShowRewardedAd_Admob(0, {}, {});
    ASSERT_STREQ(Shown(), "rewarded");
    ads->ShowInterstitial_Admob(0);
    EXPECT_EQ(LogCount("AnyFullScreenAdShowing == true"), 1);
    EXPECT_STREQ(Shown(), "rewarded");
    h.Run(1.1);
    ASSERT_TRUE(sdk::AdNetwork::TapClose());
    h.Run(0.1);
    // The refused call is not relied on to show the ad later; the caller asks again once the
    // screen is free.
    ads->ShowInterstitial_Admob(0);
    EXPECT_STREQ(Shown(), "interstitial");
    EXPECT_TRUE(AdViolations().empty()) << AdViolations().front();
}

TEST_F(AdsTest, AFacadeWithoutItsManagerAndSlotsOutsideTheFormatsDoNothingHarmful) {
    // No manager at all.
    auto* bare = GameObject::Create("Bare")->AddComponent<AdsController>();
    // The shared instance is pointed at the bare controller, so code that goes through it also
    // finds no manager.
    AdsController::Instance = bare;
    int failed = 0;
    bare->ShowRewardedAd_Admob({}, [&] { ++failed; });
    bare->ShowRewarded_Loading_Admob(0, {}, [&] { ++failed; });
    bare->ShowInterstitialAd_Loading_Admob();
    bare->ShowBanner_TopAdaptive();
    bare->HideAllBanners_ALL();
    bare->ShowActiveBanners_All();
    // Six seconds outlast the five-second countdown, so the failure of the loading variant is in
    // as well: one direct call and one countdown make 2.
    h.Run(6);
    EXPECT_EQ(failed, 2);
    engine::Destroy(bare->gameObject());
    // The bare controller must be gone before the real one is built, or the shared instance would
    // still refer to it. The frame lets the destruction take place.
    AdsController::Instance.Reset();
    h.Frame();

    // Slot 7 of every format.
    BuildAndPreload();
    failed = 0;
    ads->ShowRewardedAd_Admob(7, {}, [&] { ++failed; });
    ads->ShowRewardedInterstitialAd_Admob(7, {}, [&] { ++failed; });
    ads->ShowRewarded_Loading_Admob(7, {}, [&] { ++failed; });
    ads->ShowInterstitial_Loading_Admob(7);
    ads->ShowInterstitial_Admob(7);
    ads->ShowBanner_Admob(7);
    ads->HideBanner_Admob(-1);
    ads->DestroyBanner_Admob(7);
    m->DestroyInterstitialAd(7);
    h.Run(6);
    // One failure each from the rewarded, rewarded interstitial and countdown calls. The
    // interstitial calls have no callback to run.
    EXPECT_EQ(failed, 3);
    EXPECT_FALSE(m->RewardedReady(7));
    // The show and the destroy name slot 7. The hide names -1, so it does not count towards this
    // message.
    EXPECT_EQ(LogCount("_bannerViews 7 is Out of bound"), 2);
    EXPECT_STREQ(Shown(), "none");
}

TEST_F(AdsTest, RevenueGoesToTheSecondClientNarrowedTo32BitsAndLabelledByItsFormat) {
    struct Case {
        int64_t micros;
        const char* amount;
    };
    // The first amount fits in 32 bits and passes unchanged. The second, 4294967301, keeps only
    // its low 32 bits, which is 5.
    for (const Case& c : {Case{1234567, "1234567"}, Case{(int64_t{1} << 32) + 5, "5"}}) {
        Knobs(sdk::AdFormat::Interstitial).revenueMicros = c.micros;
        // Only the first pass builds the scene. The second reuses it and waits below for the slot
        // to be ready again.
        if (!m) BuildAndPreload();
        ASSERT_TRUE(h.RunUntil([&] { return m->InterstitialReady(0); }, 3));
        // Events before this index belong to earlier work; without it the second pass would also
        // examine the first pass's amount.
        const size_t seen = AnalyticsStore::Recorded().size();
        ads->ShowInterstitial_Admob(0);
        h.Run(3);
        bool found = false;
        const auto& all = AnalyticsStore::Recorded();
        for (size_t i = seen; i < all.size(); ++i) {
            if (all[i]->name != "business") continue;
            std::map<std::string, std::string> p;
            for (const AnalyticsParameter& kv : all[i]->parameters) p[kv.name] = kv.value;
            if (p["item_type"] != "InterStitial ad id") continue;
            // The loop skips every other event, so without this flag a missing revenue event would
            // pass unnoticed.
            found = true;
            EXPECT_EQ(p["amount"], c.amount);
            EXPECT_EQ(p["currency"], "USD");
            EXPECT_EQ(p["item_id"], sdk::TestUnitId(sdk::AdFormat::Interstitial));
        }
        EXPECT_TRUE(found) << c.micros;
    }
}

TEST_F(AdsTest, WithShowWhenLoadedAndTheAdHeldTheCountdownShowsFiveForOneSecondThenTheAd) {
    scenes::AdsData data = TestAds();
    data.showWhenLoaded = true;
    Build(data);
    h.Run(6.5);
    ASSERT_TRUE(m->InterstitialReady(0));
    ads->ShowInterstitialAd_Loading_Admob();
    // Read before any frame runs, so the call itself must put up the "5".
    EXPECT_EQ(ads->_LoadingAdStuff._CountdownDisplay->text, "5");
    const double start = Time::RealTime();
    ASSERT_TRUE(h.RunUntil([] { return std::string(Shown()) == "interstitial"; }, 3));
    EXPECT_NEAR(Time::RealTime() - start, 1, 0.05);
}

TEST_F(AdsTest, TheRewardedCountdownEndsInTheAdOrInTheFailureCallback) {
    struct Case {
        double fill;
        int paid, failed;
    };
    // With fill 1 the reward is paid and nothing fails; with fill 0 it is the reverse. Both
    // formats share the fill, as otherwise the fallback could still pay.
    for (const Case& c : {Case{1, 1, 0}, Case{0, 0, 1}}) {
        Knobs(sdk::AdFormat::Rewarded).fill = c.fill;
        Knobs(sdk::AdFormat::RewardedInterstitial).fill = c.fill;
        if (!m) BuildAndPreload();
        if (c.fill == 0) {  // what the first case reloaded goes
            m->DestroyRewardedlAd(0);
            m->DestroyRewarded_InterstitalAd(0);
        }
        int paid = 0, failed = 0;
        ads->ShowRewardedAd_Loading_Admob([&] { ++paid; }, [&] { ++failed; });
        // Just short of the five seconds, so even a certain failure must not be reported yet.
        h.Run(4.9);
        EXPECT_EQ(failed, 0) << "nothing is decided before the countdown ends";
        h.Run(4);
        EXPECT_EQ(paid, c.paid) << c.fill;
        EXPECT_EQ(failed, c.failed) << c.fill;
    }
    // The operations of the absent second network call nothing.
    int called = 0;
    ads->ShowRewardedAd_Loading_All([&] { ++called; }, [&] { ++called; });
    ads->ShowRewardedAd_Max([&] { ++called; }, [&] { ++called; });
    EXPECT_EQ(called, 0);
    EXPECT_EQ(LogCount("Max SDK is removed from project, Please Add"), 2);
}

TEST_F(AdsTest, ThePreloadsWaitTwoSecondsOfGameTimeEachAndStandStillWhileGameTimeIsFrozen) {
    scenes::AdsData data = TestAds();
    // Three interstitials, two rewarded ads and one rewarded interstitial make six preloads, with
    // the rewarded interstitial last.
    data.interstitials.resize(3, data.interstitials[0]);
    data.rewarded.resize(2, data.rewarded[0]);
    Build(data);
    // Waiting for initialisation puts the freeze at the start of the preloads, so all of it falls
    // between the first and sixth requests.
    ASSERT_TRUE(h.RunUntil([] { return !ServiceRecords::Of("ads", "initialized").empty(); }, 2));
    // Frozen for 3 s of real time from the start of the preloads.
    TimeFreeze freeze;
    freeze.Hold();
    h.Run(3);
    freeze.Release();
    ASSERT_TRUE(h.RunUntil([] { return Requests("rewarded-interstitial").size() == 1; }, 15));
    const double first = Requests("interstitial").front().realTime;
    const double sixth = Requests("rewarded-interstitial").front().realTime;
    // Six preloads have five gaps of 2 s, which is 10 s of game time, and the 3 s frozen are added
    // in real time.
    EXPECT_NEAR(sixth - first, 10 + 3, 0.1);
}

TEST_F(AdsTest, ALaterRemoteUpdateRefreshesIdentifiersWithoutASecondInitialisation) {
    GameObject::Create("RemoteConfig")->AddComponent<FirebaseRemoteConfigHandler>();
    scenes::AdsData data = TestAds();
    data.testMode = false;
    data.useRemoteConfig = true;
    Build(data);
    h.Run(3);
    ASSERT_EQ(ServiceRecords::Of("ads", "initialize").size(), 1u);
    RemoteConfigServer::SetTemplateValue("Admob_Interstitial_ANDROID_0", "newer-interstitial");
    // The order matters: the new value is fetched, then activated, and only then are the listeners
    // told, so that they read the new identifier.
    RemoteConfig::FetchAsync(0).ContinueWithOnMainThread([](const Task<>&) {
        RemoteConfig::ActivateAsync().ContinueWithOnMainThread(
            [](const Task<bool>&) { FirebaseRemoteConfigHandler::RemoteConfigUpdated().Invoke(); });
    });
    h.Run(2);
    EXPECT_EQ(m->InterstitialAdId.at(0), "newer-interstitial");
    EXPECT_EQ(ServiceRecords::Of("ads", "initialize").size(), 1u);
}
