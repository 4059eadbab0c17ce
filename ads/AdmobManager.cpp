// AdmobManager: start-up, consent, identifiers and the status log; the slots'
// shared load path. Formats are in AdmobManagerFullScreen.cpp and AdmobManagerBanners.cpp.
#include "ads/AdmobManager.h"

#include <cctype>

#include "ads/AdsController.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/time.h"
#include "services/FirebaseRemoteConfigHandler.h"

using namespace engine;
namespace sdk = engine::ads;

namespace {

// Brings the ad SDK up in stages and runs the load path shared by the interstitial, rewarded and
// rewarded interstitial slots. Start builds the identifier lists and slot arrays, then either goes
// straight to InitiliazeStuff or hands the default identifiers to the remote configuration store,
// whose update and failure events lead there instead. From there control passes the memory test,
// consent and SDK initialization, whose success callback starts the preloads. LoadSlot and
// OnSlotLoaded match a request to its answer by a per-slot generation number, and StartStuff must
// have sized the slot arrays before they can do any work.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Index i must mean the same slot in both lists, so a blank entry becomes an empty string and is
// not dropped. Test mode puts the format's test identifier in each place, even where the
// configured text is blank.
template <class Entry>
void FillIds(std::vector<std::string>& ids, const std::vector<Entry>& entries, bool testMode, sdk::AdFormat f) {
    ids.clear();
    for (const Entry& e : entries) ids.push_back(testMode ? sdk::TestUnitId(f) : Trim(e.ANDROID));
}

// The default map entries of one format: the Android key, then the iOS key, per entry.
template <class Entry>
void AddDefaults(std::map<std::string, ConfigDefault>& dict, const char* prefix, const std::vector<Entry>& entries) {
    // For the prefix Banner and two entries the keys are Admob_Banner_ANDROID_0,
    // Admob_Banner_IOS_0, Admob_Banner_ANDROID_1 and Admob_Banner_IOS_1. RemoteConfigUpdate puts
    // the ANDROID keys together itself, so a change of spelling has to be made in both places.
    for (size_t i = 0; i < entries.size(); ++i) {
        dict[std::string("Admob_") + prefix + "_ANDROID_" + std::to_string(i)] = Trim(entries[i].ANDROID);
        dict[std::string("Admob_") + prefix + "_IOS_" + std::to_string(i)] = Trim(entries[i].IOS);
    }
}

}  // namespace

// The result is also kept in _adsize, and the switch has no default: a value without a case
// returns what _adsize already held.
sdk::AdSize AdmobManager::_bannerAd::_AdSize() {
    switch (adSize) {
        case BannerAdSize::Banner: _adsize = sdk::AdSize::Banner(); break;
        case BannerAdSize::MediumRectangle: _adsize = sdk::AdSize::MediumRectangle(); break;
        case BannerAdSize::IABBanner: _adsize = sdk::AdSize::IABBanner(); break;
        case BannerAdSize::Leaderboard: _adsize = sdk::AdSize::Leaderboard(); break;
        case BannerAdSize::adaptiveSize: _adsize = sdk::AdSize::AnchoredAdaptive(sdk::AdSize::FullWidth); break;
        case BannerAdSize::adaptiveCustomSize_500: _adsize = sdk::AdSize::AnchoredAdaptive(500); break;
        // A collapsible banner has the plain banner size; LoadAndShow_BannerAd asks for the
        // collapsing through the request's extras.
        case BannerAdSize::collapsible: _adsize = sdk::AdSize::Banner(); break;
    }
    return _adsize;
}

// Works without an instance, so SDK callbacks can still log after the manager has gone. Nothing is
// written unless an AdsController exists with DebugMode on; the second argument is ignored.
void AdmobManager::PrintStatus(const std::string& text, bool) {
    AdsController* ads = AdsController::Instance.get();
    if (ads && ads->DebugMode) Debug::Log(text);
}

void AdmobManager::Awake() {
    Ref<AdmobManager> self(this);
    appStateToken_ = sdk::AdNetwork::AppStateChanged().AddListener(
        [self](sdk::AppState s) {
            if (AdmobManager* m = self.get()) m->OnAppStateChanged(s);
        },
        "AdmobManager.OnAppStateChanged");
}

