// AdmobManager: the full-screen formats (interstitial, rewarded, rewarded
// interstitial, app-open), their events, the full-screen guard and the revenue events.
#include "ads/AdmobManager.h"

#include "ads/AdsController.h"
#include "platform/analytics.h"
#include "platform/device_clock.h"
#include "platform/log.h"
#include "services/FirebaseAnalyticsHandler.h"

using namespace engine;
namespace sdk = engine::ads;

namespace {

// The second analytics client's ad event.
void AdEvent(const char* action, const char* type, const char* network, const std::string& placement) {
    // Rewarded and rewarded interstitial ads are both sent with the type "rewarded video", so only
    // the placement text tells them apart.
    GameAnalytics::LogEvent("ad", {{"action", action}, {"type", type}, {"network", network}, {"placement", placement}});
}

void FirebaseEvent(const std::string& name, const std::string& param, const std::string& value) {
    if (FirebaseAnalyticsHandler* fa = FirebaseAnalyticsHandler::Instance.get()) fa->LogFirebaseEvent(name, param, value);
}

// The sign is tested before the cast. For a size of 2, the indexes 0 and 1 pass, while -1 and 2
// fail.
bool Valid(size_t size, int index) { return index >= 0 && static_cast<size_t>(index) < size; }

void ShowBackdrop(bool on) {
    if (AdsController* ads = AdsController::Instance.get()) Show(ads->BlackBackgroundImage, on);
}

}  // namespace

bool AdmobManager::AnyFullScreenAdShowing() const {
    // A format raises its flag when a show begins and lowers it when the ad ends or fails. The
    // show methods and the banner code rely on this test to keep two ads from overlapping, so a
    // new full-screen format needs its flag added here.
    return isShowingAppopen || isShowingInterstitial || isShowingRewarded || isShowingRewardedInterstitial;
}

void AdmobManager::Revenue(const sdk::AdValue& v, const std::string& itemType, const std::string& id,
                           const std::string& label) {
    // Narrowed to 32 bits as the business event takes it.
    const int32_t amount = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v.value)));
    // Amounts up to 2147483647 pass unchanged; above that only the low 32 bits remain, so
    // 4294967297 would be sent as 1. Both analytics clients get the same narrowed number.
    GameAnalytics::LogEvent("business", {{"currency", v.currencyCode},
                                         {"amount", std::to_string(amount)},
                                         {"item_type", itemType},
                                         {"item_id", id},
                                         {"cart_type", ""}});
    FirebaseEvent("adValue.CurrencyCode = " + v.currencyCode, ", adValue.Value = " + std::to_string(amount), label + id);
}

// ---- Ready tests ------------------------------------------------------------------

namespace {
bool Ready(const std::vector<AdmobManager::AdPtr>& slots, int index) {
    // An index out of range or an empty slot simply counts as not ready. A held ad is asked
    // itself, since it may no longer be showable.
    return Valid(slots.size(), index) && slots[static_cast<size_t>(index)] && slots[static_cast<size_t>(index)]->CanShowAd();
}
bool Held(const std::vector<AdmobManager::AdPtr>& slots, int index) {
    // Weaker than Ready: it is also true for an ad that is on screen or can no longer be shown.
    return Valid(slots.size(), index) && slots[static_cast<size_t>(index)] != nullptr;
}
}  // namespace

bool AdmobManager::InterstitialReady(int i) const { return Ready(_interstitialAd, i); }
bool AdmobManager::RewardedReady(int i) const { return Ready(_rewardedAd, i); }
bool AdmobManager::RewardedInterstitialReady(int i) const { return Ready(_rewardedInterstitialAd, i); }
bool AdmobManager::InterstitialHeld(int i) const { return Held(_interstitialAd, i); }
bool AdmobManager::RewardedHeld(int i) const { return Held(_rewardedAd, i); }
bool AdmobManager::RewardedInterstitialHeld(int i) const { return Held(_rewardedInterstitialAd, i); }

// ---- Slot events ------------------------------------------------------------------

