#include "menus/SplashLoading.h"

#include "platform/device.h"
#include "platform/prefs.h"

void SplashLoading::Awake() {
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    ShowWaiting();
    StartCoroutine(LoadNext());
}

void SplashLoading::Update() { ShowWaiting(); }

void SplashLoading::ShowWaiting() {
    if (auto* line = waitingForProgress.get()) line->SetActive(!engine::PlayerPrefs::IsLoaded());
}

engine::Coroutine SplashLoading::LoadNext() {
    // Game time: an interstitial countdown holding the time scale at 0 holds the splash too.
    co_await engine::WaitSeconds{5};
    // The menu built on a store not read yet would open the first-run pages and
    // pay the first run's coins again, as if the player had never played.
    if (!engine::PlayerPrefs::IsLoaded()) co_await engine::WaitUntil{[] { return engine::PlayerPrefs::IsLoaded(); }};
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().buildIndex + 1);
}
