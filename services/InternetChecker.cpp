/*
 * Runs two coroutines over one remembered state: the endless poll begun in Start and a short one
 * for each press of the retry button. Both record the new state in isInternetAvailable before
 * HandleInternetStatus switches the panels and holds or releases freeze_.
 */
#include "services/InternetChecker.h"

#include "platform/device.h"
#include "platform/event.h"
#include "platform/log.h"
#include "services/RemoteConfigManager.h"

using namespace engine;

namespace {
void Show(const Ref<GameObject>& panel, bool on) {
    if (GameObject* g = panel.get()) g->SetActive(on);
}
}  // namespace

void InternetChecker::Awake() {
    if (Instance && Instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    Instance = this;
    DontDestroyOnLoad(gameObject());
}

void InternetChecker::Start() {
    if (Button* b = retryButton.get())
        b->onClick.AddListener(Bind(this, &InternetChecker::OnRetryClicked), "InternetChecker.OnRetryClicked");
    StartCoroutine(CheckInternetRoutine());
}

bool InternetChecker::IsInternetAvailable() const {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

Coroutine InternetChecker::CheckInternetRoutine() {
    for (;;) {
        const bool reachable = IsInternetAvailable();
        if (reachable != isInternetAvailable) {
            RemoteConfigManager* remote = RemoteConfigManager::Instance.get();
            // The state is recorded only when it is acted on. With the switch off or not yet
            // loaded the difference remains, so the next poll tries again and a loss is covered
            // once the switch reads true.
            if (remote && remote->GetBool("NoInternet")) {
                isInternetAvailable = reachable;
                HandleInternetStatus(reachable);
            } else {
                Debug::Log(" Interstitial disabled via Remote Config for key: NoInternet");
            }
        }
        // Real time is needed: the cover freezes game time, and a wait in game time would not end
        // under it.
        co_await WaitRealSeconds{5};
    }
}

void InternetChecker::HandleInternetStatus(bool hasInternet) {
    if (hasInternet) {
        Show(noInternetPanel, false);
        // The poll may find the connection back while a retry is still showing this panel.
        Show(loadingPanel, false);
        freeze_.Release();
    } else {
        Show(noInternetPanel, true);
        freeze_.Hold();
    }
}

void InternetChecker::OnRetryClicked() { StartCoroutine(ShowLoadingAndRetry()); }

Coroutine InternetChecker::ShowLoadingAndRetry() {
    Show(loadingPanel, true);
    co_await WaitRealSeconds{3};
    Show(loadingPanel, false);
    if (IsInternetAvailable()) {
        // Recorded so that the poll does not handle the same return again. This path does not ask
        // the remote switch.
        isInternetAvailable = true;
        HandleInternetStatus(true);
    } else {
        Debug::Log("Still no internet connection after retry.");
    }
}
