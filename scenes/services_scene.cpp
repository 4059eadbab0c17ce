#include "scenes/services_scene.h"

#include "ads/AdsController.h"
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

void BuildServiceObjects(const Content& content) {
    const UiBuilder ui(content.ui.launch);
    Obj("Advertising")->AddComponent<AdsController>();
    Obj("RemoteConfig")->AddComponent<FirebaseRemoteConfigHandler>();
    Obj("RemoteSwitches")->AddComponent<RemoteConfigManager>();

    GameObject* analytics = Obj("Analytics");
    analytics->AddComponent<FireBaseInitializer>();
    analytics->AddComponent<FirebaseAnalyticsHandler>();
    analytics->AddComponent<GameAnalyticsInitializer>();

    // The cover is the watch's own persistent UI: it goes wherever the watch goes.
    GameObject* connectivity = ui.Screen("Connectivity");
    connectivity->GetComponent<Canvas>()->sortOrder = kCoverSortOrder;
    GameObject* cover = ui.Ui("NoInternetPanel", connectivity, false);
    cover->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0.85f});
    ui.Label("Title", cover);
    ui.Label("Message", cover);
    // The watch binds its retry at start.
    Button* retry = ui.Btn("RetryButton", cover, Call{});
    GameObject* loading = ui.Ui("LoadingPanel", connectivity, false);
    loading->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0.9f});
    ui.Label("Caption", loading);

    auto* watch = connectivity->AddComponent<InternetChecker>();
    watch->noInternetPanel = cover;
    watch->loadingPanel = loading;
    watch->retryButton = retry;
}

}  // namespace scenes
