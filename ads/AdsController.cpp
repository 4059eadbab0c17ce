#include "ads/AdsController.h"

void AdsController::Awake() {
    if (Instance && Instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

// The ad formats behind these requests come with the ads SDK layer; until then the
// facade takes the requests and shows nothing.
void AdsController::ShowInterstitialAd_Loading_Admob() {}
void AdsController::ShowRewardedAd_Admob(std::function<void()>, std::function<void()>) {}
void AdsController::ShowBanner_TopAdaptive() {}
void AdsController::ShowBannerAd_Admob(int) {}
void AdsController::HideBanner_Admob(int) {}
void AdsController::HideBanner_TopLeft() {}
void AdsController::HideAllBanners_Admob() {}
