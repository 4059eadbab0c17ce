#include "menus/SplashLoading.h"
#include "menus/dontDestryOnLoad.h"
#include "scenes/ads_scene.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/services_scene.h"

namespace scenes {

using namespace engine;

void BuildLaunchScene(const Content& content) {
    const UiBuilder ui(content.ui.launch);
    // The flags object first, so it is in place before anything of the run reads it.
    Obj("Flags")->AddComponent<dontDestryOnLoad>();
    BuildServiceObjects(content);
    BuildAdvertising(content);

    GameObject* splash = ui.Screen("Splash");
    ui.Picture("Logo", splash, "logo");
    ui.Label("Caption", splash);
    auto* waiting = ui.Label("WaitingForProgress", splash)->gameObject();
    waiting->SetActive(false);
    splash->AddComponent<SplashLoading>()->waitingForProgress = waiting;
}

}  // namespace scenes
