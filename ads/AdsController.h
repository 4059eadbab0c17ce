#pragma once
// The ads facade: the one entry point through which the game asks for adverts.
// It forwards to AdmobManager, runs the five-second countdown before an
// interstitial or a rewarded ad, falls back from a rewarded ad to a rewarded
// interstitial, and switches the black backdrop and the banners around every
// full-screen ad. It reads no remote switch: callers gate their requests.
//
// Reward callbacks: `_reward` runs at most once, when the player earned the
// reward; `_failed` at most once, during the call (or at the end of a rewarded
// countdown), when nothing is ready. Either may be empty. A facade without its
// manager, or a slot outside a format's slots, counts as nothing ready.
//
// Its countdown freezes game time (a TimeFreeze hold) rather than setting the
// scale, so a slow-motion scene comes back at its own speed and the no-internet
// cover keeps the game frozen if it is still up.
#include <functional>

#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"

class AdmobManager;

class AdsController : public engine::Component {
public:
    ENGINE_COMPONENT(AdsController)
    using Callback = std::function<void()>;
    static inline engine::Ref<AdsController> Instance;

    struct _loadingAdStuff {
        bool ShowWhenLoaded = false;
        bool ShowBackground = true;
        bool PauseTimeScale = true;
        int _CountdownTime = 5;
        engine::Ref<engine::GameObject> _Timer_Panel;
        engine::Ref<engine::GameObject> _BackGround;
        engine::Ref<engine::Text> _CountdownDisplay;
    };

    bool TestMode = true;
    bool DebugMode = false;
    engine::Ref<AdmobManager> _admobManager;
    _loadingAdStuff _LoadingAdStuff;
    engine::Ref<engine::GameObject> BlackBackgroundImage;

    // The first facade becomes Instance and survives scene loads; later copies
    // (the launch scene loaded again) destroy their object.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    // Banners.
    void ShowBanner_Admob(int index);
    void HideBanner_Admob(int index);
    void DestroyBanner_Admob(int index);
    void ShowBannerAd_Admob(int index);
    void HideBannerAd_Admob(int index);
    void HideAllBanners_Admob();
    void HideAllBanners_ALL();
    void ShowBanner_TopRight();
    void HideBanner_TopRight();
    void ShowBanner_TopLeft();
    void HideBanner_TopLeft();
    void ShowBanner_MrectBottomLeft();
    void HideBanner_MrectBottomLeft();
    void ShowBanner_TopAdaptive();
    void HideBanner_TopAdaptive();
    void HideActiveBanners_All();
    void ShowActiveBanners_All();

    // Interstitial.
    void ShowInterstitial_Admob(int index);
    void ShowInterstitialAd_Admob();
    void ShowInterstitial_Loading_Admob(int index);
    void ShowInterstitialAd_Loading_Admob();
    void ShowInterstitialAd_All();
    void ShowInterstitialAd_Loading_All();

    // Rewarded and rewarded interstitial.
    void ShowRewardedAd_Admob(int index, Callback _reward, Callback _failed);
    void ShowRewardedAd_Admob(Callback _reward, Callback _failed = {});
    void ShowRewardedAd_All(Callback reward, Callback failed);
    void ShowRewarded_Loading_Admob(int index, Callback _reward, Callback _failed);
    void ShowRewardedAd_Loading_Admob(Callback _reward, Callback _failed = {});
    void ShowRewardedAd_Loading_All(Callback _reward, Callback _failed);
    void ShowRewardedInterstitialAd_Admob(int index, Callback _reward, Callback _failed);
    void ShowRewardedInterstitialAd_Admob(Callback _reward, Callback _failed = {});
    void ShowRewardedInterstitialAd_All(Callback reward, Callback failed);
    void ShowRewardedInterstitialAd_Loading_All(int index, Callback _reward, Callback _failed);

    // The second mediation SDK is not in the game: each only logs so.
    void ShowBanner_Max(int index);
    void HideBanner_Max(int index);
    void DestroyBanner_Max(int index);
    void ShowBannerAd_Max(int index);
    void HideBannerAd_Max(int index);
    void HideAllBanners_Max();
    void ShowInterstitialAd_Max(int index);
    void ShowInterstitialAd_Max();
    void ShowInterstitialAd_Loading_Max(int index);
    void ShowInterstitialAd_Loading_Max();
    void ShowRewardedAd_Max(int index, Callback _reward, Callback _failed);
    void ShowRewardedAd_Max(Callback _reward, Callback _failed = {});
    void ShowRewardedAd_Loading_Max(int index, Callback _reward, Callback _failed);
    void ShowRewardedAd_Loading_Max(Callback _reward, Callback _failed);
    void ShowRewardedInterstitialAd_Max(int index, Callback _reward, Callback _failed);
    void ShowRewardedInterstitialAd_Max(Callback _reward, Callback _failed = {});

    // For the buttons of a test scene.
    void Test_ShowReward_Admob();
    void Test_ShowRewardLoading_Admob();
    void Test_ShowRewardInter_Admob();
    void Test_ShowReward_All();
    void Test_ShowRewardedAd_Loading_All();
    void Test_ShowRewardedInsterstitialAd_All();
    void Test_ShowReward_Max();
    void Test_ShowRewardedAd_Loading_Max();
    void Test_ShowRewardedInsterstitialAd_Max();
    void Test_Reward();
    void Test_Reward_All();
    void Test_Reward_Max();
    void scenechange();

    void PrintStatus(const std::string& _string, bool errorLog = false) const;

private:
    engine::Coroutine InterstitialCountdown(int index);
    engine::Coroutine RewardedCountdown(int index, Callback reward, Callback failed);
    // Shared by both countdowns: panel on, time frozen, 5 ... 1 on the display;
    // ends early once `loaded` holds (with ShowWhenLoaded).
    engine::Coroutine Countdown(std::function<bool()> loaded);
    void MaxRemoved() const;
    uint64_t shownToken_ = 0, closedToken_ = 0;
    int countdowns_ = 0;
    engine::TimeFreeze freeze_;
};
