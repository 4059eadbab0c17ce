/*
 * Drives the menu scene as a player would: a test writes stored preferences, loads the menu,
 * presses buttons by path, lets frames or seconds pass, then compares what is shown, stored,
 * logged or handed to the platform. Preferences a test wants the menu to start from must be
 * written before LoadMenu. The settings and exit panels open a frame after their press, so a test
 * steps a frame before looking inside. The parameterised suites run one body over stored avatars,
 * mail subjects and routes to a share button. The last two tests continue into the gameplay scene
 * to see the stored choices arrive there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/MainMenuManager.h"
#include "menus/sceneSwitchManager.h"
#include "platform/android_intent.h"
#include "platform/audio.h"
#include "platform/minimap.h"
#include "platform/device.h"
#include "platform/orbit_camera.h"
#include "platform/present.h"
#include "platform/scene.h"
#include "platform/tilt.h"
#include "platform/ui.h"
#include "platform/ui_anim.h"
#include "tests/menus/menu_fixture.h"

using namespace engine;
using testing_support::GameContent;
using testing_support::MenuTest;

namespace {

// Ends in a slash, so a child's path is M plus the rest; Menu() below needs the same path without
// the slash.
const std::string M = "Menu/MainMenu/";

// Fetches the component anew at each call, so it has to be called after LoadMenu.
MainMenuManager* Menu() { return MenuTest::Get<MainMenuManager>("Menu/MainMenu"); }

}  // namespace

// Nothing is stored under "start" here, which is what makes this a first start: the menu itself
// must write the volume, the steering choice and the "start" mark.
TEST_F(MenuTest, FirstStartSetsFullVolumeAndTheSteeringWheel) {
    FirstRunDone();
    LoadMenu();
    EXPECT_EQ(PlayerPrefs::GetInt("start"), 1);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("SteeringModeToPlay"), 1);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_FLOAT_EQ(Get<Slider>(M + "SettingsPanel/VolumeSlider")->value(), 1.0f);
    Press(M + "SettingsButton");
    // The press only queues the opening of the panel. Without this frame the panel is still closed
    // and the two Shown checks that expect true would fail.
    h.Frame();
    EXPECT_TRUE(Shown(M + "SettingsPanel/SteeringWheel/Selected"));
    EXPECT_TRUE(Shown(M + "SettingsPanel/Arrows/Unselected"));
    EXPECT_FALSE(Shown(M + "SettingsPanel/Arrows/Selected"));
    EXPECT_FALSE(Shown(M + "SettingsPanel/SteeringWheel/Unselected"));
}

TEST_F(MenuTest, LaterStartsKeepTheStoredVolumeAndControls) {
    FirstRunDone();
    // A stored 1 marks an earlier start. Without it the menu would write its first-start values,
    // 1.0 for the volume and 1 for the steering, over the ones set below.
    PlayerPrefs::SetInt("start", 1);
    PlayerPrefs::SetFloat("volume", 0.4f);
    PlayerPrefs::SetInt("SteeringModeToPlay", 0);
    PlayerPrefs::SetInt("DriveModeToPlay", 1);
    LoadMenu();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.4f);
    EXPECT_FLOAT_EQ(Get<Slider>(M + "SettingsPanel/VolumeSlider")->value(), 0.4f);
    EXPECT_EQ(PlayerPrefs::GetInt("SteeringModeToPlay"), 0);
    // Asks for the object's own active flag because the settings panel is still closed here; a
    // check that includes the parents would say false for both markers.
    EXPECT_TRUE(At(M + "SettingsPanel/Arrows/Selected")->activeSelf());
    EXPECT_TRUE(At(M + "SettingsPanel/RightDrive/Selected")->activeSelf());
    EXPECT_FALSE(At(M + "SettingsPanel/LeftDrive/Selected")->activeSelf());

    // Moving the slider is enough: the same call stores the value and changes the listener's
    // volume, with no save button and no frame in between.
    Get<Slider>(M + "SettingsPanel/VolumeSlider")->SetValue(0.25f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
}

// One stored avatar number and what the menu makes of it. Numbers outside the range are pulled to
// the nearest avatar and reported in the log.
struct AvatarCase {
    const char* name;
    int stored;
    std::vector<int> shown;  // avatars 1..4 shown on the main menu
    // Whether the log must mention the saved key. It is compared both ways, so a warning for a
    // good value fails the case as well.
    bool warns;
};

class AvatarTest : public MenuTest, public ::testing::WithParamInterface<AvatarCase> {};

TEST_P(AvatarTest, TheStoredAvatarStandsOnTheMainMenu) {
    const AvatarCase& c = GetParam();
    FirstRunDone();
    // Stored before the menu loads, because the avatar on the stage is chosen from this value as
    // the menu opens.
    PlayerPrefs::SetInt("Avatarr", c.stored);
    LoadMenu();
    std::vector<int> shown;
    // Collects all four avatars and not just the expected one, so a case also fails when two stand
    // on the stage together or none does.
    for (int a = 1; a <= 4; ++a)
        if (Shown(M + "AvatarStage/Avatars/Avatar" + std::to_string(a))) shown.push_back(a);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Logged("Saved \"Avatarr\""), c.warns);
}

// The cases sit on both sides of the limits: 5 is one past the last avatar and shows 4 with a
// warning, -2 shows 1 with a warning. 0 also shows avatar 1 but is silent, since it is what a
// player who has not chosen yet has stored.
INSTANTIATE_TEST_SUITE_P(Stored, AvatarTest,
                         ::testing::Values(AvatarCase{"NoneChosen", 0, {1}, false},
                                           AvatarCase{"First", 1, {1}, false},
                                           AvatarCase{"Third", 3, {3}, false},
                                           AvatarCase{"Fourth", 4, {4}, false},
                                           AvatarCase{"PastTheEnd", 5, {4}, true},
                                           AvatarCase{"Negative", -2, {1}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A gift belongs to the link and not to the screen offering it. Starting from 50, Facebook on the
// main menu makes 150, Twitter in the garage 250 and Youtube on the mode screen 350; repeated
// presses of a link already used leave the sum alone on whichever screen they come.
TEST_F(MenuTest, AGiftTakenOnTheMainMenuPaysNothingOnTheOtherScreens) {
    FirstRunDone();
    PlayerPrefs::SetInt("TotalCash", 50);
    LoadMenu();
    Press(M + "FreeCoinsButton");
    Press(M + "CoinsPanel/FacebookButton");
    // The coins are there right after the press, while the button's texts change later.
    EXPECT_EQ(Cash(), 150);
    EXPECT_EQ(Application::OpenedURLs().back(), GameContent().menus.facebookPage);

    // The texts follow after two seconds, also for a second press that pays nothing.
    EXPECT_TRUE(Shown(M + "CoinsPanel/FacebookButton/Advert"));
    // Just over the two seconds, so the change of texts has surely run. The Twitter button is
    // checked too, because taking one gift must not mark its neighbour.
    h.Run(2.1);
    EXPECT_FALSE(Shown(M + "CoinsPanel/FacebookButton/Advert"));
    EXPECT_FALSE(Shown(M + "CoinsPanel/FacebookButton/Reward"));
    EXPECT_TRUE(Shown(M + "CoinsPanel/FacebookButton/Taken"));
    EXPECT_TRUE(Shown(M + "CoinsPanel/TwitterButton/Advert"));
    EXPECT_FALSE(Shown(M + "CoinsPanel/TwitterButton/Taken"));
    Press(M + "CoinsPanel/FacebookButton");
    EXPECT_EQ(Cash(), 150);

    Press(M + "CoinsPanel/BackButton");
    Press(M + "PlayButton");
    Press("Menu/Garage/FreeCoinsButton");
    // The garage has its own copy of the button, and it already shows the gift as taken when its
    // panel opens, without a wait.
    EXPECT_TRUE(Shown("Menu/Garage/FreeCoinsPanel/FacebookButton/Taken"));
    Press("Menu/Garage/FreeCoinsPanel/FacebookButton");
    EXPECT_EQ(Cash(), 150);
    Press("Menu/Garage/FreeCoinsPanel/TwitterButton");
    EXPECT_EQ(Cash(), 250) << "another button's gift is still there";
    Press("Menu/Garage/FreeCoinsPanel/BackButton");

    // The mode screen is reached through the garage's play button, so the same run of the menu
    // carries the gifts across three screens.
    Press("Menu/Garage/PlayButton");
    Press("Menu/ModeSelection/FreeCoinsButton");
    Press("Menu/ModeSelection/FreeCoinsPanel/FacebookButton");
    Press("Menu/ModeSelection/FreeCoinsPanel/TwitterButton");
    EXPECT_EQ(Cash(), 250);
    Press("Menu/ModeSelection/FreeCoinsPanel/YoutubeButton");
    EXPECT_EQ(Cash(), 350);
}

// A subject as the caller passes it, and the same subject as it must stand inside the mailto link.
struct MailCase {
    const char* name;
    std::string subject, encoded;
};

class MailTest : public MenuTest, public ::testing::WithParamInterface<MailCase> {};

// Calls SendEmail directly so that any subject can be tried. The body is the same in all cases: an
// encoded line break, then a word, a space and a colon.
TEST_P(MailTest, SpacesArriveAsPercentTwentyAndTextAsUtf8) {
    FirstRunDone();
    LoadMenu();
    Menu()->SendEmail(GetParam().subject);
    EXPECT_EQ(Application::OpenedURLs().back(),
              "mailto:" + GameContent().links.supportMail + "?subject=" + GetParam().encoded +
                  "&body=%0D%0ATolvaren%20%3A");
}

// Two spaces in a row must give %20 twice, with no plus sign and no merging. An é becomes its two
// UTF-8 bytes, %C3%A9. The characters & = ? # and + are escaped because a bare & in
// "a+b&body=x?y#z" would start a second body field. An empty subject keeps its "?subject=" with
// nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Subjects, MailTest,
    ::testing::Values(MailCase{"Plain", "Feedback", "Feedback"},
                      MailCase{"Spaces", "Bus game  help", "Bus%20game%20%20help"},
                      MailCase{"NonAscii", "Café für Ünal", "Caf%C3%A9%20f%C3%BCr%20%C3%9Cnal"},
                      MailCase{"LinkCharacters", "a+b&body=x?y#z", "a%2Bb%26body%3Dx%3Fy%23z"},
                      MailCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole link is written out here, so changing the support address in the game's content means
// changing this line as well.
TEST_F(MenuTest, TheContactButtonMailsSupportWithTheGamesSubject) {
    FirstRunDone();
    LoadMenu();
    Press(M + "ContactButton");
    EXPECT_EQ(Application::OpenedURLs().back(), "mailto:support@busgame.example?subject=City%20Bus%20Driver%3A%20feedback"
                                                "&body=%0D%0ATolvaren%20%3A");
}

// The parameter is a list of presses from the main menu, the last of them being the share button
// under test.
class ShareTest : public MenuTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

// Every screen's share button starts the same share sheet with the store page.
TEST_P(ShareTest, StartsTheShareSheetWithTheStorePage) {
    FirstRunDone();
    LoadMenu();
    for (const std::string& path : GetParam()) Press(path);
    // Stops the test when no activity was started, because the next line takes the first element.
    // Exactly one also means that the presses on the way started nothing.
    ASSERT_EQ(AndroidBridge::StartedActivities().size(), 1u);
    const AndroidStartedActivity& a = AndroidBridge::StartedActivities()[0];
    EXPECT_EQ(a.intentClass, "android.content.Intent");
    EXPECT_EQ(a.chooserTitle, "Share");
    EXPECT_EQ(a.chosenAction, "android.intent.action.SEND");
    EXPECT_EQ(a.type, "text/plain");
    using Extras = std::vector<std::pair<std::string, std::string>>;
    // The store page must be the sole extra; the vectors are compared whole, so an added subject
    // or title would fail.
    EXPECT_EQ(a.extras, (Extras{{"android.intent.extra.TEXT", GameContent().links.storePage}}));
    EXPECT_FALSE(Logged("Android bridge:")) << "every call is one the bridge knows";
}

// The garage and the mode screen have to be opened first, so their routes begin with the play
// buttons that lead there.
INSTANTIATE_TEST_SUITE_P(Screens, ShareTest,
                         ::testing::Values(std::vector<std::string>{M + "ShareButton"},
                                           std::vector<std::string>{M + "PlayButton", "Menu/Garage/ShareButton"},
                                           std::vector<std::string>{M + "PlayButton", "Menu/Garage/PlayButton",
                                                                    "Menu/ModeSelection/ShareButton"}));

// Follows the switch both ways and checks three things that must agree: the volume heard, the
// stored "Music" value and which of the two buttons is offered.
TEST_F(MenuTest, TheSoundSwitchSilencesTheMenuMusic) {
    FirstRunDone();
    LoadMenu();
    auto* music = Get<AudioSource>("Menu/BackgroundMusic");
    // Without music playing at the start, the silence checked below would prove nothing.
    ASSERT_TRUE(music->isPlaying());
    Press(M + "SettingsButton");
    h.Frame();
    Press(M + "SettingsPanel/SoundOffButton");
    EXPECT_EQ(music->EffectiveVolume(), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 0);
    EXPECT_TRUE(Shown(M + "SettingsPanel/SoundOnButton"));
    EXPECT_FALSE(Shown(M + "SettingsPanel/SoundOffButton"));
    Press(M + "SettingsPanel/SoundOnButton");
    // Asks for more than zero and no exact number, since the level depends on the source's own
    // volume.
    EXPECT_GT(music->EffectiveVolume(), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 1);

    // The next opening of the main menu writes "Music" = 0 again.
    sceneSwitchManager::instance->turnOnModule(1);
    // Module 1 was opened first so that this is a new opening of the main menu and not a repeat of
    // the module already shown.
    sceneSwitchManager::instance->turnOnModule(0);
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 0);
}

// The waits add up around the two seconds: after 0.25 s the panel is out of view, after 1.85 s it
// is still active, and after 2.15 s it is hidden.
TEST_F(MenuTest, SettingsSlideAwayAtBackAndAreHiddenTwoSecondsLater) {
    FirstRunDone();
    LoadMenu();
    Press(M + "SettingsButton");
    EXPECT_FALSE(Shown(M + "SettingsPanel")) << "opened through two deferred calls";
    h.Frame();
    ASSERT_TRUE(Shown(M + "SettingsPanel"));
    Press(M + "SettingsPanel/BackButton");
    EXPECT_TRUE(Logged("Interstitial disabled via Remote Config for key: Setting_Save"));
    // Gone from view within a fifth of a second; the menu hides it once its wait is over.
    h.Run(0.25);
    EXPECT_TRUE(Get<UIAnimation>(M + "SettingsPanel")->leaving());
    EXPECT_EQ(Get<UIAnimation>(M + "SettingsPanel")->visibility(), 0);
    h.Run(1.6);
    // Still active although its visibility is already 0: being out of view and being switched off
    // are separate states, and the second waits for the menu's own timer.
    EXPECT_TRUE(Shown(M + "SettingsPanel"));
    h.Run(0.3);
    EXPECT_FALSE(Shown(M + "SettingsPanel"));
}

// The dialog is opened twice in one menu, so the No branch must also leave it fit to open again.
TEST_F(MenuTest, ExitDialogNoPassesTheGateAndClosesYesQuits) {
    FirstRunDone();
    LoadMenu();
    Press(M + "ExitButton");
    h.Frame();
    ASSERT_TRUE(Shown(M + "ExitConfirmationPanel"));
    Press(M + "ExitConfirmationPanel/NoButton");
    EXPECT_TRUE(Logged("Interstitial disabled via Remote Config for key: Exit_No"));
    // Half a second gives the dialog time to close before it is looked at.
    h.Run(0.5);
    EXPECT_FALSE(Shown(M + "ExitConfirmationPanel"));
    EXPECT_FALSE(Application::QuitRequested());

    Press(M + "ExitButton");
    h.Frame();
    Press(M + "ExitConfirmationPanel/YesButton");
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(MenuTest, EveryOpeningPutsTheOrbitingCameraBackAtItsStart) {
    FirstRunDone();
    LoadMenu();
    auto* cam = Get<OrbitCamera>(M + "AvatarStage/Camera");
    // The starting angles are read from the fresh scene, so the test holds for whatever start the
    // scene gives.
    const float yaw = cam->yaw, pitch = cam->pitch;
    cam->Orbit(90, 30);
    cam->Zoom(4);
    // Going to the garage and back is what reopens the main menu; the reset belongs to that
    // opening.
    Press(M + "PlayButton");
    Press("Menu/Garage/BackButton");
    EXPECT_FLOAT_EQ(cam->pitch, pitch);
    EXPECT_FLOAT_EQ(cam->distance, 6);
    // Pitch and distance must match the start, but yaw gets a tolerance of 1 because the camera
    // may already have turned a little.
    EXPECT_NEAR(cam->yaw, yaw, 1.0f) << "back at the start, turning slowly from there";
}

// A phone that will not share its orientation leaves tilt steering off, on the
// switch the player sees; asking again (turning it on once more) may be granted.
TEST_F(MenuTest, ARefusedOrientationTurnsTiltSteeringBackOff) {
    FirstRunDone();
    LoadMenu();
    Press(M + "SettingsButton");
    h.Frame();
    // Looks the text up at every call, so it gives the caption of that moment and not the one from
    // the start of the test.
    auto caption = [] { return Get<Text>(M + "SettingsPanel/TiltButton/Caption")->text; };
    Press(M + "SettingsPanel/TiltButton");
    ASSERT_EQ(PlayerPrefs::GetInt("TiltSteering"), 1);
    // The refusal arrives after the switch was already stored as on; the frame that follows is
    // where the menu takes it back.
    MotionSensor::ReportRefused();
    h.Frame();
    EXPECT_EQ(PlayerPrefs::GetInt("TiltSteering"), 0);
    EXPECT_EQ(caption(), "Tilt steering: off");
    // No refusal is reported this time, so the switch must still be on after the frame. An old
    // refusal that lingered would turn it off again.
    Press(M + "SettingsPanel/TiltButton");
    h.Frame();
    EXPECT_EQ(PlayerPrefs::GetInt("TiltSteering"), 1);
    EXPECT_EQ(caption(), "Tilt steering: on");
    // The presses above ask for the permission and the request object is shared, so it is cleared
    // here to keep it out of later tests.
    HostRequests::Get().askMotionPermission = false;
}

// The settings' tilt and vibration switches: saved at once, tilt asks for the
// phone's orientation as it is turned on, and the level's tilt steering reads it.
TEST_F(MenuTest, TheTiltAndVibrationSwitchesAreSavedAndAskWhatTheyNeed) {
    FirstRunDone();
    LoadMenu();
    Press(M + "SettingsButton");
    h.Frame();
    auto caption = [](const char* button) { return Get<Text>(M + "SettingsPanel/" + button + "/Caption")->text; };
    EXPECT_EQ(caption("TiltButton"), "Tilt steering: off");
    EXPECT_EQ(caption("VibrationButton"), "Vibration: on");

    Press(M + "SettingsPanel/TiltButton");
    EXPECT_EQ(PlayerPrefs::GetInt("TiltSteering"), 1);
    EXPECT_EQ(caption("TiltButton"), "Tilt steering: on");
    EXPECT_TRUE(HostRequests::Get().askMotionPermission) << "asked from the tap that turns it on";
    // Cleared by hand so that the later check can tell whether switching tilt off asks again.
    HostRequests::Get().askMotionPermission = false;
    EXPECT_EQ(PlayerPrefs::GetInt("SteeringModeToPlay"), 1) << "the layout's own choice keeps its value";

    Press(M + "SettingsPanel/VibrationButton");
    EXPECT_EQ(PlayerPrefs::GetInt("VibrationOff"), 1);
    EXPECT_FALSE(Handheld::vibrationEnabled());
    EXPECT_EQ(caption("VibrationButton"), "Vibration: off");
    // Compares against a count taken now, because the counter may already hold vibrations from
    // before.
    const int before = Handheld::vibrations();
    Press(M + "SettingsPanel/VibrationButton");
    EXPECT_TRUE(Handheld::vibrationEnabled());
    EXPECT_EQ(Handheld::vibrations(), before + 1) << "switched on, it buzzes once";

    Press(M + "SettingsPanel/TiltButton");
    EXPECT_EQ(PlayerPrefs::GetInt("TiltSteering"), 0);
    EXPECT_FALSE(HostRequests::Get().askMotionPermission) << "turning it off asks nothing";

    // The level steers by tilt only when the switch is on, and buzzes only when
    // the other is.
    for (int on : {0, 1}) {
        // The two values run opposite ways: for on = 0 they are 0 and 1, for on = 1 they are 1 and
        // 0, so both features are off in the first round and on in the second.
        PlayerPrefs::SetInt("TiltSteering", on);
        PlayerPrefs::SetInt("VibrationOff", 1 - on);
        SceneManager::LoadScene(scenes::kGameplayScene);
        h.Frame();
        auto* tilt = Get<TiltSteering>("GameManager");
        ASSERT_NE(tilt, nullptr);
        EXPECT_EQ(tilt->steering, on == 1);
        EXPECT_EQ(Handheld::vibrationEnabled(), on == 1);
    }
}

// The settings offer a minimap that keeps north up; the choice is stored at once,
// and the next level's minimap keeps it; a value out of range reads as the nearest choice.
TEST_F(MenuTest, TheMinimapChoiceIsStoredAndTheLevelKeepsIt) {
    FirstRunDone();
    LoadMenu();
    Press(M + "SettingsButton");
    h.Frame();
    // The button on show names the choice that can still be made, so the north-up button is
    // visible while the map still turns.
    EXPECT_TRUE(Shown(M + "SettingsPanel/MinimapNorthUpButton"));
    EXPECT_FALSE(Shown(M + "SettingsPanel/MinimapTurnsButton"));
    Press(M + "SettingsPanel/MinimapNorthUpButton");
    EXPECT_EQ(PlayerPrefs::GetInt("MinimapNorthUp"), 1);
    EXPECT_TRUE(Shown(M + "SettingsPanel/MinimapTurnsButton"));
    EXPECT_FALSE(Shown(M + "SettingsPanel/MinimapNorthUpButton"));

    engine::SceneManager::LoadScene(scenes::kGameplayScene);
    // The new scene does not stand yet when LoadScene returns, so the map is looked up only after
    // frames have run.
    h.Frames(2);
    auto* map = Get<MinimapView>("HUD/MiniMap/View");
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->northUp);
    EXPECT_EQ(map->heading(), 0.0f);

    PlayerPrefs::SetInt("MinimapNorthUp", 0);
    engine::SceneManager::LoadScene(scenes::kGameplayScene);
    h.Frames(2);
    // Looked up again and not through the earlier pointer, which belongs to the scene this load
    // replaced.
    EXPECT_FALSE(Get<MinimapView>("HUD/MiniMap/View")->northUp);
    PlayerPrefs::SetInt("MinimapNorthUp", 7);  // not a choice the settings make: read as the nearest, 1
    engine::SceneManager::LoadScene(scenes::kGameplayScene);
    h.Frames(2);
    EXPECT_TRUE(Get<MinimapView>("HUD/MiniMap/View")->northUp);
}
