#pragma once
// The settings' two switches for what the phone adds to the controls: steering by
// tilting it, and its short buzz. Each press is saved at once; the level reads the
// tilt switch when it starts, the buzz applies at once. Turning tilt on asks the
// browser for the phone's orientation, which some browsers allow only from the
// player's own tap.
#include <string>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class DeviceSetting : public engine::Component {
public:
    ENGINE_COMPONENT(DeviceSetting)
    engine::Ref<engine::Text> tiltCaption, vibrationCaption;
    std::string tiltOn = "Tilt steering: on", tiltOff = "Tilt steering: off";
    std::string vibrationOn = "Vibration: on", vibrationOff = "Vibration: off";

    // Shows the stored switches each time the panel opens.
    void OnEnable() override;
    // A refused orientation turns tilt steering back off, where the player sees it.
    void Update() override;
    void onTiltClick();
    void onVibrationClick();

private:
    void ShowSwitches();
};