void AdmobManager::OnDestroy() {
    // Token 0 means no subscription. Removal is skipped when no engine is current, but the token
    // is cleared either way, so a second call does nothing.
    if (appStateToken_ && Engine::Current()) sdk::AdNetwork::AppStateChanged().RemoveListener(appStateToken_);
    appStateToken_ = 0;
}

void AdmobManager::OnEnable() {
    remoteUpdatedToken_ = FirebaseRemoteConfigHandler::RemoteConfigUpdated().AddListener(
        Bind(this, &AdmobManager::RemoteConfigUpdate), "AdmobManager.RemoteConfigUpdate");
    // A fetch that never succeeds must not leave the ads off for the run: start
    // them on the registered defaults (the editor's identifiers) instead.
    Ref<AdmobManager> self(this);
    remoteFailedToken_ = FirebaseRemoteConfigHandler::RemoteConfigureFailed().AddListener(
        [self] {
            AdmobManager* m = self.get();
            // Without remote configuration, or in test mode, Start has begun initialization
            // itself, so only the remote path may start here. defaultsStarted_ limits repeated
            // failures to one start; a later successful update still comes in through
            // RemoteConfigUpdate.
            if (!m || !m->_UseRemoteConfig || m->_TestMode || m->defaultsStarted_) return;
            m->defaultsStarted_ = true;
            m->InitiliazeStuff();
        },
        "AdmobManager.StartOnDefaults");
}

void AdmobManager::OnDisable() {
    FirebaseRemoteConfigHandler::RemoteConfigUpdated().RemoveListener(remoteUpdatedToken_);
    FirebaseRemoteConfigHandler::RemoteConfigureFailed().RemoveListener(remoteFailedToken_);
    remoteUpdatedToken_ = remoteFailedToken_ = 0;
}

void AdmobManager::Start() {
    // A second run would reassign the slot arrays in StartStuff and so lose the ads and banner
    // views they hold.
    if (started_) return;
    started_ = true;
    sdk::AdNetwork::SetiOSAppPauseOnBackground(true);
    sdk::AdNetwork::SetRaiseAdEventsOnUnityMainThread(true);
    if (_UseRemoteConfig && !_TestMode) {
        StartStuff();
        if (FirebaseRemoteConfigHandler* store = _fireBaseRemoteConfigHandler.get()) {
            JsonDataUpdate();
            for (auto& [k, v] : tempdict) store->dict[k] = v;
            // The flag goes up only after the defaults are in the store's map, and
            // CheckInitilization follows both. InitiliazeStuff is not called on this branch: the
            // store's update or failure event does that.
            DictUpdated() = true;
            store->CheckInitilization();
        } else {
            DictUpdated() = true;
            InitiliazeStuff();  // no store to wait for
        }
        return;
    }
    StartStuff();
    InitiliazeStuff();
}

void AdmobManager::BuildIds() {
    FillIds(_BannerAdId, _BannerAdUnit, _TestMode, sdk::AdFormat::Banner);
    FillIds(InterstitialAdId, _InterstitialAdUnit, _TestMode, sdk::AdFormat::Interstitial);
    FillIds(RewardedAdId, _RewardedAdUnit, _TestMode, sdk::AdFormat::Rewarded);
    FillIds(RewardedInterstitialAdId, _RewardedInterstitalAdUnit, _TestMode, sdk::AdFormat::RewardedInterstitial);
    _AppOpenAdId = _TestMode ? sdk::TestUnitId(sdk::AdFormat::AppOpen) : Trim(_AppOpenAdUnit.ANDROID);
}

void AdmobManager::StartStuff() {
    BuildIds();
    const size_t banners = _BannerAdUnit.size();
    _bannerViews.assign(banners, nullptr);
    _bannerLoaded.assign(banners, false);
    _bannerShowing.assign(banners, false);
    _bannerShowingForAllADs.assign(banners, false);
    _interstitialAd.assign(_InterstitialAdUnit.size(), nullptr);
    _rewardedAd.assign(_RewardedAdUnit.size(), nullptr);
    _rewardedInterstitialAd.assign(_RewardedInterstitalAdUnit.size(), nullptr);
    // The load records take their length from the slot arrays, because LoadSlot checks an index
    // against the records and then uses it on the slots.
    loads_[kInterstitial].Resize(_interstitialAd.size());
    loads_[kRewarded].Resize(_rewardedAd.size());
    loads_[kRewardedInterstitial].Resize(_rewardedInterstitialAd.size());
    // The start-up window for the app-open ad is counted from here, not from the end of
    // initialization, so slow consent or configuration uses it up. With a limit of 5 seconds, an
    // ad that arrives after 6 waits for the next foreground.
    StartCoroutine(StartSecond());
}

