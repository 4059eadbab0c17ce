// The game with nothing but a game pad: the real scenes, the null host's views and
// the seam both hosts share, fed a scripted pad as a player would hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "menus/SavedProgress.h"
#include "platform/device.h"
#include "platform/gamepad.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/present.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "scenes/scenes.h"
#include "tests/support/game_scenes.h"
#include "tests/support/harness.h"

using namespace engine;

namespace {

constexpr double kStep = testing_support::Harness::kStep;

class PadPlayer : public ::testing::Test {
protected:
    PadPlayer() {
        Debug::Clear();
        testing_support::RegisterGameScenes();
        pad.connected = true;
    }

    // One frame as a host runs it: the game, the view, then the pad on that view.
    void Step() {
        h.Frame();
        host.Frame();
        gamepad.Update(pad, host.presenter());
    }
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) Step();
    }
    void Tap(PadState::Button b) {
        pad.buttons[b] = true;
        Step();
        pad.buttons[b] = false;
        Step();
    }

    static Button* ButtonAt(const std::string& path) {
        GameObject* g = GameObject::FindByPath(path);
        return g ? g->GetComponent<Button>() : nullptr;
    }
    static bool Shown(const std::string& path) {
        GameObject* g = GameObject::FindByPath(path);
        return g && g->activeInHierarchy();
    }
    bool Reachable(Button* b) {
        if (!b || !b->isActiveAndEnabled() || !b->interactable) return false;
        const Rect r = host.presenter().RectOf(*b->gameObject());
        const Hit hit = host.presenter().HitTest({r.x + r.width / 2, r.y + r.height / 2});
        return hit.kind == HitKind::Button && hit.target == b->Id();
    }

    // What a player does to press the button at `path` with the pad: waits for it,
    // moves the focus onto it with the d-pad, looking at where it is, and presses
    // A; where the screen is driven, A works it through its binding.
    void Press(const std::string& path, double waitSeconds = 15) {
        SCOPED_TRACE(path);
        Button* b = nullptr;
        for (int i = 0; i < static_cast<int>(waitSeconds / kStep) && !Reachable(b = ButtonAt(path)); ++i) Step();
        ASSERT_TRUE(Reachable(b)) << "never shown to press";
        const ObjectId id = b->Id();
        if (gamepad.focusing()) {
            for (int moves = 0; gamepad.focus() != id; ++moves) {
                ASSERT_LT(moves, 30) << "the focus never reached it";
                const Rect to = host.presenter().RectOf(*b->gameObject());
                const Rect from = host.presenter().view().focusRect;
                const float dx = (to.x + to.width / 2) - (from.x + from.width / 2);
                const float dy = (to.y + to.height / 2) - (from.y + from.height / 2);
                Tap(std::fabs(dx) > std::fabs(dy) ? (dx > 0 ? PadState::DpadRight : PadState::DpadLeft)
                                                  : (dy > 0 ? PadState::DpadUp : PadState::DpadDown));
            }
            EXPECT_TRUE(host.presenter().view().focusShown);
        }
        int clicks = 0;
        b->onClick.AddListener([&clicks] { ++clicks; }, "counted");
        Tap(PadState::A);
        ASSERT_EQ(clicks, 1) << "A did not press it";
    }

    // Drives with the stick and the triggers towards the nearest shown volume with
    // `tag` until `arrived` holds; backs away from whatever it runs into.
    template <class Pred>
    void DriveTo(const char* tag, Pred arrived, double maxSeconds = 240) {
        SCOPED_TRACE(tag);
        int stuck = 0, reverse = 0, side = 1;
        for (int frame = 0; frame < static_cast<int>(maxSeconds / kStep); ++frame) {
            if (arrived()) {
                pad.axes = {};
                Step();
                return;
            }
            VehicleController* bus = PlayerVehicle::Current();
            GameObject* target = nullptr;
            float best = 0;
            if (bus)
                for (GameObject* g : GameObject::FindGameObjectsWithTag(tag)) {
                    const float d = Vector3::Distance(g->transform().position(), bus->transform().position());
                    if (!target || d < best) target = g, best = d;
                }
            pad.axes = {};
            if (bus && target && !gamepad.focusing()) {
                Transform& t = bus->transform();
                Vector3 to = target->transform().position() - t.position();
                to.y = 0;
                const float angle = std::atan2(Vector3::Dot(to, t.right()), Vector3::Dot(to, t.forward())) * kRadToDeg;
                const float kmh = bus->speed();
                if (reverse > 0) {
                    --reverse;
                    pad.axes[PadState::LeftTrigger] = 1;
                    pad.axes[PadState::LeftX] = static_cast<float>(-side);
                } else {
                    const float wanted = std::clamp(to.Magnitude() * 1.2f, 12.0f, 50.0f) * (std::fabs(angle) > 50 ? 0.4f : 1.0f);
                    const bool pushing = kmh < wanted;
                    pad.axes[PadState::RightTrigger] = pushing ? 1.0f : 0.0f;
                    pad.axes[PadState::LeftTrigger] = kmh > wanted + 8 ? 1.0f : 0.0f;
                    pad.axes[PadState::LeftX] = std::clamp(angle / 25, -1.0f, 1.0f);
                    stuck = pushing && kmh < 2 ? stuck + 1 : 0;
                    if (stuck > 75) {
                        stuck = 0;
                        reverse = 150;
                        side = angle >= 0 ? 1 : -1;
                    }
                }
            }
            Step();
        }
        FAIL() << "never got there";
    }

    testing_support::Harness h;
    NullHost host;
    Gamepad gamepad;
    PadState pad;
};

