#pragma once
// A small controls panel: steering wheel or arrows, left or right drive. Each press
// is saved at once; the level and the main menu read the same keys.
#include "platform/object.h"
#include "platform/scene.h"

class Setting : public engine::Component {
public:
    ENGINE_COMPONENT(Setting)
    using GO = engine::Ref<engine::GameObject>;

    GO selectedSteering, unSelectedSteering, selectedArrows, UnselectedArrows;
    GO selectedLeftDrivePanel, unselectedLeftDrivePanel, selectedRightDrivePanel, unselectedRightDrivePanel;

    void onSteeringModeClick();
    void onArrowsModeClick();
    void onLeftDriveRadioClick();
    void onRightDriveRadioClick();
};