void AdmobManager::SubscribeSlot(Kind kind, int index, const AdPtr& ad) {
    Ref<AdmobManager> self(this);
    const std::string n = std::to_string(index);
    // Copied when the ad arrives, so its revenue events keep one identifier even if
    // RemoteConfigUpdate rewrites the list afterwards.
    const std::string id = Ids(kind)[static_cast<size_t>(index)];
    // Each handler acts only while this ad is still the slot's.
    std::weak_ptr<sdk::FullScreenAd> weak = ad;
    // The ad stores these handlers, so they hold it weakly; a strong pointer would make the ad
    // keep itself alive. The result is null once the manager has gone, the ad has been destroyed
    // or the slot holds another ad.
    auto mine = [self, kind, index, weak]() -> AdmobManager* {
        AdmobManager* m = self.get();
        auto a = weak.lock();
        if (!m || !a) return nullptr;
        const auto& slots = m->Slots(kind);
        return Valid(slots.size(), index) && slots[static_cast<size_t>(index)] == a ? m : nullptr;
    };
    switch (kind) {
        case kInterstitial:
            ad->OnAdPaid.AddListener([mine, id](sdk::AdValue v) {
                if (AdmobManager* m = mine())
                    m->Revenue(v, "InterStitial ad id", id, ", Formate = Interstitial, Interstitial Ad Id = ");
            });
            // Click handlers only log, so they need no manager and are not tied to the slot.
            ad->OnAdClicked.AddListener([n] { PrintStatus("Interstitial ad " + n + "was clicked."); });
            ad->OnAdFullScreenContentOpened.AddListener([mine] {
                if (AdmobManager* m = mine()) {
                    m->isShowingInterstitial = true;
                    AdEvent("show", "interstitial", "Admob", "<InterStitial>");
                }
            });
            break;
        case kRewarded:
            ad->OnAdPaid.AddListener([mine, id](sdk::AdValue v) {
                if (AdmobManager* m = mine())
                    m->Revenue(v, "Rewarded", id, ", Formate = Rewarded video, Rewarded Ad Id = ");
            });
            ad->OnAdClicked.AddListener([] { PrintStatus("Rewarded ad was clicked."); });
            ad->OnAdFullScreenContentOpened.AddListener([mine] {
                if (AdmobManager* m = mine()) {
                    m->isShowingRewarded = true;
                    PrintStatus("Rewarded ad full screen content opened.");
                    AdEvent("show", "rewarded video", "Admob", "<RewardedAd>");
                }
            });
            break;
        case kRewardedInterstitial:
            ad->OnAdPaid.AddListener([mine, id](sdk::AdValue v) {
                if (AdmobManager* m = mine())
                    m->Revenue(v, "RewardedInterstital ", id,
                               ", Formate = RewardedInterstitial, RewardedInterstitial Ad Id = ");
            });
            ad->OnAdClicked.AddListener([] { PrintStatus("Rewarded interstitial ad was clicked."); });
            ad->OnAdFullScreenContentOpened.AddListener([mine, id] {
                if (AdmobManager* m = mine()) {
                    m->isShowingRewardedInterstitial = true;
                    PrintStatus("Rewarded interstitial ad full screen content opened.");
                    // The one show event of this format, labelled as what it is.
                    AdEvent("show", "rewarded video", "Admob", "<Rewarded_InterstitialAd>");
                    FirebaseEvent("Ad Action = Show", ", Ad Type = RewardedInterstitial ",
                                  ", RewardedInterstitial Ad Id = " + id);
                }
            });
            break;
    }
    // Closing and failing to open both end in SlotEnded, so the flag, the reload and the closed
    // signal are handled alike for either outcome.
    ad->OnAdFullScreenContentClosed.AddListener([mine, kind, index] {
        if (AdmobManager* m = mine()) m->SlotEnded(kind, index, false, {});
    });
    ad->OnAdFullScreenContentFailed.AddListener([mine, kind, index](const sdk::AdError& e) {
        if (AdmobManager* m = mine()) m->SlotEnded(kind, index, true, e.ToString());
    });
}

