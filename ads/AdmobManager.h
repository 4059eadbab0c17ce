#pragma once
// The game's connection to the mobile ads SDK, on the persistent advertising
// object beside the facade (AdsController), which is the only way the rest of
// the game reaches it. It picks the ad-unit identifiers (editor values, the
// network's test ids or remote configuration), gathers consent, initialises the
// SDK, preloads the full-screen formats and runs every slot of every format.
//
// Split over three files:
//   AdmobManager.cpp          start-up, consent, identifiers, the status log
//   AdmobManagerFullScreen.cpp interstitial, rewarded, rewarded interstitial, app-open
//   AdmobManagerBanners.cpp   banner slots and their coupling to full-screen ads
//
// Nothing is requested before the SDK is initialised and consent allows it; a
// banner asked for earlier is remembered and loaded once it may be. At most one
// load is in flight per slot, and each answer carries the generation it was
// asked with, so a late answer never replaces a newer ad. SDK events arrive at
// the frame's delivery point and reach this component through weak handles.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/GoogleMobileAdsConsentController.h"
#include "platform/ad_network.h"
#include "platform/coroutine.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/per_engine.h"
#include "platform/remote_config.h"
#include "platform/scene.h"

class FirebaseRemoteConfigHandler;

enum class BannerAdSize : int {
    Banner = 0,
    MediumRectangle = 1,
    IABBanner = 2,
    Leaderboard = 3,
    adaptiveSize = 4,
    adaptiveCustomSize_500 = 5,
    collapsible = 6,
};

class AdmobManager : public engine::Component {
public:
    ENGINE_COMPONENT(AdmobManager)
    using AdPtr = std::shared_ptr<engine::ads::FullScreenAd>;
    using BannerPtr = std::shared_ptr<engine::ads::BannerView>;

    // Ad-unit entries, filled in the editor (content/ads.json).
    struct _bannerAd {
        std::string ANDROID, IOS;
        engine::ads::AdPosition _AdPosition = engine::ads::AdPosition::Top;
        BannerAdSize adSize = BannerAdSize::Banner;
        engine::ads::AdSize _adsize;
        // The SDK size for adSize; also kept in _adsize.
        engine::ads::AdSize _AdSize();
    };
    struct _InterstitialAd {
        std::string ANDROID, IOS;
    };
    struct _RewardedAd {
        std::string ANDROID, IOS;
    };
    struct _RewardedInterstitalAd {
        std::string ANDROID, IOS;
    };
    struct _appOpen {
        std::string ANDROID, IOS;
    };

    // ---- Start-up (editor fields) ----
    engine::Ref<FirebaseRemoteConfigHandler> _fireBaseRemoteConfigHandler;
    engine::Ref<GoogleMobileAdsConsentController> _consentController;
    bool _UseRemoteConfig = false;
    bool _TestMode = true;
    bool StopShowingAdsOnLowEndDevices = false;
    int minRamSize_GB = 1;
    float deviceRam = 0;
    bool lowRam = false;
    std::vector<_bannerAd> _BannerAdUnit;
    std::vector<_InterstitialAd> _InterstitialAdUnit;
    std::vector<_RewardedAd> _RewardedAdUnit;
    std::vector<_RewardedInterstitalAd> _RewardedInterstitalAdUnit;
    _appOpen _AppOpenAdUnit;

    // Built at start-up: the identifiers actually requested, slot by slot.
    std::vector<std::string> _BannerAdId, InterstitialAdId, RewardedAdId, RewardedInterstitialAdId;
    std::string _AppOpenAdId;
    std::map<std::string, engine::ConfigDefault> tempdict;

    // Set once start-up has filled the store's default map; per engine.
    static bool& DictUpdated() { return engine::PerEngine<Statics>().dictUpdated; }
    // No value: not started or failed; false: in progress; true: done. Per engine.
    static std::optional<bool>& _isInitialized() { return engine::PerEngine<Statics>().isInitialized; }

    engine::Event<> FullScreenAd_Shown, FullScreenAd_Closed;

    // ---- Full-screen formats ----
    std::vector<AdPtr> _interstitialAd, _rewardedAd, _rewardedInterstitialAd;
    bool isShowingInterstitial = false, isShowingRewarded = false, isShowingRewardedInterstitial = false,
         isShowingAppopen = false;
    AdPtr _appOpenAd;
    static constexpr double TIMEOUT = 4 * 3600.0;  // how long a loaded app-open ad may be shown
    double _expireTime = 0;                        // device clock; 0 until the first load
    bool CanShowAppOpen = true;
    bool CanShowAppOpenAtStartup = true;
    int SecondsLimitToShowAppOpen = 5;