bool Within(const GameObject* g, const GameObject* ancestor) {
    for (; g; g = g->parent())
        if (g == ancestor) return true;
    return false;
}

bool Pressed(const char* path) {
    GameObject* g = GameObject::FindByPath(path);
    auto* p = g ? g->GetComponent<PedalControl>() : nullptr;
    return p && p->pressed();
}

}  // namespace

TEST_F(PadPlayer, FromTheSplashToAFinishedLevelWithOnlyAPad) {
    SceneManager::LoadScene(scenes::kLaunchScene);
    Step();
    // The first run's pages, the menus and the level's way in.
    for (const char* path : {"Menu/AvatarScreen/NextButton", "Menu/ProfilePages/PlayerPanel/SaveButton",
                             "Menu/ProfilePages/PlayerSelection/SaveButton", "Menu/ProfilePages/CountryPanel/SaveButton",
                             "Menu/MainMenu/PlayButton", "Menu/Garage/PlayButton",
                             "Menu/ModeSelection/ModePanel/CareerButton", "Menu/ModeSelection/WeatherPanel/DayButton",
                             "Menu/LevelSelection/DayLevels/Level01"}) {
        ASSERT_NO_FATAL_FAILURE(Press(path));
        Run(0.6);
    }
    ASSERT_NO_FATAL_FAILURE(Press("HUD/StartObjectivePanel/OkButton", 20));
    ASSERT_NO_FATAL_FAILURE(Press("HUD/StartButton"));
    const int buzzes = Handheld::vibrations();
    ASSERT_NO_FATAL_FAILURE(DriveTo("First Trigger", [] { return Shown("HUD/LoadUnloadPanel/LoadButton"); }));
    ASSERT_NO_FATAL_FAILURE(Press("HUD/LoadUnloadPanel/LoadButton"));
    ASSERT_NO_FATAL_FAILURE(Press("HUD/PickupObjectivePanel/OkButton", 20));
    EXPECT_GT(Handheld::vibrations(), buzzes) << "the passenger boarding buzzes";
    ASSERT_NO_FATAL_FAILURE(DriveTo("Second Trigger", [] { return Shown("HUD/LoadUnloadPanel/UnloadButton"); }));
    ASSERT_NO_FATAL_FAILURE(Press("HUD/LoadUnloadPanel/UnloadButton"));
    ASSERT_NO_FATAL_FAILURE(Press("HUD/DropoffObjectivePanel/OkButton", 20));
    ASSERT_NO_FATAL_FAILURE(DriveTo("Third Trigger", [] { return Shown("HUD/LevelCompletePanel"); }));
    Run(1);
    EXPECT_EQ(PlayerPrefs::GetInt("DayLevelsCompleted"), 1);
    // The prompt over the end panel is turned down with B, and the panel is a
    // menu whose focus starts on its way on.
    ASSERT_TRUE(Shown("HUD/RateUsPanel"));
    Tap(PadState::B);
    Run(0.5);
    EXPECT_FALSE(Shown("HUD/RateUsPanel"));
    ASSERT_TRUE(gamepad.focusing());
    EXPECT_EQ(gamepad.focus(), ButtonAt("HUD/LevelCompletePanel/Inner/NextButton")->Id());
    ASSERT_NO_FATAL_FAILURE(Press("HUD/LevelCompletePanel/Inner/NextButton"));
}

