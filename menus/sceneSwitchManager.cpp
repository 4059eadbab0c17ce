/*
 * Switches the menu scene between its modules by hiding and showing entries of one list. On waking
 * it uses the flags object, which outlives scene loads, to decide whether to open module 0; the
 * way back from mode selection uses the same object to return to the garage.
 */
#include "menus/sceneSwitchManager.h"

#include "ads/AdsController.h"
#include "ads/InterstitialGate.h"
#include "menus/dontDestryOnLoad.h"
#include "platform/log.h"
#include "platform/prefs.h"

using namespace engine;

void sceneSwitchManager::Awake() {
    if (!instance) instance = this;
    // Clears the store before the modules below are switched on; the flags are plain members and
    // survive it.
    if (deleteAllPreferences) PlayerPrefs::DeleteAll();
    if (auto* flags = dontDestryOnLoad::instance.get()) {
        // This flag stays set, so module 0 opens again on later wakes, while the one below is
        // cleared after one use.
        if (flags->comingFromGamePlay) turnOnModule(0);
        if (flags->comingFromGamePlayAfterCompletingMode) {
            turnOnModule(0);
            flags->comingFromGamePlayAfterCompletingMode = false;
        }
    }
    GameObject* music = GameObject::FindWithTag("Background Music");
    if (auto* source = music ? music->GetComponent<AudioSource>() : nullptr)
        source->loop = true;
    else
        Debug::LogWarning("sceneSwitchManager: no audio source tagged \"Background Music\"");
}

GameObject* sceneSwitchManager::Module(int index) const {
    GameObject* m = index >= 0 && static_cast<size_t>(index) < allModules.size()
                        ? allModules[static_cast<size_t>(index)].get()
                        : nullptr;
    if (!m) Debug::LogWarning("sceneSwitchManager: no module " + std::to_string(index));
    return m;
}

void sceneSwitchManager::turnOffAllModules() {
    for (auto& m : allModules)
        Show(m, false);
}

// Each switch checks its modules first: a wrong index leaves the screen as it is
// rather than blank.
void sceneSwitchManager::turnOnModule(int moduleToOn) {
    GameObject* m = Module(moduleToOn);
    if (!m) return;
    // Hiding comes first because the target is in the list too; the other way round it would be
    // hidden again.
    turnOffAllModules();
    m->SetActive(true);
}

void sceneSwitchManager::ModeSelectionBackButton() {
    GameObject* mode = Module(2);
    GameObject* mainMenu = Module(0);
    if (!mode || !mainMenu) return;
    mode->SetActive(false);
    mainMenu->SetActive(true);
}

void sceneSwitchManager::turnOnModuleFromMode(int moduleToOn) {
    GameObject* m = Module(moduleToOn);
    if (!m) return;
    turnOffAllModules();
    m->SetActive(true);
    auto* flags = dontDestryOnLoad::instance.get();
    // The garage flag overrides the requested module: asked for 0 with the flag set, the garage
    // ends up showing. The flag is cleared only once the garage is found.
    if (flags && flags->comingFromGarage) {
        GameObject* garage = Module(1);
        if (!garage) return;
        turnOffAllModules();
        garage->SetActive(true);
        flags->comingFromGarage = false;
    }
}

void sceneSwitchManager::Playmenu() {
    ShowInter("MM_Play");
    turnOnModule(1);
}

void sceneSwitchManager::playButtonClickSound() {
    Play(buttonClickSound);
}

void sceneSwitchManager::ShowInter(const std::string& remoteKey) { GatedInterstitial(remoteKey); }
