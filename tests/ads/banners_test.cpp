// Banners and their coupling to full-screen ads; the placement components; the
// reward dispatcher; cross-promotion; what a host draws.
#include "ads/BannerPlacements.h"
#include "ads/CrossPromotion.h"
#include "ads/UnityAdsRewardedButton.h"
#include "menus/SavedProgress.h"
#include "platform/device.h"
#include "platform/prefs.h"
#include "platform/present.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "tests/ads/ads_fixture.h"
#include "tests/support/game_scenes.h"

using namespace engine;
using namespace ads_test;

// The banner marked during the ad must not flash up on its own: both slots come back together at
// the restore, and the black backing goes with the ad.
TEST_F(AdsTest, ABannerAskedForDuringAFullScreenAdAppearsOnlyAtTheRestoreHalfASecondAfterTheClose) {
    // With no latency a banner is loaded by the next frame, so a banner missing after one frame
    // was held back by the ad. At the default 0.2 s it could simply still be loading.
    Knobs(sdk::AdFormat::Banner).latencyMin = Knobs(sdk::AdFormat::Banner).latencyMax = 0;
    BuildAndPreload();
    ads->ShowBanner_TopRight();
    h.Frame();
    ASSERT_TRUE(BannerOnScreen(0, *m));
    ads->ShowInterstitial_Admob(0);
    ASSERT_STREQ(Shown(), "interstitial");
    EXPECT_FALSE(BannerOnScreen(0, *m));
    ads->ShowBanner_TopAdaptive();  // the next screen asks while the ad is up
    h.Frame();
    EXPECT_FALSE(BannerOnScreen(3, *m));
    EXPECT_TRUE(ads->BlackBackgroundImage->activeSelf());
    // The ad ends by itself after 2 s of watching, so 3 s leaves room. The close time is read on
    // the first frame that finds the ad gone, which is why the 0.5 s below has a tolerance.
    ASSERT_TRUE(h.RunUntil([] { return std::string(Shown()) == "none"; }, 3));
    const double closedAt = Time::RealTime();
    ASSERT_TRUE(h.RunUntil([&] { return BannerOnScreen(3, *m); }, 2));
    EXPECT_NEAR(Time::RealTime() - closedAt, 0.5, 0.05);
    EXPECT_TRUE(BannerOnScreen(0, *m));
    EXPECT_FALSE(ads->BlackBackgroundImage->activeSelf());
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(AdViolations().empty()) << AdViolations().front();
}

TEST_F(AdsTest, AHideDuringAFullScreenAdClearsTheMarkSoAGoneScreenGetsNoBannerBack) {
    BuildAndPreload();
    ads->ShowBanner_MrectBottomLeft();
    // Longer than the default 0.2 s load, so the banner is really up before the ad covers it;
    // otherwise nothing would be held.
    h.Run(0.3);
    ads->ShowInterstitial_Admob(0);
    EXPECT_EQ(sdk::AdNetwork::Presentation().heldCount, 1);  // kept for its return
    ads->HideBanner_MrectBottomLeft();  // its panel closed under the ad
    EXPECT_EQ(sdk::AdNetwork::Presentation().heldCount, 0);  // and its room with it
    // Long enough for the ad (2 s) and the restore half a second later (about 2.5 s in all), so a
    // banner wrongly restored would be visible by now.
    h.Run(4);
    EXPECT_STREQ(Shown(), "none");
    EXPECT_FALSE(BannerOnScreen(2, *m));
    EXPECT_FALSE(m->_bannerShowingForAllADs[2]);
}

TEST_F(AdsTest, ABannerHiddenWhileItsFirstLoadIsInFlightStaysHiddenWhenItLoads) {
    BuildAndPreload();
    ads->ShowBanner_TopLeft();
    // No frame passes between the show and the hide, so the load cannot have answered yet.
    ads->HideBanner_TopLeft();
    h.Run(1);
    ASSERT_TRUE(m->_bannerViews[1]);
    // Proves that the load did succeed; otherwise the banner could be off the screen merely for
    // want of an ad.
    EXPECT_TRUE(m->_bannerLoaded[1]);
    EXPECT_FALSE(BannerOnScreen(1, *m));
}

