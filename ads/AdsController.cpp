#include "ads/AdsController.h"

#include <charconv>
#include <string>
#include <string_view>

#include "ads/AdmobManager.h"
#include "platform/log.h"

using namespace engine;

void AdsController::Awake() {
    if (Instance && Instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = this;
    engine::DontDestroyOnLoad(gameObject());
    if (AdmobManager* m = _admobManager.get()) m->_TestMode = TestMode;
}

void AdsController::OnEnable() {
    if (Instance.get() != this) return;
    AdmobManager* m = _admobManager.get();
    if (!m) return;
    shownToken_ = m->FullScreenAd_Shown.AddListener(Bind(this, &AdsController::HideActiveBanners_All),
                                                    "AdsController.HideActiveBanners_All");
    closedToken_ = m->FullScreenAd_Closed.AddListener(Bind(this, &AdsController::ShowActiveBanners_All),
                                                      "AdsController.ShowActiveBanners_All");
}

void AdsController::OnDisable() {
    if (AdmobManager* m = _admobManager.get()) {
        m->FullScreenAd_Shown.RemoveListener(shownToken_);
        m->FullScreenAd_Closed.RemoveListener(closedToken_);
    }
    shownToken_ = closedToken_ = 0;
    // A countdown ends with its object; its hold on game time goes with it.
    countdowns_ = 0;
    freeze_.Release();
}

void AdsController::Start() { Show(_LoadingAdStuff._Timer_Panel, false); }

void AdsController::PrintStatus(const std::string& text, bool) const {
    if (DebugMode) Debug::Log(text);
}

void AdsController::MaxRemoved() const { Debug::Log("Max SDK is removed from project, Please Add"); }

// ---- Banners -------------------------------------------------------------------------

void AdsController::ShowBanner_Admob(int index) {
    if (AdmobManager* m = _admobManager.get()) m->Show_BannerAd(index);
}
void AdsController::HideBanner_Admob(int index) {
    if (AdmobManager* m = _admobManager.get()) m->Hide_BannerAd(index);
}
void AdsController::DestroyBanner_Admob(int index) {
    if (AdmobManager* m = _admobManager.get()) m->Destroy_BannerAd(index);
}
void AdsController::ShowBannerAd_Admob(int index) { ShowBanner_Admob(index); }
void AdsController::HideBannerAd_Admob(int index) { HideBanner_Admob(index); }
void AdsController::HideAllBanners_Admob() {
    AdmobManager* m = _admobManager.get();
    if (!m) return;
    for (size_t i = 0; i < m->_BannerAdUnit.size(); ++i) HideBanner_Admob(static_cast<int>(i));
}
void AdsController::HideAllBanners_ALL() {
    if (_admobManager) HideAllBanners_Admob();
}
void AdsController::ShowBanner_TopRight() { ShowBanner_Admob(0); }
void AdsController::HideBanner_TopRight() { HideBanner_Admob(0); }
void AdsController::ShowBanner_TopLeft() { ShowBanner_Admob(1); }
void AdsController::HideBanner_TopLeft() { HideBanner_Admob(1); }
void AdsController::ShowBanner_MrectBottomLeft() { ShowBanner_Admob(2); }
void AdsController::HideBanner_MrectBottomLeft() { HideBanner_Admob(2); }
void AdsController::ShowBanner_TopAdaptive() { ShowBanner_Admob(3); }
void AdsController::HideBanner_TopAdaptive() { HideBanner_Admob(3); }

void AdsController::HideActiveBanners_All() {
    if (AdmobManager* m = _admobManager.get()) m->HideActiveBanners();
    Show(BlackBackgroundImage, true);
}
void AdsController::ShowActiveBanners_All() {
    if (AdmobManager* m = _admobManager.get()) m->ShowActiveBanners();
    Show(BlackBackgroundImage, false);
}

// ---- Interstitial --------------------------------------------------------------------

void AdsController::ShowInterstitial_Admob(int index) {
    AdmobManager* m = _admobManager.get();
    if (!m) return;
    if (m->_InterstitialAdUnit.empty()) return Debug::Log("_InterstitialAdUnit is Null");
    if (m->InterstitialReady(index))
        m->ShowInterstitialAd(index);
    else
        m->RequestAndLoadInterstitialAd(index);
}
void AdsController::ShowInterstitialAd_Admob() { ShowInterstitial_Admob(0); }

void AdsController::ShowInterstitial_Loading_Admob(int index) {
    AdmobManager* m = _admobManager.get();
    if (!m) return;
    if (m->_InterstitialAdUnit.empty()) return Debug::Log("_InterstitialAdUnit is Null");
    StartCoroutine(InterstitialCountdown(index));
}
void AdsController::ShowInterstitialAd_Loading_Admob() { ShowInterstitial_Loading_Admob(0); }

void AdsController::ShowInterstitialAd_All() {
    AdmobManager* m = _admobManager.get();
    if (!m) return;
    if (!m->_InterstitialAdUnit.empty() && m->InterstitialReady(0)) return m->ShowInterstitialAd(0);
    m->RequestAndLoadInterstitialAd(0);
    Debug::Log("Admob Interstitial Ad Not Ready ");
}

void AdsController::ShowInterstitialAd_Loading_All() { MaxRemoved(); }

// ---- Rewarded ---------------------------------------------------------------------------

void AdsController::ShowRewardedAd_Admob(int index, Callback _reward, Callback _failed) {
    AdmobManager* m = _admobManager.get();
    // Without the manager nothing can ever be ready.
    if (!m) {
        if (_failed) _failed();
        return;
    }
    if (m->_RewardedAdUnit.empty()) return Debug::Log("_RewardedAdUnit is Null");
    if (m->RewardedReady(index)) return m->ShowRewardedAd(index, std::move(_reward), std::move(_failed));
    if (!m->_RewardedInterstitalAdUnit.empty() && m->RewardedInterstitialReady(index)) {
        m->RequestAndLoadRewardedAd(index);
        m->ShowRewardedInterstitalAd(index, std::move(_reward), std::move(_failed));
        return;
    }
    if (_failed) _failed();
    if (!m->_RewardedInterstitalAdUnit.empty()) m->RequestAndLoadRewarded_InterstitalAd(index);
    // After a no-fill nothing else would ever ask for the rewarded slot again.
    m->RequestRewardedIfIdle(index);
}
void AdsController::ShowRewardedAd_Admob(Callback _reward, Callback _failed) {
    ShowRewardedAd_Admob(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowRewardedAd_All(Callback reward, Callback failed) {
    ShowRewardedAd_Admob(0, std::move(reward), std::move(failed));
}

void AdsController::ShowRewarded_Loading_Admob(int index, Callback _reward, Callback _failed) {
    AdmobManager* m = _admobManager.get();
    if (!m) {
        if (_failed) _failed();
        return;
    }
    if (m->_RewardedAdUnit.empty()) return Debug::Log("_RewardedAdUnit is Null");
    StartCoroutine(RewardedCountdown(index, std::move(_reward), std::move(_failed)));
}
void AdsController::ShowRewardedAd_Loading_Admob(Callback _reward, Callback _failed) {
    ShowRewarded_Loading_Admob(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowRewardedAd_Loading_All(Callback, Callback) { MaxRemoved(); }

void AdsController::ShowRewardedInterstitialAd_Admob(int index, Callback _reward, Callback _failed) {
    AdmobManager* m = _admobManager.get();
    if (!m) {
        if (_failed) _failed();
        return;
    }
    if (m->_RewardedInterstitalAdUnit.empty()) return Debug::Log("_RewardedInterstitialAdUnit is Null");
    if (m->RewardedInterstitialReady(index))
        return m->ShowRewardedInterstitalAd(index, std::move(_reward), std::move(_failed));
    if (_failed) _failed();
    m->RequestAndLoadRewarded_InterstitalAd(index);
}
void AdsController::ShowRewardedInterstitialAd_Admob(Callback _reward, Callback _failed) {
    ShowRewardedInterstitialAd_Admob(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowRewardedInterstitialAd_All(Callback reward, Callback failed) {
    ShowRewardedInterstitialAd_Admob(0, std::move(reward), std::move(failed));
}
void AdsController::ShowRewardedInterstitialAd_Loading_All(int, Callback, Callback) { MaxRemoved(); }

// ---- Countdowns ---------------------------------------------------------------------------

namespace {
// The whole seconds left, written in place (no allocation once the text has grown).
void ShowCount(Text* display, int seconds) {
    if (!display) return;
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, seconds).ptr;
    display->text.assign(digits, static_cast<size_t>(end - digits));
}
}  // namespace

Coroutine AdsController::Countdown(std::function<bool()> loaded) {
    _loadingAdStuff& s = _LoadingAdStuff;
    Show(s._Timer_Panel, true);
    Show(s._BackGround, s.ShowBackground);
    const bool freezes = s.PauseTimeScale;
    if (freezes && countdowns_++ == 0) freeze_.Hold();
    int remaining = s._CountdownTime;
    while (remaining > 0) {
        ShowCount(s._CountdownDisplay.get(), remaining);
        co_await WaitRealSeconds{1};
        remaining = s.ShowWhenLoaded && loaded() ? 0 : remaining - 1;
    }
    ShowCount(s._CountdownDisplay.get(), 0);
    Show(s._Timer_Panel, false);
    if (freezes && countdowns_ > 0 && --countdowns_ == 0) freeze_.Release();
}

Coroutine AdsController::InterstitialCountdown(int index) {
    if (AdmobManager* m = _admobManager.get(); m && !m->InterstitialHeld(index)) m->RequestAndLoadInterstitialAd(index);
    Ref<AdmobManager> manager = _admobManager;
    co_await Countdown([manager, index] {
        AdmobManager* m = manager.get();
        return m && m->InterstitialHeld(index);
    });
    if (AdmobManager* m = _admobManager.get(); m && m->InterstitialReady(index)) m->ShowInterstitialAd(index);
}

Coroutine AdsController::RewardedCountdown(int index, Callback reward, Callback failed) {
    if (AdmobManager* m = _admobManager.get()) {
        if (!m->RewardedHeld(index))
            m->RequestAndLoadRewardedAd(index);
        else if (!m->RewardedInterstitialHeld(index))
            m->RequestAndLoadRewarded_InterstitalAd(index);
    }
    Ref<AdmobManager> manager = _admobManager;
    co_await Countdown([manager, index] {
        AdmobManager* m = manager.get();
        return m && (m->RewardedHeld(index) || m->RewardedInterstitialHeld(index));
    });
    ShowRewardedAd_Admob(index, std::move(reward), std::move(failed));
}

// ---- The absent second SDK -------------------------------------------------------------

void AdsController::ShowBanner_Max(int) { MaxRemoved(); }
void AdsController::HideBanner_Max(int) { MaxRemoved(); }
void AdsController::DestroyBanner_Max(int) { MaxRemoved(); }
void AdsController::ShowBannerAd_Max(int) { MaxRemoved(); }
void AdsController::HideBannerAd_Max(int) { MaxRemoved(); }
void AdsController::HideAllBanners_Max() { MaxRemoved(); }
void AdsController::ShowInterstitialAd_Max(int) { MaxRemoved(); }
void AdsController::ShowInterstitialAd_Max() { MaxRemoved(); }
void AdsController::ShowInterstitialAd_Loading_Max(int) { MaxRemoved(); }
void AdsController::ShowInterstitialAd_Loading_Max() { MaxRemoved(); }
void AdsController::ShowRewardedAd_Max(int, Callback, Callback) { MaxRemoved(); }
void AdsController::ShowRewardedAd_Max(Callback, Callback) { MaxRemoved(); }
void AdsController::ShowRewardedAd_Loading_Max(int, Callback, Callback) { MaxRemoved(); }
void AdsController::ShowRewardedAd_Loading_Max(Callback, Callback) { MaxRemoved(); }
void AdsController::ShowRewardedInterstitialAd_Max(int, Callback, Callback) { MaxRemoved(); }
void AdsController::ShowRewardedInterstitialAd_Max(Callback, Callback) { MaxRemoved(); }

// ---- Test scene buttons --------------------------------------------------------------------

void AdsController::Test_ShowReward_Admob() { ShowRewardedAd_Admob(0, Bind(this, &AdsController::Test_Reward), {}); }
void AdsController::Test_ShowRewardLoading_Admob() {
    ShowRewarded_Loading_Admob(0, Bind(this, &AdsController::Test_Reward), {});
}
void AdsController::Test_ShowRewardInter_Admob() {
    ShowRewardedInterstitialAd_Admob(0, Bind(this, &AdsController::Test_Reward), {});
}
void AdsController::Test_ShowReward_All() { ShowRewardedAd_Admob(0, Bind(this, &AdsController::Test_Reward_All), {}); }
void AdsController::Test_ShowRewardedAd_Loading_All() { ShowRewardedAd_Loading_All({}, {}); }
void AdsController::Test_ShowRewardedInsterstitialAd_All() {
    ShowRewardedInterstitialAd_Admob(0, Bind(this, &AdsController::Test_Reward_All), {});
}
void AdsController::Test_ShowReward_Max() { ShowRewardedAd_Max(0, {}, {}); }
void AdsController::Test_ShowRewardedAd_Loading_Max() { ShowRewardedAd_Loading_Max({}, {}); }
void AdsController::Test_ShowRewardedInsterstitialAd_Max() { ShowRewardedInterstitialAd_Max(0, {}, {}); }
void AdsController::Test_Reward() { Debug::Log("Reward Given"); }
void AdsController::Test_Reward_All() { Debug::Log("Reward Given All"); }
void AdsController::Test_Reward_Max() { Debug::Log("Reward Given Max"); }
void AdsController::scenechange() { SceneManager::LoadScene(1); }
