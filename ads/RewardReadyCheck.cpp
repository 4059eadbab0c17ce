/*
 * Locks a reward button on enabling and polls rewarded slot 0 until an ad is ready. OnEnable
 * collects the button's objects in heirarchy and hides those without text, then Check shows the
 * list again and ends. After that nothing rechecks the ad until the component is enabled again.
 */
#include "ads/RewardReadyCheck.h"

#include "ads/AdmobManager.h"
#include "ads/AdsController.h"

using namespace engine;

namespace {
// Adds a parent before its children, so entry 0 is the button's own object; OnEnable starts at 1
// to leave it active.
void Collect(Transform* t, std::vector<Ref<GameObject>>& out) {
    out.emplace_back(t->gameObject());
    for (int i = 0; i < t->childCount(); ++i) Collect(t->GetChild(i), out);
}
}  // namespace

void RewardReadyCheck::Awake() {
    if (!RewardedBtn) RewardedBtn = GetComponent<Button>();
}

bool RewardReadyCheck::Ready() const {
    AdsController* ads = AdsController::Instance.get();
    AdmobManager* m = ads ? ads->_admobManager.get() : nullptr;
    return m && m->RewardedReady(0);
}

void RewardReadyCheck::OnEnable() {
    Button* b = RewardedBtn.get();
    if (!b) return;
    b->interactable = false;
    // Rebuilt on each enabling, or the same objects would be listed again every time.
    heirarchy.clear();
    Transform& own = b->gameObject()->transform();
    if (own.childCount() > 0) {
        Collect(&own, heirarchy);
        // The decorations go; the button's caption stays, so the player still reads what it is for.
        for (size_t i = 1; i < heirarchy.size(); ++i)
            if (GameObject* g = heirarchy[i].get(); g && !g->GetComponent<Text>()) g->SetActive(false);
    }
    check_ = StartCoroutine(Check());
}

// Ends a check still waiting, so that enabling again does not leave two loops running.
void RewardReadyCheck::OnDisable() { StopCoroutine(check_); }

Coroutine RewardReadyCheck::Check() {
    for (;;) {
        if (Ready()) {
            if (Button* b = RewardedBtn.get()) {
                b->interactable = true;
                for (const Ref<GameObject>& g : heirarchy) Show(g, true);
            }
            co_return;
        }
        // Kept off while it waits, even if its screen switched it on meanwhile.
        if (Button* b = RewardedBtn.get()) b->interactable = false;
        if (AdsController* ads = AdsController::Instance.get())
            if (AdmobManager* m = ads->_admobManager.get()) m->RequestRewardedIfIdle(0);
        // An ad that becomes ready just after a check unlocks the button at the next one, about 2
        // seconds later by default.
        co_await WaitRealSeconds{RecheckTime};
    }
}