    // ---- Banners ----
    std::vector<BannerPtr> _bannerViews;
    std::vector<bool> _bannerLoaded, _bannerShowing, _bannerShowingForAllADs;

    // Start-up.
    void StartStuff();
    void InitiliazeStuff();
    void Start_UserConsent();
    void InitializeGoogleMobileAdsConsent();
    void InitializeGoogleMobileAds();
    engine::Coroutine InitiliazeAdUnits();
    engine::Coroutine StartSecond();
    void RemoteConfigUpdate();
    void JsonDataUpdate();
    static void PrintStatus(const std::string& text, bool errorLog = false);

    // Interstitial, rewarded, rewarded interstitial.
    void RequestAndLoadInterstitialAd(int index);
    void ShowInterstitialAd(int index);
    void DestroyInterstitialAd(int index);
    void RequestAndLoadRewardedAd(int index);
    void ShowRewardedAd(int index, std::function<void()> _reward, std::function<void()> _failed);
    void DestroyRewardedlAd(int index);
    void RequestAndLoadRewarded_InterstitalAd(int index);
    void ShowRewardedInterstitalAd(int index, std::function<void()> _reward, std::function<void()> _failed);
    void DestroyRewarded_InterstitalAd(int index);
    // App-open.
    void LoadAppOpenAd();
    void ShowAppOpenAdIfAvailable();
    void DestroyAppOpenAd();
    void OnAppStateChanged(engine::ads::AppState state);
    void RegisterEventHandlers(const AdPtr& ad);
    bool AnyFullScreenAdShowing() const;
    bool AnyFullScreenAdShowing_Admob() const { return AnyFullScreenAdShowing(); }

    // Ready tests the facade and the reward buttons read: the slot exists, holds
    // an ad and the SDK can show it. A slot outside the format's slots is not ready.
    bool InterstitialReady(int index) const;
    bool RewardedReady(int index) const;
    bool RewardedInterstitialReady(int index) const;
    bool InterstitialHeld(int index) const;
    bool RewardedHeld(int index) const;
    bool RewardedInterstitialHeld(int index) const;
    // Requests an empty, idle rewarded slot once the SDK may load, backing off
    // (2, 4, 8 ... at most 60 s of real time) after each request that did not fill.
    void RequestRewardedIfIdle(int index);
    // Loads may go out: the SDK is initialised and consent allows requests.
    bool CanLoad() const;

    // Banners.
    void LoadAndShow_BannerAd(int index);
    void Show_BannerAd(int index);
    void Hide_BannerAd(int index);
    void Destroy_BannerAd(int index);
    bool CanShowBanner(int index);
    bool CanHideBanner(int index);
    void Hide_BannerAdForADs(int index);
    void HideActiveBanners();
    void ShowActiveBanners();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

private:
    struct Statics {
        bool dictUpdated = false;
        std::optional<bool> isInitialized;
    };
    // Per slot of a full-screen format: a load in flight and the generation of the newest request.
    struct SlotLoads {
        std::vector<bool> loading;
        std::vector<uint64_t> generation;
        void Resize(size_t n) {
            loading.assign(n, false);
            generation.assign(n, 0);
        }
    };
    enum Kind { kInterstitial = 0, kRewarded = 1, kRewardedInterstitial = 2 };

    // Both source files share these (AdmobManager.cpp holds them).
    void LoadSlot(Kind kind, int index);
    void OnSlotLoaded(Kind kind, int index, uint64_t generation, AdPtr ad, std::optional<engine::ads::AdError> error);
    void SubscribeSlot(Kind kind, int index, const AdPtr& ad);
    void SlotEnded(Kind kind, int index, bool failed, const std::string& errorText);
    std::vector<AdPtr>& Slots(Kind kind);
    const std::vector<AdPtr>& Slots(Kind kind) const;
    const std::vector<std::string>& Ids(Kind kind) const;
    void Revenue(const engine::ads::AdValue& v, const std::string& itemType, const std::string& id, const std::string& label);
    engine::Coroutine AppOpenAdShow_Co(uint64_t serial);
    engine::Coroutine BannerRestore();
    void AfterInitialised();
    void BuildIds();

    SlotLoads loads_[3];
    bool appOpenLoading_ = false;
    uint64_t appOpenGeneration_ = 0;
    double rewardRetryAt_ = 0, rewardRetryDelay_ = 2;
    bool started_ = false, defaultsStarted_ = false;
    uint64_t appStateToken_ = 0, remoteUpdatedToken_ = 0, remoteFailedToken_ = 0;
    engine::CoroutineHandle restore_;
};
