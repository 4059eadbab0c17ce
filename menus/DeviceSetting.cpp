/*
 * Keeps the two captions in step with the stored switches: a press flips and saves its value and
 * then rewrites both captions, while Update takes back a tilt choice that the motion sensor
 * refused.
 */
#include "menus/DeviceSetting.h"

#include "menus/SavedProgress.h"
#include "platform/device.h"

using namespace engine;
using namespace SavedProgress;

void DeviceSetting::OnEnable() { ShowSwitches(); }

void DeviceSetting::Update() {
    if (TiltSteering.Get() != 1 || !MotionSensor::refused()) return;
    TiltSteering.Set(0);
    ShowSwitches();
}

void DeviceSetting::onTiltClick() {
    const bool on = TiltSteering.Get() != 1;
    TiltSteering.Set(on ? 1 : 0);
    if (on) MotionSensor::RequestPermission();
    ShowSwitches();
}

void DeviceSetting::onVibrationClick() {
    // Stored the other way round: 0 means vibration is on, so a press at 0 makes `on` false and
    // saves 1.
    const bool on = VibrationOff.Get() != 0;
    VibrationOff.Set(on ? 0 : 1);
    Handheld::SetVibrationEnabled(on);
    // Switched on: one buzz, so the player feels what it is.
    if (on) Handheld::Vibrate(Handheld::kBoardingMs);
    ShowSwitches();
}

void DeviceSetting::ShowSwitches() {
    if (Text* t = tiltCaption.get()) t->text = TiltSteering.Get() == 1 ? tiltOn : tiltOff;
    if (Text* t = vibrationCaption.get()) t->text = VibrationOff.Get() == 0 ? vibrationOn : vibrationOff;
}