Coroutine AdmobManager::StartSecond() {
    co_await WaitSeconds{static_cast<double>(SecondsLimitToShowAppOpen)};
    CanShowAppOpenAtStartup = false;
}

void AdmobManager::InitiliazeStuff() {
    deviceRam = static_cast<float>(SystemInfo::systemMemorySize());
    // The memory size is compared in megabytes: a minimum of 2 GB gives 2048, so a device
    // reporting 1900 is refused and one reporting exactly 2048 passes. Returning here also skips
    // consent and initialization.
    if (StopShowingAdsOnLowEndDevices && deviceRam < static_cast<float>(minRamSize_GB) * 1024.0f) {
        lowRam = true;
        return;
    }
    Start_UserConsent();
}

void AdmobManager::Start_UserConsent() {
    if (sdk::Consent::CanRequestAds())
        InitializeGoogleMobileAds();
    else
        InitializeGoogleMobileAdsConsent();
}

void AdmobManager::InitializeGoogleMobileAdsConsent() {
    PrintStatus("Google Mobile Ads gathering consent.");
    GoogleMobileAdsConsentController* consent = _consentController.get();
    if (!consent) return;  // without the controller nobody can answer: no requests
    Ref<AdmobManager> self(this);
    consent->GatherConsent([self](std::optional<std::string> error) {
        AdmobManager* m = self.get();
        if (!m) return;
        if (error)
            PrintStatus("Failed to gather consent with error: " + *error);
        else
            PrintStatus("Google Mobile Ads consent updated.");
        // Goes on after an error too, because an answer from an earlier session may still allow
        // requests; the next method tests that itself.
        m->InitializeGoogleMobileAds();
    });
}

void AdmobManager::InitializeGoogleMobileAds() {
    // Three states: empty means not started or failed, false means initialization is running, true
    // means ready. Testing has_value therefore turns away a second call in both later states, such
    // as one from a repeated configuration update.
    std::optional<bool>& state = _isInitialized();
    if (state.has_value()) return;
    // Only once requests are allowed (consent now or from an earlier session):
    // after a consent error with no earlier answer nothing goes out.
    if (!sdk::Consent::CanRequestAds()) {
        PrintStatus("Google Mobile Ads not initialized: consent does not allow ad requests.");
        return;
    }
    state = false;
    // Set before Initialize, so that the preloads started from its callback already run under this
    // configuration.
    if (!_TestMode) {
        sdk::RequestConfiguration rc;
        rc.tagForChildDirectedTreatment = false;
        rc.tagForUnderAgeOfConsent = false;
        sdk::AdNetwork::SetRequestConfiguration(rc);
    }
    PrintStatus("Google Mobile Ads Initializing.");
    Ref<AdmobManager> self(this);
    sdk::AdNetwork::Initialize([self](const sdk::InitializationStatus* status) {
        if (!status) {
            PrintStatus("Google Mobile Ads initialization failed.");
            // Back to empty, not false: false would make every later attempt return at the
            // has_value test.
            _isInitialized().reset();
            return;
        }
        PrintStatus("Google Mobile Ads initialization complete.");
        // Must come before AfterInitialised, whose loads all pass through CanLoad and would be
        // dropped while the state is still false.
        _isInitialized() = true;
        if (AdmobManager* m = self.get()) m->AfterInitialised();
    });
}

void AdmobManager::AfterInitialised() {
    StartCoroutine(InitiliazeAdUnits());
    LoadAppOpenAd();
    // Banners asked for before the SDK could load them.
    for (size_t i = 0; i < _bannerShowing.size(); ++i)
        if (_bannerShowing[i] && !_bannerViews[i]) LoadAndShow_BannerAd(static_cast<int>(i));
}

Coroutine AdmobManager::InitiliazeAdUnits() {
    // The requests are spread out: with two interstitial slots and one rewarded slot they go out
    // at about 0, 2 and 4 seconds.
    for (size_t i = 0; i < _interstitialAd.size(); ++i) {
        RequestAndLoadInterstitialAd(static_cast<int>(i));
        co_await WaitSeconds{2};
    }
    for (size_t i = 0; i < _rewardedAd.size(); ++i) {
        RequestAndLoadRewardedAd(static_cast<int>(i));
        co_await WaitSeconds{2};
    }
    for (size_t i = 0; i < _rewardedInterstitialAd.size(); ++i) {
        RequestAndLoadRewarded_InterstitalAd(static_cast<int>(i));
        co_await WaitSeconds{2};
    }
}

