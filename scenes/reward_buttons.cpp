/*
 * Links a button press to a payment. RewardedAdCall asks AdsController for an ad and hands it a
 * callback that passes the reward number on to UnityAdsRewardedButton, whose Rewards table
 * BuildRewardDispatcher fills, so numbers given to RewardedAdCall have to match the indices
 * assigned there. The singletons are looked up when a callback runs, not while the scene is built,
 * so they need not exist yet at build time.
 */
#include "scenes/reward_buttons.h"

#include "ads/AdsController.h"
#include "ads/RewardReadyCheck.h"
#include "ads/UnityAdsRewardedButton.h"
#include "gameplay/GameManager.h"
#include "gameplay/carRigidBody.h"

namespace scenes {

using namespace engine;

void GateOnRewardedAd(Button* b) {
    if (b) b->gameObject()->AddComponent<RewardReadyCheck>()->RewardedBtn = b;
}

Call RewardedAdCall(int reward, Call failed) {
    // Only `fn` is moved out, so `failed.label` is still intact when the label below is put
    // together.
    auto fail = std::move(failed.fn);
    return Call{[reward, fail] {
                    AdsController* ads = AdsController::Instance.get();
                    // Without a controller the press ends here and neither callback is called.
                    if (!ads) return;
                    ads->ShowRewardedAd_Admob(
                        [reward] {
                            if (UnityAdsRewardedButton* d = UnityAdsRewardedButton::instance.get()) d->showRewarded(reward);
                        },
                        fail);
                },
                "AdsController.ShowRewardedAd_Admob -> UnityAdsRewardedButton.showRewarded(" + std::to_string(reward) +
                    ") | " + failed.label};
}

GameObject* BuildRewardDispatcher(const UiBuilder& ui, GameObject* parent) {
    GameObject* root = ui.Ui("RewardedAds", parent);
    auto* d = root->AddComponent<UnityAdsRewardedButton>();
    GameObject* wait = ui.Ui("WaitForAdPanel", root, false);
    wait->AddComponent<Image>()->SetSprite("panel");
    ui.Label("Message", wait);
    d->WaitForAdpanel = wait;
    auto game = [](void (GameManager::*fn)(), bool disablesButton) {
        return [fn, disablesButton] {
            GameManager* g = GameManager::instance.get();
            if (!g) return;
            (g->*fn)();
            // A paid multiplier is spent: its button must not pay again.
            if (disablesButton) g->DisableXRewardButton();
        };
    };
    d->Rewards[1] = game(&GameManager::doubleCoinsOnRewardedAd, false);
    d->Rewards[2] = game(&GameManager::lifeAfterLevelFailed, false);
    // The fuel reward acts on the car, not on GameManager, so it can't use the wrapper above and
    // does its own lookup.
    d->Rewards[3] = [] {
        if (carRigidBody* c = carRigidBody::Instance.get()) c->RefilFuel();
    };
    d->Rewards[4] = game(&GameManager::DoubleXRewardOnVedio, true);
    d->Rewards[5] = game(&GameManager::TrippleXRewardOnVedio, true);
    d->Rewards[6] = game(&GameManager::FourXRewardOnVedio, true);
    return root;
}

}  // namespace scenes