void AdmobManager::SlotEnded(Kind kind, int index, bool failed, const std::string& error) {
    const std::string n = std::to_string(index);
    switch (kind) {
        case kInterstitial:
            // Lowered before the reload, because RequestAndLoadInterstitialAd returns early while
            // the flag is up and the slot holds an ad. With the flag down, LoadSlot destroys the
            // used ad and requests the next, and later events of the old ad no longer match the
            // slot.
            isShowingInterstitial = false;
            RequestAndLoadInterstitialAd(index);
            if (failed)
                PrintStatus("Interstitial ad " + n + " failed to open full screen content with error : " + error);
            else
                PrintStatus("Interstitial ad " + n + " full screen content closed. ");
            // Listeners of this format are told after the reload has been requested; for the
            // rewarded formats they are told before it.
            FullScreenAd_Closed.Invoke();
            break;
        case kRewarded:
        case kRewardedInterstitial: {
            const bool plain = kind == kRewarded;
            (plain ? isShowingRewarded : isShowingRewardedInterstitial) = false;
            // The flag is already down, so a listener that starts another full-screen ad from here
            // passes the AnyFullScreenAdShowing test.
            FullScreenAd_Closed.Invoke();
            if (plain)
                RequestAndLoadRewardedAd(index);
            else
                RequestAndLoadRewarded_InterstitalAd(index);
            if (failed)
                PrintStatus(std::string(plain ? "Rewarded ad" : "Rewarded interstitial ad") +
                            " failed to open full screen content with error : " + error);
            else
                PrintStatus(plain ? "Rewarded ad full screen content closed."
                                  : "Rewarded interstitial ad full screen content closed.");
            break;
        }
    }
}

// ---- Interstitial -------------------------------------------------------------------

void AdmobManager::RequestAndLoadInterstitialAd(int index) {
    if (lowRam) return PrintStatus("LowRAM");
    if (_InterstitialAdUnit.empty()) return;
    if (!Valid(InterstitialAdId.size(), index))
        return PrintStatus("_interstitialAd " + std::to_string(index) + " is Out of bound");
    // Without this, LoadSlot would destroy the ad on screen. The flag covers the whole format:
    // while slot 0 is showing, a request for a filled slot 1 is turned away too, but an empty slot
    // 2 may still load.
    if (isShowingInterstitial && InterstitialHeld(index)) return;  // the ad on screen reloads when it ends
    LoadSlot(kInterstitial, index);
}