void AdmobManager::RemoteConfigUpdate() {
    if (!_UseRemoteConfig || _TestMode) return;
    FirebaseRemoteConfigHandler* store = _fireBaseRemoteConfigHandler.get();
    if (!store) return;
    auto refresh = [&](const char* prefix, std::vector<std::string>& ids, auto& entries) {
        for (size_t i = 0; i < entries.size() && i < ids.size(); ++i) {
            const std::string key = std::string("Admob_") + prefix + "_ANDROID_" + std::to_string(i);
            const std::string trimmed = Trim(entries[i].ANDROID);
            // The text to request and the editor entry go through the same key. The trimmed text
            // is copied beforehand, so the second call gets the same fallback argument although
            // the first has already run.
            ids[i] = store->AddOrUpdateKey(key, ids[i], trimmed);
            entries[i].ANDROID = store->AddOrUpdateKey(key, entries[i].ANDROID, trimmed);
        }
    };
    refresh("Banner", _BannerAdId, _BannerAdUnit);
    refresh("Interstitial", InterstitialAdId, _InterstitialAdUnit);
    refresh("Rewarded", RewardedAdId, _RewardedAdUnit);
    refresh("RewardedInterstital", RewardedInterstitialAdId, _RewardedInterstitalAdUnit);
    const std::string trimmed = Trim(_AppOpenAdUnit.ANDROID);
    _AppOpenAdId = store->AddOrUpdateKey("Admob_AppOpen_ANDROID", _AppOpenAdId, trimmed);
    _AppOpenAdUnit.ANDROID = store->AddOrUpdateKey("Admob_AppOpen_ANDROID", _AppOpenAdUnit.ANDROID, trimmed);
    // Remote texts are trimmed before they are requested; an empty one switches its slot off.
    for (auto* ids : {&_BannerAdId, &InterstitialAdId, &RewardedAdId, &RewardedInterstitialAdId})
        for (std::string& id : *ids) id = Trim(id);
    _AppOpenAdId = Trim(_AppOpenAdId);
    // The first update leads on to consent and initialization. Later ones stop at the state test
    // there, and their new identifiers take effect at each slot's next load.
    InitiliazeStuff();
}

void AdmobManager::JsonDataUpdate() {
    tempdict.clear();
    AddDefaults(tempdict, "Banner", _BannerAdUnit);
    AddDefaults(tempdict, "Interstitial", _InterstitialAdUnit);
    AddDefaults(tempdict, "Rewarded", _RewardedAdUnit);
    AddDefaults(tempdict, "RewardedInterstital", _RewardedInterstitalAdUnit);
    tempdict["Admob_AppOpen_ANDROID"] = Trim(_AppOpenAdUnit.ANDROID);
    tempdict["Admob_AppOpen_IOS"] = Trim(_AppOpenAdUnit.IOS);
}

bool AdmobManager::CanLoad() const {
    const std::optional<bool>& s = _isInitialized();
    // Consent is asked again on each call, so withdrawing it stops further loads even after a
    // successful initialization.
    return s.has_value() && *s && sdk::Consent::CanRequestAds();
}

// ---- The slots' shared load path ------------------------------------------------

std::vector<AdmobManager::AdPtr>& AdmobManager::Slots(Kind k) {
    return k == kInterstitial ? _interstitialAd : k == kRewarded ? _rewardedAd : _rewardedInterstitialAd;
}
const std::vector<AdmobManager::AdPtr>& AdmobManager::Slots(Kind k) const {
    return k == kInterstitial ? _interstitialAd : k == kRewarded ? _rewardedAd : _rewardedInterstitialAd;
}
const std::vector<std::string>& AdmobManager::Ids(Kind k) const {
    return k == kInterstitial ? InterstitialAdId : k == kRewarded ? RewardedAdId : RewardedInterstitialAdId;
}

