#include "app/demo.h"

namespace app {

const char* DemoScript() {
    return R"(# The built-in demo.
echo == The launch scene: the splash, for five seconds.
expect-scene 0
wait 5.1
expect-scene 1
echo == The menu scene opens on the main menu. Play leads to the garage.
expect-shown Menu/MainMenu
click Menu/MainMenu/PlayButton
wait 1
echo == The garage's Next leads to the mode screen.
click Menu/Garage/NextButton
wait 1
echo == Career mode in the day weather leads to the level selection.
set-pref ModeToPlay int 0
click Menu/ModeSelection/CareerButton
wait 1
echo == A level button shows the loading screen, which loads the level after 4.2 seconds.
click Menu/LevelSelection/DayLevels/Level01
expect-shown Menu/LoadingScreen/LoadingPanel
wait 4.6
expect-scene 2
echo == Day level 1 has started: its bus, weather and first objective are in place.
expect-shown HUD/StartObjectivePanel
click HUD/StartObjectivePanel/OkButton
wait 1
echo == The engine starts with a burst of exhaust; the driving controls appear.
click HUD/StartButton
wait 2.1
echo == Driving to the pick-up stop.
drive-to First Trigger
click HUD/LoadUnloadPanel/LoadButton
echo == A passenger boards in slow motion.
wait 10.5
click HUD/PickupObjectivePanel/OkButton
wait 1
echo == Driving to the drop-off stop.
drive-to Second Trigger
click HUD/LoadUnloadPanel/UnloadButton
echo == The passengers get off.
wait 9
click HUD/DropoffObjectivePanel/OkButton
wait 1
echo == Driving to the finish.
drive-to Third Trigger
wait 4.1
expect-shown HUD/LevelCompletePanel
echo == Level complete: the time left is paid in coins.
print-prefs
)";
}

}  // namespace app
