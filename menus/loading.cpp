#include "menus/loading.h"

#include "ads/AdsController.h"
#include "platform/log.h"

void loading::load_screen(int Sean) {
    // A second tap while the first is under way would load the scene twice.
    if (IsRunning(sequence_) || (asyn && !asyn->isDone())) return;
    sequence_ = StartCoroutine(LoadScreen(Sean));
}

engine::Coroutine loading::LoadScreen(int Sean) {
    if (auto* panel = load.get())
        panel->SetActive(true);
    else
        engine::Debug::LogWarning("loading: no loading panel set");
    if (auto* a = AdsController::Instance.get()) a->ShowBannerAd_Admob(2);
    // Game time, so an interstitial countdown started just before holds the load back.
    co_await engine::WaitSeconds{4.2};
    asyn = engine::SceneManager::LoadSceneAsync(Sean);
}
