/*
 * Pays a numbered reward within the showRewarded call itself, while the wait panel runs on its own
 * for 2 seconds and delays nothing.
 */
#include "ads/UnityAdsRewardedButton.h"

#include "menus/SavedProgress.h"

using namespace engine;

void UnityAdsRewardedButton::Awake() {
    if (!instance) instance = this;
}

void UnityAdsRewardedButton::showRewarded(int rewardedIndex) {
    StartCoroutine(WaitPanel());
    // Stored first because HandleShowResult pays only when its argument equals the stored number.
    SavedProgress::RewardedIndex.Set(rewardedIndex);
    HandleShowResult(SavedProgress::RewardedIndex.Get());
}

Coroutine UnityAdsRewardedButton::WaitPanel() {
    Show(WaitForAdpanel, true);
    co_await WaitSeconds{2};
    Show(WaitForAdpanel, false);
}

void UnityAdsRewardedButton::HandleShowResult(int result) {
    if (result < 0 || result > 6 || SavedProgress::RewardedIndex.Get() != result) return;
    if (result == 0) {
        SavedProgress::EarnCoins(100);
        return;
    }
    // Entry 0 is never read, as coins are paid above; an unwired number pays nothing.
    if (const auto& pay = Rewards[static_cast<size_t>(result)]) pay();
}
