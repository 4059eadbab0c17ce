// AdmobManager: banner slots, created and loaded on their first show, and their
// coupling to full-screen ads (hidden and marked while one is up, keeping their
// room, back 0.5 s of real time after it ends).
#include "ads/AdmobManager.h"

#include "platform/analytics.h"
#include "platform/log.h"
#include "services/FirebaseAnalyticsHandler.h"

using namespace engine;
namespace sdk = engine::ads;

namespace {
// Negative numbers are refused as well as those past the end: with three slots, 0 to 2 pass, -1
// and 3 do not.
bool Valid(size_t size, int index) { return index >= 0 && static_cast<size_t>(index) < size; }
// An empty string counts as blank too, since the search finds no character in it.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

// The bounds test has to come before the per-slot flags are read. The slot arrays are taken to be
// equally long: the size of _bannerShowing alone vouches for _bannerShowingForAllADs here, and for
// _bannerViews and _bannerLoaded in Show_BannerAd. The comma in a return logs the reason and then
// yields false.
bool AdmobManager::CanShowBanner(int index) {
    PrintStatus("_Banner Show called");
    const std::string n = std::to_string(index);
    if (lowRam) return PrintStatus("LowRAM"), false;
    if (_BannerAdUnit.empty()) return PrintStatus("_BannerAdUnit is Null"), false;
    if (!Valid(_bannerShowing.size(), index)) return PrintStatus("_bannerViews " + n + " is Out of bound"), false;
    const size_t i = static_cast<size_t>(index);
    if (i >= _BannerAdId.size() || Blank(_BannerAdId[i])) return PrintStatus("_BannerAdId is IsNullOrWhiteSpace"), false;
    if (_bannerShowing[i])
        return PrintStatus(std::string("_bannerShowing true _bannerShowing[index] is ") + TrueFalse(true)), false;
    if (_bannerShowingForAllADs[i])
        return PrintStatus(std::string("_bannerShowingForAllADs true_bannerShowingForAllADs[index] is ") + TrueFalse(true)),
               false;
    PrintStatus("_bannerViews " + n + " CanShowBanner is returned true");
    return true;
}

// Asks the same as CanShowBanner, except that the slot must be showing. The restore mark plays no
// part, so a slot put away for a full-screen ad is refused here and Hide_BannerAd has to deal with
// its mark itself.
bool AdmobManager::CanHideBanner(int index) {
    const std::string n = std::to_string(index);
    if (lowRam) return PrintStatus("LowRAM"), false;
    if (_BannerAdUnit.empty()) return PrintStatus("_BannerAdUnit is Null"), false;
    if (!Valid(_bannerShowing.size(), index)) return PrintStatus("_bannerViews " + n + " is Out of bound"), false;
    const size_t i = static_cast<size_t>(index);
    if (i >= _BannerAdId.size() || Blank(_BannerAdId[i])) return PrintStatus("_BannerAdId is IsNullOrWhiteSpace"), false;
    if (!_bannerShowing[i])
        return PrintStatus(std::string("_bannerShowing false _bannerShowing[index] is ") + TrueFalse(false)), false;
    PrintStatus("_bannerViews " + n + " CanHideBanner is returned true");
    return true;
}

void AdmobManager::Show_BannerAd(int index) {
    if (!CanShowBanner(index)) return PrintStatus("CanShowBanner");
    const size_t i = static_cast<size_t>(index);
    // Never over a full-screen ad: the slot waits for the restore, its room kept
    // where it has a view, so the new screen is laid out as it will stay.
    if (AnyFullScreenAdShowing()) {
        // The mark is set but not _bannerShowing: BannerRestore calls this method again later, and
        // CanShowBanner would refuse a slot that already counted as showing.
        _bannerShowingForAllADs[i] = true;
        if (_bannerViews[i]) _bannerViews[i]->HideKeepingRoom();
        return;
    }
    if (!_bannerViews[i] || !_bannerLoaded[i]) {
        // Reached on a first show, and also when the view's load failed or has not answered yet;
        // LoadAndShow_BannerAd then replaces that view and sends a new request. The flag is set
        // first so that the wish stands even if that call returns early.
        _bannerShowing[i] = true;
        LoadAndShow_BannerAd(index);
        return;
    }
    _bannerViews[i]->Show();
    _bannerShowing[i] = true;
    const std::string& id = _BannerAdId[i];
    GameAnalytics::LogEvent("ad", {{"action", "show"}, {"type", "banner"}, {"network", "ADMOB"}, {"placement", " _BannerAdId " + id}});
    if (FirebaseAnalyticsHandler* fa = FirebaseAnalyticsHandler::Instance.get())
        fa->LogFirebaseEvent("Ad Action = Show", ", Ad Type = Banner ", ", Formate = Banner, Banner Ad Id = " + id);
}

void AdmobManager::LoadAndShow_BannerAd(int index) {
    PrintStatus("_Banner LoadAndShow called ");
    if (lowRam) return PrintStatus("LowRAM");
    const std::string n = std::to_string(index);
    if (_BannerAdUnit.empty()) return PrintStatus("_BannerAdUnit " + n + " is Null");
    if (!Valid(_bannerViews.size(), index) || !Valid(_BannerAdId.size(), index))
        return PrintStatus("Index for _bannerViews " + n + " is Out of Bound");
    const size_t i = static_cast<size_t>(index);
    // Before the SDK may load, the wish is kept and the view made after initialisation.
    if (!CanLoad()) {
        _bannerShowing[i] = true;
        return;
    }
    if (_bannerViews[i]) {
        // Destroy_BannerAd also clears the slot's three flags, which is why _bannerShowing is set
        // again once the new view is in place.
        Destroy_BannerAd(index);
        PrintStatus("Destroying _bannerViews [" + std::string("null") + "] is not null");
    }
    const std::string id = _BannerAdId[i];
    if (Blank(id)) return;
    _bannerAd& entry = _BannerAdUnit[i];
    BannerPtr view = sdk::AdNetwork::CreateBanner(id, entry._AdSize(), entry._AdPosition);
    _bannerViews[i] = view;
    _bannerShowing[i] = true;

    Ref<AdmobManager> self(this);
    // The view holds these listeners, so a strong pointer captured in them would make the view
    // keep itself alive. The weak one lets it go when the slot drops it.
    std::weak_ptr<sdk::BannerView> weak = view;
    // Gives the manager only while it exists and the slot still holds this very view. If slot 1 is
    // reloaded before its first load answers, the old view's late answer finds another view in the
    // slot, gets null and cannot mark the new one as loaded.
    auto mine = [self, index, weak]() -> AdmobManager* {
        AdmobManager* m = self.get();
        auto v = weak.lock();
        return m && v && Valid(m->_bannerViews.size(), index) && m->_bannerViews[static_cast<size_t>(index)] == v ? m
                                                                                                               : nullptr;
    };
    view->OnBannerAdLoaded.AddListener([mine, index] {
        AdmobManager* m = mine();
        if (!m) return;
        const size_t k = static_cast<size_t>(index);
        m->_bannerLoaded[k] = true;
        // Hidden since (or by a full-screen ad): it stays hidden, keeping its room
        // while it is to come back.
        if (m->_bannerShowingForAllADs[k]) m->_bannerViews[k]->HideKeepingRoom();
        else if (!m->_bannerShowing[k] || m->AnyFullScreenAdShowing()) m->_bannerViews[k]->Hide();
    });
    view->OnBannerAdLoadFailed.AddListener([mine, index, n](const sdk::AdError& e) {
        AdmobManager* m = mine();
        if (!m) return;
        // The failed view stays in its slot, and nothing here retries; the next show that
        // CanShowBanner lets through finds the slot not loaded and builds a fresh view.
        m->_bannerLoaded[static_cast<size_t>(index)] = false;
        PrintStatus("_bannerViews " + n + " Banner ad failed to load with error: " + e.message);
    });
    // The id is captured by value, so revenue is booked under the unit this view was created with,
    // whatever _BannerAdId holds by then.
    view->OnAdPaid.AddListener([mine, id](sdk::AdValue v) {
        if (AdmobManager* m = mine()) m->Revenue(v, "Banner", id, ", Formate = Banner, Banner Ad Id = ");
    });
    view->OnAdClicked.AddListener([n] { PrintStatus("_bannerViews " + n + " Banner ad recorded a click."); });
    view->OnAdFullScreenContentOpened.AddListener(
        [n] { PrintStatus("_bannerViews " + n + " Banner view full screen content opened."); });
    view->OnAdFullScreenContentClosed.AddListener(
        [n] { PrintStatus("_bannerViews " + n + " Banner view full screen content closed."); });

    sdk::AdRequest request;
    if (entry.adSize == BannerAdSize::collapsible) {
        request.extras["collapsible"] = "bottom";
        request.extras["collapsible_request_id"] = id;
    }
    // The request goes out after the listeners are attached, so an answer that comes at once is
    // not missed.
    view->LoadAd(request);
}

void AdmobManager::Hide_BannerAd(int index) {
    PrintStatus("_Banner Hide called");
    if (CanHideBanner(index)) {
        const size_t i = static_cast<size_t>(index);
        _bannerShowing[i] = false;
        _bannerShowingForAllADs[i] = false;
        PrintStatus("_bannerShowing[" + std::to_string(index) + "] is False");
        if (_bannerViews[i]) _bannerViews[i]->Hide();
        return;
    }
    // A hide always clears the restore mark: a screen that has gone must not get
    // its banner back, nor keep its room.
    if (!lowRam && Valid(_bannerShowingForAllADs.size(), index)) {
        // A slot put away for a full-screen ad has _bannerShowing false and the mark true, so it
        // lands here. If slot 0's screen closes under the ad, CanHideBanner refuses, the mark is
        // cleared here, and the restore after the ad passes slot 0 by.
        const size_t i = static_cast<size_t>(index);
        if (_bannerShowingForAllADs[i] && Valid(_bannerViews.size(), index) && _bannerViews[i]) _bannerViews[i]->Hide();
        _bannerShowingForAllADs[i] = false;
    }
    PrintStatus("CanHideBanner[" + std::to_string(index) + "] is False");
}

void AdmobManager::Destroy_BannerAd(int index) {
    PrintStatus("_Banner Destroy Called");
    if (lowRam) return PrintStatus("LowRAM");
    const std::string n = std::to_string(index);
    if (_BannerAdUnit.empty()) return PrintStatus("_BannerAdUnit " + n + " is Null");
    if (!Valid(_bannerViews.size(), index)) return PrintStatus("_bannerViews " + n + " is Out of bound");
    const size_t i = static_cast<size_t>(index);
    if (_bannerViews[i]) _bannerViews[i]->Destroy();
    // Emptying the slot also cuts off the old view's late load and revenue callbacks, which
    // compare themselves with what the slot holds.
    _bannerViews[i] = nullptr;
    _bannerLoaded[i] = _bannerShowing[i] = _bannerShowingForAllADs[i] = false;
}

void AdmobManager::HideActiveBanners() {
    PrintStatus("HideActiveBanners");
    // A restore still counting down would bring the banners back under the new ad, so it is
    // stopped first.
    StopCoroutine(restore_);
    if (_bannerShowing.empty() && _BannerAdId.empty()) return PrintStatus("_BannerAdId is null");
    for (size_t i = 0; i < _bannerShowing.size(); ++i) {
        if (!_bannerShowing[i]) continue;
        // The mark is needed because Hide_BannerAdForADs clears _bannerShowing, and after that
        // nothing else records that this slot was on screen.
        _bannerShowingForAllADs[i] = true;
        Hide_BannerAdForADs(static_cast<int>(i));
    }
}

void AdmobManager::Hide_BannerAdForADs(int index) {
    PrintStatus("_Banner Hide called");
    if (CanHideBanner(index)) {
        const size_t i = static_cast<size_t>(index);
        _bannerShowing[i] = false;
        // Its room stays held: the screen under the ad keeps its place, and so
        // does the banner when it comes back.
        if (_bannerViews[i]) _bannerViews[i]->HideKeepingRoom();
        return;
    }
    PrintStatus("CanHideBanner " + std::to_string(index) + " is False");
}

void AdmobManager::ShowActiveBanners() {
    // Restarting the wait means that two ads ending close together give one restore, half a second
    // after the later one.
    StopCoroutine(restore_);
    restore_ = StartCoroutine(BannerRestore());
}

Coroutine AdmobManager::BannerRestore() {
    co_await WaitRealSeconds{0.5};
    // Another ad may have opened during the wait. The marks stay set, so the restore after that ad
    // still finds them.
    if (AnyFullScreenAdShowing()) {
        PrintStatus("AnyFullScreenAdShowing returned False, means Full Screen Already Active");
        co_return;
    }
    for (size_t i = 0; i < _bannerShowingForAllADs.size(); ++i) {
        if (!_bannerShowingForAllADs[i]) continue;
        // Cleared before the call, as CanShowBanner refuses a slot that is still marked.
        _bannerShowingForAllADs[i] = false;
        Show_BannerAd(static_cast<int>(i));
    }
}