void AdmobManager::ShowInterstitialAd(int index) {
    if (lowRam) return PrintStatus("LowRAM");
    if (_InterstitialAdUnit.empty()) return PrintStatus("_InterstitialAdUnit is Null");
    if (AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true");
    if (!Valid(_interstitialAd.size(), index))
        return PrintStatus("Interstitial Ad " + std::to_string(index) + " is Out of bound");
    if (InterstitialReady(index)) {
        _interstitialAd[static_cast<size_t>(index)]->Show();
        // Raised right after the call and not left to the opened event, so a second show request
        // made before that event is refused.
        isShowingInterstitial = true;
        // Sent after the flag is up, so listeners that ask AnyFullScreenAdShowing already get
        // true.
        FullScreenAd_Shown.Invoke();
        return;
    }
    // This call shows nothing; it only prepares a later one. An ad that is held but not showable
    // is replaced by the load.
    RequestAndLoadInterstitialAd(index);
    PrintStatus("Interstitial ad " + std::to_string(index) + " is not ready yet.");
}

void AdmobManager::DestroyInterstitialAd(int index) {
    if (lowRam) return PrintStatus("LowRAM");
    if (_InterstitialAdUnit.empty()) return PrintStatus("_InterstitialAdUnit is Null");
    if (!Valid(_interstitialAd.size(), index)) return;
    auto& slot = _interstitialAd[static_cast<size_t>(index)];
    // Destroy is called explicitly, because clearing the shared pointer only gives up this one
    // owner.
    if (slot) slot->Destroy();
    slot = nullptr;
    // An answer still in flight belongs to the destroyed request: it is dropped.
    loads_[kInterstitial].loading[static_cast<size_t>(index)] = false;
    // Both steps are needed. Without the new generation the old answer would still fill the slot;
    // without the cleared mark the slot would stay blocked, since OnSlotLoaded returns on a stale
    // answer before clearing it.
    ++loads_[kInterstitial].generation[static_cast<size_t>(index)];
}

// ---- Rewarded -------------------------------------------------------------------------

void AdmobManager::RequestAndLoadRewardedAd(int index) {
    if (lowRam) return PrintStatus("LowRAM");
    if (_RewardedAdUnit.empty()) return PrintStatus("_RewardedAdUnit is Null");
    if (!Valid(RewardedAdId.size(), index))
        return PrintStatus("Rewarded Ad " + std::to_string(index) + " is Out of bound");
    // A rewarded ad on screen is kept; SlotEnded lowers the flag and asks again.
    if (isShowingRewarded && RewardedHeld(index)) return;
    LoadSlot(kRewarded, index);
}

// _failed runs when the index is out of range or no ad is ready. The low memory, empty list and
// ad-already-showing returns call neither callback, and an ad that fails to open after this is
// reported through FullScreenAd_Closed, not through _failed.
void AdmobManager::ShowRewardedAd(int index, std::function<void()> _reward, std::function<void()> _failed) {
    if (lowRam) return PrintStatus("LowRAM");
    if (_RewardedAdUnit.empty()) return PrintStatus("_RewardedAdUnit is Null");
    if (AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true");
    if (!Valid(_rewardedAd.size(), index)) {
        if (_failed) _failed();
        return;
    }
    if (RewardedReady(index)) {
        // The callback is copied into the handler because the reward comes after this method has
        // returned. The handler does not use the manager, so the reward is granted even if the
        // manager has gone by then.
        _rewardedAd[static_cast<size_t>(index)]->Show([_reward] {
            if (_reward) _reward();
            AdEvent("reward received", "rewarded video", "Admob", "<RewardedAd>");
        });
        isShowingRewarded = true;
        FullScreenAd_Shown.Invoke();
        return;
    }
    // The caller hears of the failure at once; the load that follows serves a later call and does
    // not lead to a show by itself.
    if (_failed) _failed();
    RequestAndLoadRewardedAd(index);
}

void AdmobManager::DestroyRewardedlAd(int index) {
    if (lowRam) return PrintStatus("LowRAM");
    if (_RewardedAdUnit.empty()) return PrintStatus("_RewardedAdUnit is Null");
    if (!Valid(_rewardedAd.size(), index)) return;
    auto& slot = _rewardedAd[static_cast<size_t>(index)];
    if (slot) slot->Destroy();
    slot = nullptr;
    // An answer still in flight belongs to the destroyed request: it is dropped.
    loads_[kRewarded].loading[static_cast<size_t>(index)] = false;
    ++loads_[kRewarded].generation[static_cast<size_t>(index)];
}

// ---- Rewarded interstitial ----------------------------------------------------------

void AdmobManager::RequestAndLoadRewarded_InterstitalAd(int index) {
    if (lowRam) return PrintStatus("LowRAM");
    if (_RewardedInterstitalAdUnit.empty()) return PrintStatus("_RewardedInterstitalAdUnit is Null");
    if (!Valid(RewardedInterstitialAdId.size(), index)) return;
    // As with the other formats, an ad in use must not be reloaded under the viewer.
    if (isShowingRewardedInterstitial && RewardedInterstitialHeld(index)) return;
    LoadSlot(kRewardedInterstitial, index);
}

void AdmobManager::ShowRewardedInterstitalAd(int index, std::function<void()> _reward, std::function<void()> _failed) {
    if (lowRam) return PrintStatus("LowRAM");
    if (_RewardedInterstitalAdUnit.empty()) return PrintStatus("_RewardedInterstitalAdUnit is Null");
    if (AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true");
    if (!Valid(_rewardedInterstitialAd.size(), index)) {
        // The request below tests the index against the identifier list. With two slots and two
        // identifiers, index 2 runs _failed and then starts no load.
        if (_failed) _failed();
        RequestAndLoadRewarded_InterstitalAd(index);
        PrintStatus("Rewarded_Interstitalad is not ready yet, failed.");
        return;
    }
    if (RewardedInterstitialReady(index)) {
        _rewardedInterstitialAd[static_cast<size_t>(index)]->Show([_reward] {
            if (_reward) _reward();
            AdEvent("reward received", "rewarded video", "Admob", "<Rewarded_InterstitialAd>");
        });
        // Stays up until SlotEnded, which the closed and failed handlers reach only while this ad
        // is still in its slot.
        isShowingRewardedInterstitial = true;
        FullScreenAd_Shown.Invoke();
        return;
    }
    if (_failed) _failed();
    RequestAndLoadRewarded_InterstitalAd(index);
}

void AdmobManager::DestroyRewarded_InterstitalAd(int index) {
    if (lowRam) return PrintStatus("LowRAM");
    if (_RewardedInterstitalAdUnit.empty()) return PrintStatus("_RewardedInterstitalAdUnit is Null");
    if (!Valid(_rewardedInterstitialAd.size(), index)) return;
    auto& slot = _rewardedInterstitialAd[static_cast<size_t>(index)];
    if (slot) slot->Destroy();
    slot = nullptr;
    // An answer still in flight belongs to the destroyed request: it is dropped.
    loads_[kRewardedInterstitial].loading[static_cast<size_t>(index)] = false;
    ++loads_[kRewardedInterstitial].generation[static_cast<size_t>(index)];
}

// ---- App-open -----------------------------------------------------------------------

void AdmobManager::LoadAppOpenAd() {
    PrintStatus("Loading app open ad.");
    if (lowRam) return PrintStatus("LowRAM");
    if (!CanShowAppOpen) return PrintStatus("CanShowAppOpen =false");
    // One load at a time, and none during a show: the answer destroys the held ad to make room,
    // which would then be the one on screen.
    if (!CanLoad() || appOpenLoading_ || isShowingAppopen) return;
    if (_AppOpenAdId.empty()) return PrintStatus("Ad unit id of the app open ad is empty: app open switched off.");
    appOpenLoading_ = true;
    const uint64_t gen = ++appOpenGeneration_;
    Ref<AdmobManager> self(this);
    sdk::AdNetwork::Load(sdk::AdFormat::AppOpen, _AppOpenAdId, sdk::AdRequest{},
                         [self, gen](AdPtr ad, std::optional<sdk::AdError> error) {
                             AdmobManager* m = self.get();
                             // Covers a manager that has gone as well as an outdated answer; in
                             // both cases nobody would take the ad over, so it is destroyed here.
                             if (!m || m->appOpenGeneration_ != gen) {
                                 if (ad) ad->Destroy();
                                 return;
                             }
                             m->appOpenLoading_ = false;
                             // No retry is scheduled after a failure. The next foreground finds no
                             // ad and asks again through ShowAppOpenAdIfAvailable.
                             if (error) return PrintStatus("App open ad failed to load an ad with error : " + error->ToString());
                             if (!ad)
                                 return PrintStatus(
                                     "Unexpected error: App open ad load event fired with  null ad and null error.");
                             PrintStatus("App open ad loaded ");
                             // The held ad is gone before its replacement takes its place.
                             if (m->_appOpenAd && m->_appOpenAd != ad) m->_appOpenAd->Destroy();
                             m->_appOpenAd = ad;
                             // The lifetime is counted from the arrival of the ad, not from its
                             // request.
                             m->_expireTime = DeviceClock::Now() + TIMEOUT;
                             // Subscribed before the start-up show below, so that the events of
                             // that show are handled.
                             m->RegisterEventHandlers(ad);
                             // Only an ad that arrives within the start-up window is shown
                             // unasked. The flag is dropped afterwards even if another ad was on
                             // screen and nothing was shown, so later loads wait for a foreground.
                             if (m->CanShowAppOpenAtStartup) {
                                 m->ShowAppOpenAdIfAvailable();
                                 m->CanShowAppOpenAtStartup = false;
                             }
                         });
}

void AdmobManager::ShowAppOpenAdIfAvailable() {
    if (lowRam) return PrintStatus("LowRAM");
    if (!CanShowAppOpen) return PrintStatus("CanShowAppOpen =false");
    if (AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true");
    const double now = DeviceClock::Now();
    // Expiry is a question only while an ad is held; an expired one makes way for a new load.
    if (_appOpenAd && now > _expireTime) {
        // The destroyed ad leaves the place empty, so a foreground before the new answer finds
        // nothing to show.
        DestroyAppOpenAd();
        PrintStatus("DateTime.Now > _expireTime ");
        LoadAppOpenAd();
        return;
    }
    // Both expiry tests are strict: at exactly _expireTime the ad is neither expired nor showable,
    // and the call goes on to load a replacement while the old ad stays held until the answer.
    if (_appOpenAd && _appOpenAd->CanShowAd() && now < _expireTime) {
        // The backdrop and the flag go up before the ad itself, which follows 0.3 seconds later in
        // the coroutine. The raised flag keeps other formats from starting in that gap.
        ShowBackdrop(true);
        isShowingAppopen = true;
        FullScreenAd_Shown.Invoke();
        StartCoroutine(AppOpenAdShow_Co(_appOpenAd->Serial()));
        PrintStatus("Showing app open ad.");
        return;
    }
    isShowingAppopen = false;
    LoadAppOpenAd();
    PrintStatus("App open ad is not ready yet.");
}

// Carries the serial number and not the pointer, so the waiting coroutine does not keep a
// destroyed ad alive and can still recognise a replacement.
Coroutine AdmobManager::AppOpenAdShow_Co(uint64_t serial) {
    co_await WaitRealSeconds{0.3};
    // The ad may have gone or been replaced during the wait: then it failed to show.
    if (_appOpenAd && _appOpenAd->Serial() == serial && _appOpenAd->CanShowAd()) {
        _appOpenAd->Show();
        co_return;
    }
    // The show was already announced, so it is taken back here: the flag falls first, then the
    // closed signal balances the shown one. LoadAppOpenAd must come after the flag, because it
    // refuses to load while the flag is up.
    isShowingAppopen = false;
    FullScreenAd_Closed.Invoke();
    PrintStatus("App open ad failed to open full screen content with error : the ad is no longer available");
    LoadAppOpenAd();
}

// Unlike the slot formats, this leaves a load in flight valid: the generation does not change, so
// its answer still becomes the held ad.
void AdmobManager::DestroyAppOpenAd() {
    if (lowRam) return PrintStatus("LowRAM");
    if (!_appOpenAd) return;
    PrintStatus("Destroying app open ad.");
    _appOpenAd->Destroy();
    _appOpenAd = nullptr;
}

void AdmobManager::OnAppStateChanged(sdk::AppState state) {
    if (lowRam) return PrintStatus("LowRAM");
    PrintStatus(std::string("App State changed to : ") + sdk::AppStateName(state));
    // A foreground that comes while a full-screen ad is up is turned away by the guard in the
    // called method; one without a held ad only starts a load.
    if (state == sdk::AppState::Foreground) ShowAppOpenAdIfAvailable();
}

void AdmobManager::RegisterEventHandlers(const AdPtr& ad) {
    Ref<AdmobManager> self(this);
    std::weak_ptr<sdk::FullScreenAd> weak = ad;
    // The same ownership test as for the slots, against the single app-open ad. Once that ad is
    // dropped, its remaining events do nothing to the manager.
    auto mine = [self, weak]() -> AdmobManager* {
        AdmobManager* m = self.get();
        auto a = weak.lock();
        return m && a && m->_appOpenAd == a ? m : nullptr;
    };
    ad->OnAdPaid.AddListener([mine](sdk::AdValue v) {
        if (AdmobManager* m = mine()) m->Revenue(v, "AppOpen ", m->_AppOpenAdId, ", Formate = AppOpen, _AppOpen AdId = ");
    });
    ad->OnAdImpressionRecorded.AddListener([] { PrintStatus("App open ad recorded an impression."); });
    ad->OnAdClicked.AddListener([] { PrintStatus("App open ad was clicked."); });
    ad->OnAdFullScreenContentOpened.AddListener([mine] {
        if (AdmobManager* m = mine()) {
            m->isShowingAppopen = true;
            ShowBackdrop(true);
            PrintStatus("App open ad full screen content opened.");
        }
    });
    auto ended = [mine](bool failed, const std::string& error) {
        AdmobManager* m = mine();
        if (!m) return;
        m->isShowingAppopen = false;
        // The flag is down before listeners run. They may destroy the held ad themselves, which is
        // why the pointer is tested again below.
        m->FullScreenAd_Closed.Invoke();
        // The shown ad is spent: the next foreground needs a new one.
        if (m->_appOpenAd) m->_appOpenAd->Destroy();
        m->_appOpenAd = nullptr;
        // Comes after the flag has been lowered and the used ad dropped; with the flag still up
        // the load would be refused.
        m->LoadAppOpenAd();
        PrintStatus("App open ad full screen content closed.");
        if (failed) PrintStatus("App open ad failed to open full screen content with error : " + error);
    };
    ad->OnAdFullScreenContentClosed.AddListener([ended] { ended(false, {}); });
    ad->OnAdFullScreenContentFailed.AddListener([ended](const sdk::AdError& e) { ended(true, e.ToString()); });
}
