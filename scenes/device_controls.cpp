/*
 * Ties game pad buttons to the on-screen buttons of the menu and the level, and applies the saved
 * vibration and tilt settings. Objects are found by their path or name in the scene, so the
 * binding functions must run after the UI is built, and renaming an object there silently drops
 * its binding. Each binding is added to the object's KeyBinding, beside keys that are already on
 * it.
 */
#include "scenes/device_controls.h"

#include <initializer_list>
#include <string>

#include "gameplay/GameManager.h"
#include "menus/SavedProgress.h"
#include "platform/device.h"
#include "platform/present.h"
#include "platform/tilt.h"
#include "scenes/build.h"

namespace scenes {

using namespace engine;

namespace {

// Adds to the object's bindings (the keyboard's may be there already).
void AddKeys(GameObject* g, std::initializer_list<const char*> keys, std::initializer_list<const char*> back = {}) {
    // Null is expected: a path that finds nothing ends up here and is skipped.
    if (!g) return;
    auto* k = g->GetComponent<KeyBinding>();
    if (!k) k = g->AddComponent<KeyBinding>();
    // Appends without looking for duplicates, so binding the same object twice lists its keys
    // twice.
    for (const char* key : keys) k->keys.emplace_back(key);
    for (const char* key : back) k->keysBack.emplace_back(key);
}

void AddKeys(const char* path, std::initializer_list<const char*> keys) { AddKeys(GameObject::FindByPath(path), keys); }

// Goes depth first through g and everything below it, and carries on beneath a button too, so
// nested ones are found.
template <class Fn>
void ForEachButton(GameObject* g, const Fn& fn) {
    if (!g) return;
    if (g->GetComponent<Button>()) fn(g);
    const Transform& t = g->transform();
    for (int i = 0; i < t.childCount(); ++i) ForEachButton(t.GetChild(i)->gameObject(), fn);
}

// Back, Close and a prompt's No: the ways out a B button takes.
bool IsBack(const std::string& name) { return name == "BackButton" || name == "CloseButton" || name == "NoButton"; }

}  // namespace

// The saved value says "off", so it is inverted: 0 turns vibration on.
void ApplyDeviceSettings() { Handheld::SetVibrationEnabled(SavedProgress::VibrationOff.Get() == 0); }

void BindPadInMenu() {
    // The topmost shown way out answers: the open panel's before its screen's.
    ForEachButton(GameObject::FindByPath("Menu"), [](GameObject* g) {
        if (IsBack(g->name())) AddKeys(g, {"Pad B", "Escape"});
    });
    for (const char* path : {"Menu/AvatarScreen/NextButton", "Menu/ProfilePages/PlayerPanel/SaveButton",
                             "Menu/ProfilePages/PlayerSelection/SaveButton", "Menu/ProfilePages/CountryPanel/SaveButton",
                             "Menu/MainMenu/PlayButton", "Menu/Garage/PlayButton",
                             "Menu/ModeSelection/ModePanel/CareerButton"})
        AddKeys(path, {"Pad A"});
}

// Without a GameManager nothing is bound, not even the HUD's own buttons.
void BindPadInLevel() {
    GameObject* manager = GameObject::FindByPath("GameManager");
    GameManager* gm = manager ? manager->GetComponent<GameManager>() : nullptr;
    if (!gm) return;
    for (auto& entry : gm->controllableButtonsToAssign) {
        GameObject* g = entry.get();
        if (!g) continue;
        const std::string& n = g->name();
        if (n == "Gas") AddKeys(g, {"Pad RT"});
        else if (n == "Brake") AddKeys(g, {"Pad LT"});
        else if (n == "Left") AddKeys(g, {"Pad Left"});
        else if (n == "Right") AddKeys(g, {"Pad Right"});
        else if (n == "Handbrake") AddKeys(g, {"Pad B"});
        else if (n == "SteeringWheel") AddKeys(g, {"Pad Right"}, {"Pad Left"});
    }
    AddKeys("HUD/Dashboard/HornButton", {"Pad Y"});
    AddKeys("HUD/Dashboard/HeadLightButton", {"Pad X"});
    AddKeys("HUD/Dashboard/LeftIndicatorButton", {"Pad LB", "Q"});
    AddKeys("HUD/Dashboard/RightIndicatorButton", {"Pad RB", "E"});
    AddKeys("HUD/PauseButton", {"Pad Start"});
    // Start is also on the pause button, so the same pad button serves to pause and to resume.
    AddKeys("HUD/PausePanel/ResumeButton", {"Pad Start", "Pad B"});
    for (const char* path : {"HUD/StartButton", "HUD/LoadUnloadPanel/LoadButton", "HUD/LoadUnloadPanel/UnloadButton",
                             "HUD/StartObjectivePanel/OkButton", "HUD/PickupObjectivePanel/OkButton",
                             "HUD/DropoffObjectivePanel/OkButton", "HUD/LevelCompletePanel/Inner/NextButton"})
        AddKeys(path, {"Pad A"});
    ForEachButton(GameObject::FindByPath("HUD"), [](GameObject* g) {
        if (IsBack(g->name())) AddKeys(g, {"Pad B"});
    });

    auto* tilt = gm->gameObject()->AddComponent<TiltSteering>();
    // Tilt needs both the player's saved choice, 1, and a motion sensor that has not been refused.
    tilt->steering = SavedProgress::TiltSteering.Get() == 1 && !MotionSensor::refused();
    // The level's start button also recentres the tilt, so the component has to be added before
    // this wiring.
    if (GameObject* start = GameObject::FindByPath("HUD/StartButton"))
        if (auto* b = start->GetComponent<Button>()) Wire(b, BIND(tilt, &TiltSteering::Recenter));
}

}  // namespace scenes