TEST_F(AdsTest, ShowingASlotTwiceIsRefusedAndACollapsibleEntrySendsItsExtras) {
    scenes::AdsData data = TestAds();
    // The entry has to change before Build, which copies the data into the scene content.
    // BuildAndPreload always builds the plain TestAds(), so its steps are repeated by hand here.
    data.banners[1].size = "collapsible";
    Build(data);
    h.Run(6.5);
    ads->ShowBanner_TopLeft();
    // Drops the lines of the start-up and the first show, so the count of one belongs to the
    // refused second call.
    Debug::Clear();
    ads->ShowBanner_TopLeft();
    EXPECT_EQ(LogCount("_bannerShowing true _bannerShowing[index] is True"), 1);
    ASSERT_TRUE(m->_bannerViews[1]);
    const auto& extras = m->_bannerViews[1]->LastExtras();
    EXPECT_EQ(extras.at("collapsible"), "bottom");
    EXPECT_EQ(extras.at("collapsible_request_id"), m->_BannerAdId[1]);
}

TEST_F(AdsTest, TwoPanelsWithTheMediumRectangleShareTheSlotAndTheFirstToCloseHidesIt) {
    BuildAndPreload();
    GameObject* pause = GameObject::Create("Pause", nullptr, false);
    pause->AddComponent<PauseAds>();
    GameObject* failed = GameObject::Create("Failed", nullptr, false);
    failed->AddComponent<FAilPauseComp>();
    pause->SetActive(true);
    failed->SetActive(true);
    h.Run(0.3);
    EXPECT_TRUE(BannerOnScreen(2, *m));
    // The other panel is still open, yet the banner goes: the slot keeps no count of the panels
    // that asked for it.
    pause->SetActive(false);
    h.Frame();
    EXPECT_FALSE(BannerOnScreen(2, *m));
}

TEST_F(AdsTest, ThePresentationShowsBannersAtTheirPlacesAndTheFullScreenAdOverThem) {
    Net().policy = sdk::ShowPolicy::Hold;
    Knobs(sdk::AdFormat::AppOpen).fill = 0;  // no app-open ad held up at start
    BuildAndPreload();
    for (int slot = 0; slot < 4; ++slot) ads->ShowBanner_Admob(slot);
    h.Run(0.3);
    const sdk::AdPresentation& p = sdk::AdNetwork::Presentation();
    ASSERT_EQ(p.bannerCount, 4);
    // The layout the game's calls expect, on the default 1280x720 screen.
    struct Expected {
        const char* label;
        Rect rect;
    };
    // Rectangles are x, y, width, height with y growing upwards. Top right is x = 1280 - 320 = 960
    // and y = 720 - 50 = 670; the adaptive banner spans the full width at y = 720 - 90 = 630, so
    // it overlaps both small top banners.
    const Expected want[] = {{"Test ad 320x50", {960, 670, 320, 50}},
                             {"Test ad 320x50", {0, 670, 320, 50}},
                             {"Test ad 300x250", {0, 0, 300, 250}},
                             {"Test ad 1280x90", {0, 630, 1280, 90}}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(p.banners[static_cast<size_t>(i)].label, want[i].label);
        EXPECT_EQ(p.banners[static_cast<size_t>(i)].rect, want[i].rect) << i;
    }
    EXPECT_EQ(p.CoveringLayer(), nullptr);
    ads->ShowRewardedAd_Admob({}, {});
    h.Frame();
    const sdk::AdPresentation& q = sdk::AdNetwork::Presentation();
    EXPECT_TRUE(q.fullScreen.up);
    // The four banners are not drawn while the ad is up, although none of them was hidden by a
    // call.
    EXPECT_EQ(q.bannerCount, 0);
    EXPECT_STREQ(q.CoveringLayer(), "a full-screen ad");
    EXPECT_STREQ(q.fullScreen.reward, "Reward in 2 s");
    EXPECT_FALSE(q.fullScreen.closable);
    // The reward is earned after one frame and 1.6 s, so the "2 s" in the label above is a
    // rounded-up figure, not the exact time left.
    h.Run(1.6);
    EXPECT_STREQ(sdk::AdNetwork::Presentation().fullScreen.reward, "Reward earned");
    EXPECT_TRUE(sdk::AdNetwork::Presentation().fullScreen.closable);
}

TEST_F(AdsTest, TheRewardDispatcherPaysByNumberAndOnlyKnownNumbers) {
    auto* d = GameObject::Create("Rewards")->AddComponent<UnityAdsRewardedButton>();
    int paid = 0;
    d->Rewards[3] = [&] { ++paid; };
    h.Frame();
    // Set after the first frame, so the sums below start from a known 50 whatever the component
    // does on starting.
    PlayerPrefs::SetInt("TotalCash", 50);
    struct Case {
        int number;
        int cash;
        int paid;
    };
    // The expected values are running totals, so the order matters: number 0 adds 100 (50 to 150),
    // number 3 runs the callback once, and 7 and -1 change neither. The number is stored in
    // RewardedIndex even when it pays nothing.
    for (const Case& c : {Case{0, 150, 0}, Case{3, 150, 1}, Case{7, 150, 1}, Case{-1, 150, 1}}) {
        d->showRewarded(c.number);
        EXPECT_EQ(PlayerPrefs::GetInt("RewardedIndex"), c.number);
        EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), c.cash) << c.number;
        EXPECT_EQ(paid, c.paid) << c.number;
    }
    // A number whose target is not in this scene pays nothing.
    d->showRewarded(5);
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 150);
}

