#include "scenes/services_scene.h"

#include "platform/ui.h"
#include "scenes/build.h"
#include "services/FireBaseInitializer.h"
#include "services/FirebaseAnalyticsHandler.h"
#include "services/FirebaseRemoteConfigHandler.h"
#include "services/GameAnalyticsInitializer.h"
#include "services/InternetChecker.h"
#include "services/RemoteConfigManager.h"

namespace scenes {

using namespace engine;

namespace {
// Above every screen of the game, below what the ad layers draw.
constexpr int kCoverSortOrder = 100;
}  // namespace

void BuildServiceObjects() {
    Obj("RemoteConfig")->AddComponent<FirebaseRemoteConfigHandler>();
    Obj("RemoteSwitches")->AddComponent<RemoteConfigManager>();

    GameObject* analytics = Obj("Analytics");
    analytics->AddComponent<FireBaseInitializer>();
    analytics->AddComponent<FirebaseAnalyticsHandler>();
    analytics->AddComponent<GameAnalyticsInitializer>();

    // The cover is the watch's own persistent UI: it goes wherever the watch goes.
    GameObject* connectivity = Screen("Connectivity");
    connectivity->GetComponent<Canvas>()->sortOrder = kCoverSortOrder;
    GameObject* cover = UiObj("NoInternetPanel", connectivity, {0, 0}, {1, 1}, false);
    cover->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0.85f});
    Label("Title", cover, "No internet connection", {0.2f, 0.6f}, {0.8f, 0.7f});
    Label("Message", cover, "Check your connection and try again.", {0.2f, 0.5f}, {0.8f, 0.58f});
    Button* retry = Btn("RetryButton", cover, "Retry", {}, {}, {0.4f, 0.3f}, {0.6f, 0.4f});
    GameObject* loading = UiObj("LoadingPanel", connectivity, {0, 0}, {1, 1}, false);
    loading->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0.9f});
    Label("Caption", loading, "Checking connection...", {0.3f, 0.45f}, {0.7f, 0.55f});

    auto* watch = connectivity->AddComponent<InternetChecker>();
    watch->noInternetPanel = cover;
    watch->loadingPanel = loading;
    watch->retryButton = retry;
}

}  // namespace scenes
