#pragma once
// The menu scene's module switcher: every menu screen is a module, shown one at a
// time. Also the gate through which menu buttons ask for an interstitial.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/scene.h"

class sceneSwitchManager : public engine::Component {
public:
    ENGINE_COMPONENT(sceneSwitchManager)
    static inline engine::Ref<sceneSwitchManager> instance;

    // 0 main menu, 1 garage, 2 mode selection, then the scene's further screens.
    std::vector<engine::Ref<engine::GameObject>> allModules;
    bool deleteAllPreferences = false;
    engine::Ref<engine::AudioSource> buttonClickSound;

    void Awake() override;

    void turnOffAllModules();
    void turnOnModule(int moduleToOn);
    void ModeSelectionBackButton();
    void turnOnModuleFromMode(int moduleToOn);
    void Playmenu();
    void playButtonClickSound();
    void ShowInter(const std::string& remoteKey);

private:
    // The module, or null with a warning when the index names none.
    engine::GameObject* Module(int index) const;
};