// B leaves the open panel, and while it is open the focus keeps to its buttons.
TEST_F(PadPlayer, InTheMenusTheFocusKeepsToTheOpenPanelAndBGoesBack) {
    PlayerPrefs::SetInt("FirstTime", 1);
    PlayerPrefs::SetInt("ProfileDone", 1);
    SceneManager::LoadScene(scenes::kMenuScene);
    Run(1);
    ASSERT_TRUE(gamepad.focusing());
    EXPECT_EQ(gamepad.focus(), ButtonAt("Menu/MainMenu/PlayButton")->Id()) << "the focus starts on the way forward";
    ASSERT_NO_FATAL_FAILURE(Press("Menu/MainMenu/SettingsButton"));
    Run(0.5);
    ASSERT_TRUE(Shown("Menu/MainMenu/SettingsPanel"));
    GameObject* panel = GameObject::FindByPath("Menu/MainMenu/SettingsPanel");
    for (PadState::Button b : {PadState::DpadUp, PadState::DpadLeft, PadState::DpadDown, PadState::DpadDown,
                               PadState::DpadRight, PadState::DpadRight, PadState::DpadUp}) {
        Tap(b);
        auto* focused = dynamic_cast<Component*>(ObjectRegistry::Resolve(gamepad.focus()));
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(Within(focused->gameObject(), panel))
            << focused->gameObject()->Path() << " is not on the open panel";
    }
    Tap(PadState::B);
    Run(4);  // its closing wait and animation
    EXPECT_FALSE(Shown("Menu/MainMenu/SettingsPanel"));
}

// Start pauses; the pause panel takes the focus though the pedals stay round it;
// Start again drives on.
TEST_F(PadPlayer, StartPausesAndThePausePanelTakesTheFocus) {
    PlayerPrefs::SetInt("LevelToPlay", 0);
    SceneManager::LoadScene(scenes::kGameplayScene);
    Step();
    ASSERT_NO_FATAL_FAILURE(Press("HUD/StartObjectivePanel/OkButton", 20));
    ASSERT_NO_FATAL_FAILURE(Press("HUD/StartButton"));
    Run(0.5);
    ASSERT_FALSE(gamepad.focusing()) << "driving: the d-pad steers";
    Tap(PadState::Start);
    Run(0.3);
    ASSERT_TRUE(Shown("HUD/PausePanel"));
    ASSERT_TRUE(gamepad.focusing());
    ASSERT_NO_FATAL_FAILURE(Press("HUD/PausePanel/RestartButton"));
    Run(0.5);
    EXPECT_FALSE(Shown("HUD/PausePanel"));
}

// A pad pulled out mid-level leaves no pedal held: the bus rolls to a stop.
TEST_F(PadPlayer, APadPulledOutMidLevelLetsGoOfTheGasAndTheSteering) {
    SceneManager::LoadScene(scenes::kGameplayScene);
    Step();
    ASSERT_NO_FATAL_FAILURE(Press("HUD/StartObjectivePanel/OkButton", 20));
    ASSERT_NO_FATAL_FAILURE(Press("HUD/StartButton"));
    pad.axes[PadState::RightTrigger] = 1;
    pad.axes[PadState::LeftX] = -0.8f;
    Run(3);
    VehicleController* bus = PlayerVehicle::Current();
    ASSERT_NE(bus, nullptr);
    ASSERT_GT(bus->speed(), 5) << "the trigger drives";
    ASSERT_LT(bus->steerInput, -0.5f) << "the stick steers left";
    const bool anyGas = Pressed("HUD/DrivingControls/SteeringLeft/Gas") || Pressed("HUD/DrivingControls/ButtonsLeft/Gas") ||
                        Pressed("HUD/DrivingControls/SteeringRight/Gas") || Pressed("HUD/DrivingControls/ButtonsRight/Gas");
    ASSERT_TRUE(anyGas) << "the trigger holds the shown gas pedal";

    pad = PadState{};  // pulled out, trigger and stick where they were
    Run(0.5);
    for (const char* p : {"HUD/DrivingControls/SteeringLeft/Gas", "HUD/DrivingControls/ButtonsLeft/Gas",
                          "HUD/DrivingControls/SteeringRight/Gas", "HUD/DrivingControls/ButtonsRight/Gas"})
        EXPECT_FALSE(Pressed(p)) << p;
    EXPECT_EQ(bus->gasInput, 0);
    EXPECT_EQ(bus->steerInput, 0);
    Run(15);
    EXPECT_LT(bus->speed(), 1) << "nothing holds the gas";
}
