/*
 * Passes the test scene's button presses to the ads facade, dropping them when Instance is empty;
 * banner numbers go on unchecked, so their range is the facade's concern.
 */
#include "ads/Testingads.h"

#include "ads/AdsController.h"
#include "platform/event.h"
#include "platform/log.h"

void Testingads::ShowBanner(int index) {
    if (AdsController* a = AdsController::Instance.get()) a->ShowBanner_Admob(index);
}
void Testingads::HideBanner(int index) {
    if (AdsController* a = AdsController::Instance.get()) a->HideBanner_Admob(index);
}
void Testingads::DestroyBanner(int index) {
    if (AdsController* a = AdsController::Instance.get()) a->DestroyBanner_Admob(index);
}
void Testingads::ShowInterStitial() {
    if (AdsController* a = AdsController::Instance.get()) a->ShowInterstitialAd_Max();
}
void Testingads::ShowRewarded() {
    // The failure callback is empty, so an ad that fails logs nothing from this class.
    if (AdsController* a = AdsController::Instance.get()) a->ShowRewardedAd_Admob(0, engine::Bind(this, &Testingads::REWARD), {});
}
void Testingads::REWARD() { engine::Debug::Log("REWARDED"); }
