#pragma once
// What the scenes add for controls beyond the touch screen: which control each game
// pad button works on each screen (the names Gamepad sends), the keyboard's back and
// indicator keys, the level's tilt steering and the player's vibration switch.
namespace scenes {

// Every scene: the stored vibration switch applies from its first frame.
void ApplyDeviceSettings();
// After the menu scene is built: B (and Esc) work each screen's Back and Close,
// and A's focus starts on each screen's way forward.
void BindPadInMenu();
// After the gameplay scene is built: the pad on the pedals, the steering, the
// dashboard, pause and the objective's buttons; the tilt steering, centred when the
// level starts and again when the engine is started.
void BindPadInLevel();

}  // namespace scenes