TEST_F(AdsTest, CrossPromotionOrdersTheGamesByItsRowAndOpensTheShownGamesLink) {
    auto* strip = GameObject::Create("Strip", nullptr, false)->AddComponent<CrossPromotion>();
    // Image and link carry the same game number, so the checks below can tell whether a button's
    // picture and its link belong to the same game.
    for (int g = 0; g < 7; ++g) {
        strip->ButtonImages.push_back("game" + std::to_string(g));
        strip->links.push_back("https://games.busgame.example/" + std::to_string(g));
        auto* b = GameObject::Create("Promo" + std::to_string(g), strip->gameObject());
        b->AddComponent<Image>();
        strip->Buttons.push_back(b);
    }
    strip->ApplyRow(1);
    EXPECT_EQ(strip->Buttons[0]->GetComponent<Image>()->sprite(), "game6");
    // Button 0 must open link 6, the game it shows under row 1, and not link 0: the click goes
    // through the row's order.
    strip->OpenUrl(0);
    ASSERT_FALSE(Application::OpenedURLs().empty());
    EXPECT_EQ(Application::OpenedURLs().back(), "https://games.busgame.example/6");
    // Short arrays and buttons outside them do nothing.
    strip->links.resize(2);
    strip->ApplyRow(1);
    const size_t opened = Application::OpenedURLs().size();
    strip->OpenUrl(0);
    strip->OpenUrl(9);
    EXPECT_EQ(Application::OpenedURLs().size(), opened);
}

TEST_F(AdsTest, AHostsTapGoesToTheTopmostAdLayerOnly) {
    Net().policy = sdk::ShowPolicy::Hold;
    Knobs(sdk::AdFormat::AppOpen).fill = 0;
    BuildAndPreload();
    ads->ShowBanner_TopRight();
    h.Run(0.3);
    // A banner takes a tap on itself, nowhere else.
    EXPECT_TRUE(sdk::AdNetwork::Tap(1000, 700));
    // Slot 0 covers x 960 to 1280 and y 670 to 720, so (1000, 700) hits it and (600, 300) misses.
    // False means that no ad layer took the tap.
    EXPECT_FALSE(sdk::AdNetwork::Tap(600, 300));
    ads->ShowInterstitial_Admob(0);
    h.Frame();
    // Copied by value, because the same spot is tapped again later, after further frames.
    const Rect close = sdk::AdNetwork::Presentation().fullScreen.closeRect;
    // Before the Close control shows, a tap there is still the ad's (and does nothing).
    EXPECT_TRUE(sdk::AdNetwork::Tap(close.x + 1, close.y + 1));
    // Elsewhere it clicks the ad, even over a button of the game.
    EXPECT_TRUE(sdk::AdNetwork::Tap(600, 300));
    EXPECT_STREQ(Shown(), "interstitial");
    h.Run(1.1);
    EXPECT_TRUE(sdk::AdNetwork::Tap(close.x + 1, close.y + 1));
    h.Frame();
    EXPECT_STREQ(Shown(), "none");
    // One click is the banner's and one the full-screen ad's at (600, 300). Neither tap on the
    // close corner counts, early or late.
    EXPECT_EQ(ServiceRecords::Of("ads", "click").size(), 2u);
}

TEST_F(AdsTest, ASecondAdvertisingObjectGivesWayToTheFirst) {
    BuildAndPreload();
    // Build overwrites the fixture's pointer with the second object's controller, so the first is
    // kept here for comparison.
    AdsController* first = ads;
    Build();
    h.Run(1);
    EXPECT_EQ(AdsController::Instance.get(), first);
    // A single record shows that the second object did not initialise the ad network again before
    // giving way.
    EXPECT_EQ(ServiceRecords::Of("ads", "initialize").size(), 1u);
    EXPECT_EQ(GameObject::FindByPath("Advertising")->GetComponent<AdsController>(), first);
}

