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
echo == The saved level has started: its bus, weather and first objective are in place.
expect-shown HUD/StartObjectivePanel
wait 2
)";
}

}  // namespace app
