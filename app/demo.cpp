/*
 * Puts the demo's scenario together as text, and waits for a store of saved progress that cannot
 * be read yet. The script is a fixed start, up to two first-run parts and a fixed rest, chosen
 * from the saved values at the moment of the call. So the order matters: main builds the engine,
 * calls AwaitSavedProgress, and makes the script after that.
 */
#include "app/demo.h"

#include <thread>

#include "menus/SavedProgress.h"
#include "platform/stop_signal.h"

namespace app {

std::string DemoScript() {
    std::string s = R"(# The built-in demo.
echo == The launch scene: the splash, for five seconds.
expect-scene 0
wait 5.1
expect-scene 1
)";
    // The same tests the avatar screen and the profile pages make at the menu's start.
    if (SavedProgress::FirstTime.Get() == 0) {
        s += R"(echo == First run: the avatar screen. The third driver, then Next.
expect-shown Menu/AvatarScreen
click Menu/AvatarScreen/Avatar3
click Menu/AvatarScreen/NextButton
)";
    }
    // Tested apart from the avatar screen, so a store that has been through one of the two still
    // gets the other's commands.
    if (SavedProgress::ProfileDone.Get(0) == 0) {
        s += R"(echo == First run: the profile pages, a gender, a picture and a country.
expect-shown Menu/ProfilePages/PlayerPanel
click Menu/ProfilePages/PlayerPanel/FemaleButton
click Menu/ProfilePages/PlayerPanel/SaveButton
wait 0.5
click Menu/ProfilePages/PlayerSelection/Picture2
click Menu/ProfilePages/PlayerSelection/SaveButton
wait 0.5
click Menu/ProfilePages/CountryPanel/Japan
click Menu/ProfilePages/CountryPanel/SaveButton
wait 0.5
)";
    }
    // The pieces before this one end with a newline, so this text starts on a line of its own
    // whichever of them were added.
    s += R"(echo == The main menu. Play leads to the garage.
expect-shown Menu/MainMenu
wait 1
click Menu/MainMenu/PlayButton
echo == The garage opens on the free bus; a look at the next one, then back.
expect-shown Menu/Garage/Showroom/Bus0
click Menu/Garage/RightArrowButton
wait 1
click Menu/Garage/LeftArrowButton
echo == Play takes the free bus to the mode screen.
click Menu/Garage/PlayButton
wait 1
echo == Career mode, then the day weather, lead to the level selection.
click Menu/ModeSelection/ModePanel/CareerButton
wait 1
click Menu/ModeSelection/WeatherPanel/DayButton
wait 1
echo == A level button shows the loading screen, which loads the level after 4.2 seconds.
click Menu/LevelSelection/DayLevels/Level01
expect-shown Menu/LoadingScreen/LoadingPanel
wait 4.6
expect-scene 2
echo == Day level 1 has started with the free bus: its first objective is in place.
expect-shown Buses/Bus0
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
wait-until-shown HUD/LevelCompletePanel 20
echo == Level complete: the time left is paid in coins.
print-prefs
)";
    return s;
}

bool AwaitSavedProgress(engine::PrefsStore& store, std::chrono::milliseconds limit) {
    // The steady clock keeps the wait the same length when the machine's time is set meanwhile.
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    // A readable store ends the loop at once, without a sleep. While it is unread, each pass tries
    // to take over a late load, and success there ends the wait too.
    while (store.Unread() && !store.TakeOverLateLoad()) {
        // The demo then stops at its first frame, writing nothing over the store.
        if (engine::StopSignal::Requested()) return true;
        // Checked after a try, so even a limit of zero gives the store one chance. At 20 ms a
        // pause, main's 60 s allow at most about 3000 tries.
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace app
