#include "menus/Setting.h"

#include "platform/log.h"
#include "platform/prefs.h"

using namespace engine;

namespace {
void Show(const Setting::GO& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}
}  // namespace

// The key first, then the markers.
void Setting::onSteeringModeClick() {
    PlayerPrefs::SetInt("SteeringModeToPlay", 1);
    Show(UnselectedArrows, true);
    Show(selectedSteering, true);
    Show(selectedArrows, false);
    Show(unSelectedSteering, false);
    Debug::Log("steer1q");
}

void Setting::onArrowsModeClick() {
    PlayerPrefs::SetInt("SteeringModeToPlay", 0);
    Show(selectedArrows, true);
    Show(unSelectedSteering, true);
    Show(UnselectedArrows, false);
    Show(selectedSteering, false);
}

void Setting::onLeftDriveRadioClick() {
    PlayerPrefs::SetInt("DriveModeToPlay", 0);
    Show(unselectedRightDrivePanel, true);
    Show(selectedLeftDrivePanel, true);
    Show(selectedRightDrivePanel, false);
    Show(unselectedLeftDrivePanel, false);
}

void Setting::onRightDriveRadioClick() {
    PlayerPrefs::SetInt("DriveModeToPlay", 1);
    Show(selectedRightDrivePanel, true);
    Show(unselectedLeftDrivePanel, true);
    Show(unselectedRightDrivePanel, false);
    Show(selectedLeftDrivePanel, false);
}
