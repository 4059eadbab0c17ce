#include "menus/SplashLoading.h"

#include "platform/device.h"

void SplashLoading::Awake() {
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    StartCoroutine(LoadNext());
}

engine::Coroutine SplashLoading::LoadNext() {
    // Game time: an interstitial countdown holding the time scale at 0 holds the splash too.
    co_await engine::WaitSeconds{5};
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().buildIndex + 1);
}