TEST_F(AdsTest, WithRefreshOnABannerFetchesANewAdEverySoOftenUntilItIsDestroyed) {
    Knobs(sdk::AdFormat::Banner).refresh = 30;
    BuildAndPreload();
    ads->ShowBanner_TopAdaptive();
    h.Run(61);
    // One request at the show and one at each refresh, about 30 s and 60 s later. The same span
    // after the destroy would add two more if the refresh were still running.
    EXPECT_EQ(Requests("banner").size(), 3u);
    EXPECT_TRUE(BannerOnScreen(3, *m));
    ads->DestroyBanner_Admob(3);
    h.Run(61);
    EXPECT_EQ(Requests("banner").size(), 3u);
}

// The level's HUD under its top banner through every kind of full-screen ad: the
// banner that was up comes back after each, and nothing of the HUD moves before,
// during or after (its room stays held while the ad covers it).
TEST_F(AdsTest, AfterEveryFullScreenAdTheTopBannerComesBackAndTheHudNeverMoves) {
    BuildAndPreload();
    scenes::BuildGameplayScene(testing_support::GameContent());
    h.Run(1.0);
    GameObject::FindByPath("HUD/StartObjectivePanel/OkButton")->GetComponent<Button>()->Press();
    h.Run(1.0);
    GameObject::FindByPath("HUD/StartButton")->GetComponent<Button>()->Press();
    h.Run(2.5);
    // The test never asks for this banner itself: the game's own flow brings up slot 3 after the
    // two button presses.
    ASSERT_TRUE(BannerOnScreen(3, *m));
    Presenter p;
    const Vector2 phone{844 * 3, 390 * 3};
    // Each call lays out a new frame and copies the rectangles out of it. Entries from adQuadsFrom
    // on belong to the ads and are skipped, as are texts and elements without an object.
    auto hud = [&] {
        std::vector<std::pair<ObjectId, Rect>> out;
        const FrameView& v = p.Build(phone, 3);
        for (size_t i = 0; i < v.adQuadsFrom; ++i)
            if (v.ui[i].object && v.ui[i].kind != UiKind::Text) out.emplace_back(v.ui[i].object, v.ui[i].rect);
        return out;
    };
    p.Build(phone, 3);  // lays the banner out for the phone
    const auto before = hud();
    // Guards the comparison below, which would pass without checking anything if the list were
    // empty.
    ASSERT_GT(before.size(), 10u);
    const Rect safe = p.view().safeArea;
    ASSERT_LT(safe.yMax(), phone.y);

    // The format names must match what Shown() returns. The app-open ad has no direct call here:
    // it appears when the application is paused and resumed.
    struct Case {
        const char* format;
        std::function<void()> show;
    } cases[] = {
        {"interstitial", [&] { ads->ShowInterstitial_Admob(0); }},
        {"rewarded", [&] { ads->ShowRewardedAd_Admob(0, [] {}, [] {}); }},
        {"rewarded-interstitial", [&] { ads->ShowRewardedInterstitialAd_Admob(0, [] {}, [] {}); }},
        {"app-open",
         [] {
             Application::SetPaused(true);
             Application::SetPaused(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        c.show();
        ASSERT_TRUE(h.RunUntil([] { return std::string(Shown()) != "none"; }, 1));
        EXPECT_STREQ(Shown(), c.format);
        EXPECT_FALSE(BannerOnScreen(3, *m));
        // Frame by frame until the banner is back: the same HUD, in the same places.
        int frames = 0;
        // The cap of 600 frames ends the loop if the banner never returns; the expectation after
        // it then reports the loss.
        while (!BannerOnScreen(3, *m) && frames++ < 600) {
            const auto now = hud();
            EXPECT_EQ(p.view().safeArea, safe);
            // Elements are matched by id, so one that appears or disappears meanwhile is ignored;
            // only a changed rectangle of an element present in both lists fails.
            for (const auto& [id, rect] : now)
                for (const auto& [was, wasRect] : before)
                    if (id == was) {
                        auto* g = dynamic_cast<GameObject*>(ObjectRegistry::Resolve(id));
                        EXPECT_EQ(rect, wasRect) << (g ? g->Path() : "?") << " at frame " << frames;
                    }
            // Stops at the first bad frame, since a shifted HUD would otherwise repeat the same
            // failures for every frame that follows.
            if (::testing::Test::HasFailure()) return;
            h.Frame();
        }
        EXPECT_TRUE(BannerOnScreen(3, *m));
        EXPECT_STREQ(Shown(), "none");
        h.Run(0.5);  // the slot reloads
    }
    EXPECT_TRUE(AdViolations().empty()) << AdViolations().front();
}
