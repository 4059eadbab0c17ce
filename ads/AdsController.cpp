#include "ads/AdsController.h"

// The ad formats behind these requests come with the ads SDK layer; until then no
// scene holds a facade, so nothing reaches these.
void AdsController::ShowInterstitialAd_Loading_Admob() {}
void AdsController::ShowRewardedAd_Admob(std::function<void()>, std::function<void()>) {}
void AdsController::ShowBanner_TopAdaptive() {}
void AdsController::ShowBannerAd_Admob(int) {}
void AdsController::HideBanner_Admob(int) {}
void AdsController::HideBanner_TopLeft() {}
void AdsController::HideAllBanners_Admob() {}