void AdmobManager::LoadSlot(Kind kind, int index) {
    const size_t i = static_cast<size_t>(index);
    SlotLoads& l = loads_[kind];
    // A negative index becomes a very large size_t, so this one upper bound also rejects -1.
    if (i >= l.loading.size() || i >= Ids(kind).size()) return;
    // Nothing goes out before initialisation and consent; the preload and the
    // readiness checks ask again once it may.
    if (!CanLoad()) return;
    // One load in flight per slot: its answer serves this request too.
    if (l.loading[i]) return;
    std::vector<AdPtr>& slots = Slots(kind);
    // The held ad is given up before its replacement is known to exist, and the slot stays empty
    // if the load fails. A caller that wants to keep a ready ad must test for it first, as
    // RequestRewardedIfIdle does.
    if (slots[i]) {
        slots[i]->Destroy();
        slots[i] = nullptr;
    }
    const std::string& id = Ids(kind)[i];
    // Tested after the old ad is destroyed, so a slot switched off remotely also loses the ad it
    // was holding.
    if (id.empty()) {
        PrintStatus("Ad unit id of slot " + std::to_string(index) + " is empty: slot switched off.");
        return;
    }
    // Set before Load is called: an answer given from inside that call would otherwise clear the
    // mark first and leave the slot blocked for good.
    l.loading[i] = true;
    const uint64_t gen = ++l.generation[i];
    static const sdk::AdFormat kFormats[] = {sdk::AdFormat::Interstitial, sdk::AdFormat::Rewarded,
                                             sdk::AdFormat::RewardedInterstitial};
    Ref<AdmobManager> self(this);
    sdk::AdNetwork::Load(kFormats[kind], id, sdk::AdRequest{},
                         [self, kind, index, gen](AdPtr ad, std::optional<sdk::AdError> error) {
                             if (AdmobManager* m = self.get())
                                 m->OnSlotLoaded(kind, index, gen, std::move(ad), std::move(error));
                             else if (ad)
                                 ad->Destroy();
                         });
}

void AdmobManager::OnSlotLoaded(Kind kind, int index, uint64_t gen, AdPtr ad, std::optional<sdk::AdError> error) {
    const size_t i = static_cast<size_t>(index);
    SlotLoads& l = loads_[kind];
    // If request 4 is in flight when the slot is destroyed, the generation becomes 5 and a new
    // load makes it 6. Answer 4 then matches nothing and its ad is destroyed. The loading mark is
    // left alone, since it now belongs to request 6.
    if (i >= l.generation.size() || l.generation[i] != gen) {
        if (ad) ad->Destroy();  // a stale answer never replaces a newer ad
        return;
    }
    // Cleared before the error tests, so a slot whose load failed can be requested again.
    l.loading[i] = false;
    const std::string n = std::to_string(index);
    if (error) {
        if (kind == kInterstitial)
            PrintStatus("Interstitial ad " + n + " failed to load an ad with error : " + error->ToString());
        else if (kind == kRewarded)
            PrintStatus("Rewarded ad failed to load an ad with error : " + error->ToString());
        else
            PrintStatus("RewardedInterstital ad failed to load with error: " + error->message);
        return;
    }
    if (!ad) {
        if (kind == kInterstitial)
            PrintStatus("Unexpected error: Interstitial ad  " + n + " load event fired with null ad and null error.");
        else if (kind == kRewarded)
            PrintStatus("Unexpected error: Rewarded load event fired with null ad and null error.");
        else
            PrintStatus("RewardedInterstital ad failed to load.");
        return;
    }
    if (kind == kRewarded) rewardRetryDelay_ = 2;
    Slots(kind)[i] = ad;
    SubscribeSlot(kind, index, ad);
}

void AdmobManager::RequestRewardedIfIdle(int index) {
    const size_t i = static_cast<size_t>(index);
    if (lowRam || !CanLoad() || i >= _rewardedAd.size() || _rewardedAd[i] || loads_[kRewarded].loading[i]) return;
    const double now = Time::RealTime();
    if (now < rewardRetryAt_) return;
    // All rewarded slots share one waiting time, which doubles with each request and is reset to 2
    // by a successful load. Without a success the waits are 2, 4, 8, 16, 32 and then 60 seconds,
    // because 64 is cut to 60.
    rewardRetryAt_ = now + rewardRetryDelay_;
    rewardRetryDelay_ = rewardRetryDelay_ * 2 > 60 ? 60 : rewardRetryDelay_ * 2;
    RequestAndLoadRewardedAd(index);
}
