// A game pad and the phone's tilt through the seams the hosts share: the pad's
// mapping, its focus on a small screen, and the tilt's wheel angle and steer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/device.h"
#include "platform/gamepad.h"
#include "platform/present.h"
#include "platform/tilt.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "tests/support/harness.h"
#include "tests/support/ui_object.h"

using namespace engine;
using testing_support::Harness;

namespace {

constexpr auto Ui = testing_support::UiObject;

// A 1000 x 500 screen: three buttons in a row, the middle one greyed, a fourth
// under a picture, and a pedal with its key.
struct PadScreen {
    Harness h;
    Presenter presenter;
    Gamepad pad;
    PadState state;
    int clicks[4] = {};
    Button* buttons[4] = {};
    PedalControl* gas = nullptr;

    PadScreen() {
        GameObject* root = GameObject::Create("Screen");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
        const float x[4] = {0.05f, 0.4f, 0.75f, 0.4f};
        const float y[4] = {0.6f, 0.6f, 0.6f, 0.1f};
        for (int i = 0; i < 4; ++i) {
            GameObject* g = Ui("Button" + std::to_string(i), root, {x[i], y[i]}, {x[i] + 0.2f, y[i] + 0.2f});
            g->AddComponent<Image>();
            buttons[i] = g->AddComponent<Button>();
            buttons[i]->onClick.AddListener([this, i] { ++clicks[i]; }, "count");
        }
        buttons[1]->interactable = false;
        Ui("Cover", root, {0.35f, 0.05f}, {0.65f, 0.35f})->AddComponent<Image>();
        GameObject* pedal = Ui("Gas", root, {0.9f, 0.05f}, {0.98f, 0.3f});
        pedal->AddComponent<Image>();
        gas = pedal->AddComponent<PedalControl>();
        pedal->AddComponent<KeyBinding>()->keys = {"Pad RT"};
        state.connected = true;
        Frame();
    }
    void Frame() {
        h.Frame();
        presenter.Build({1000, 500});
        pad.Update(state, presenter);
    }
    void Tap(PadState::Button b) {
        state.buttons[b] = true;
        Frame();
        state.buttons[b] = false;
        Frame();
    }
};

}  // namespace

TEST(GamepadStick, SteersPastASmallDeadZoneToFullLockAtTheEdge) {
    struct Case {
        float stick, steer;
    } cases[] = {{0, 0},     {0.1f, 0},   {-0.15f, 0},  {0.575f, 0.5f}, {-0.575f, -0.5f},
                 {1, 1},     {-1, -1},    {3, 1},       {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_NEAR(Gamepad::Steer(c.stick), c.steer, 1e-4f) << c.stick;
}

// The browser's standard layout lands on the same buttons GLFW's order names.
TEST(GamepadStick, TheBrowsersStandardLayoutMapsButtonByButton) {
    const double axes[4] = {-0.5, 0.25, 0, 0};
    double values[17] = {};
    bool pressed[17] = {};
    pressed[0] = pressed[9] = pressed[14] = pressed[5] = true;  // A, Start, d-pad left, right shoulder
    values[7] = 0.8;                                            // right trigger part-way
    pressed[6] = true;                                          // left trigger pressed with no travel
    const PadState p = PadFromStandardLayout(axes, 4, values, pressed, 17);
    EXPECT_TRUE(p.connected);
    EXPECT_TRUE(p[PadState::A] && p[PadState::Start] && p[PadState::DpadLeft] && p[PadState::RightBumper]);
    EXPECT_FALSE(p[PadState::B] || p[PadState::DpadRight] || p[PadState::LeftBumper] || p[PadState::Back]);
    EXPECT_FLOAT_EQ(p.axes[PadState::LeftX], -0.5f);
    EXPECT_FLOAT_EQ(p.axes[PadState::LeftY], 0.25f);
    EXPECT_FLOAT_EQ(p.axes[PadState::RightTrigger], 0.8f);
    EXPECT_FLOAT_EQ(p.axes[PadState::LeftTrigger], 1);
    // A pad with fewer buttons than the layout reads the rest as released.
    const PadState small = PadFromStandardLayout(axes, 2, values, pressed, 4);
    EXPECT_FALSE(small[PadState::Start]);
    EXPECT_EQ(small.axes[PadState::RightTrigger], 0);
}

// The focus goes only where a finger could press: past the greyed button and
// never onto the covered one; A presses what it is on.
TEST(GamepadFocus, MovesBetweenPressableButtonsAndAPressesTheFocusedOne) {
    PadScreen s;
    s.gas->gameObject()->SetActive(false);  // a menu: nothing to drive
    s.Frame();
    ASSERT_TRUE(s.pad.focusing());
    EXPECT_EQ(s.pad.focus(), s.buttons[0]->Id());
    EXPECT_TRUE(s.presenter.view().focusShown);
    s.Tap(PadState::DpadRight);
    EXPECT_EQ(s.pad.focus(), s.buttons[2]->Id()) << "the greyed button is passed over";
    s.Tap(PadState::DpadDown);
    EXPECT_EQ(s.pad.focus(), s.buttons[2]->Id()) << "the covered button is never focused";
    s.Tap(PadState::A);
    EXPECT_EQ(s.clicks[2], 1);
    EXPECT_EQ(s.clicks[0] + s.clicks[1] + s.clicks[3], 0);
    // The stick moves it too, once per push.
    s.state.axes[PadState::LeftX] = -1;
    for (int i = 0; i < 5; ++i) s.Frame();
    EXPECT_EQ(s.pad.focus(), s.buttons[0]->Id());
    // Unplugged: no focus, no ring.
    s.state = PadState{};
    s.Frame();
    EXPECT_FALSE(s.pad.focusing());
    EXPECT_FALSE(s.presenter.view().focusShown);
}

// With a pedal on screen the pad drives: no focus, A and the d-pad go to their
// bindings, the trigger holds the pedal until it is let go or the pad goes.
TEST(GamepadFocus, WithPedalsShownTheTriggerHoldsThePedalUntilThePadGoes) {
    PadScreen s;
    EXPECT_FALSE(s.pad.focusing());
    EXPECT_FALSE(s.presenter.view().focusShown);
    s.Tap(PadState::A);
    EXPECT_EQ(s.clicks[0], 0) << "A works its binding, not a focus";
    s.state.axes[PadState::RightTrigger] = 0.5f;
    s.Frame();
    EXPECT_TRUE(s.gas->pressed());
    s.state.axes[PadState::RightTrigger] = 0.3f;  // eased off, not let go
    s.Frame();
    EXPECT_TRUE(s.gas->pressed());
    s.state.axes[PadState::RightTrigger] = 0.1f;
    s.Frame();
    EXPECT_FALSE(s.gas->pressed());
    s.state.axes[PadState::RightTrigger] = 1;
    s.state.axes[PadState::LeftX] = 0.8f;
    s.Frame();
    ASSERT_TRUE(s.gas->pressed());
    EXPECT_GT(AnalogSteer::Value(), 0.7f);
    s.state.connected = false;  // pulled out with the trigger held
    s.Frame();
    EXPECT_FALSE(s.gas->pressed());
    EXPECT_EQ(AnalogSteer::Value(), 0);
}

// A tap on a greyed button buzzes; the player's switch stops every buzz.
TEST(Vibration, ARefusedTapBuzzesUnlessTheSwitchIsOff) {
    PadScreen s;
    const Rect r = s.presenter.RectOf(*s.buttons[1]->gameObject());
    const Vector2 middle{r.x + r.width / 2, r.y + r.height / 2};
    s.presenter.Click(middle);
    EXPECT_EQ(Handheld::vibrations(), 1);
    std::vector<int> asked;
    HostRequests::Get().vibrations.Drain(asked);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Handheld::kRefusedMs);
    s.presenter.Click({s.presenter.RectOf(*s.buttons[0]->gameObject()).x + 5, middle.y});
    EXPECT_EQ(Handheld::vibrations(), 1) << "a button that takes the tap does not buzz";
    Handheld::SetVibrationEnabled(false);
    s.presenter.Click(middle);
    Handheld::Vibrate(Handheld::kBumpMs);
    EXPECT_EQ(Handheld::vibrations(), 1);
    EXPECT_EQ(HostRequests::Get().vibrations.size(), 0u);
}

// The wheel angle of the phone held flat, however the screen is turned; the
// same turn of the wheel reads the same while the phone leans back.
TEST(Tilt, TheWheelAngleFollowsTheScreensTurn) {
    struct Case {
        const char* name;
        TiltReading r;
        float degrees;
    } cases[] = {
        {"portrait, right edge down", {0, 20, 0}, 20},
        {"landscape, turned left, right edge down", {15, 0, 90}, 15},
        {"landscape, turned right, right edge down", {-15, 0, 270}, 15},
        {"landscape upside down", {0, -10, 180}, 10},
        {"portrait held upright, level", {90, 0, 0}, 0},
        {"landscape leaning back, level", {0, -60, 90}, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(TiltWheelDegrees(c.r), c.degrees, 0.01f) << c.name;
}

TEST(Tilt, SteersPastTheDeadZoneToFullLockAtThirtyDegrees) {
    struct Case {
        float off, steer;
    } cases[] = {{0, 0}, {2, 0}, {-3, 0}, {16.5f, 0.5f}, {-16.5f, -0.5f}, {30, 1}, {-45, -1},
                 {std::numeric_limits<float>::infinity(), 0}};
    for (const Case& c : cases) EXPECT_NEAR(TiltSteer(c.off, 3, 30), c.steer, 1e-4f) << c.off;
}

// Centred on how the phone is held at the start, again when asked; off, it steers nothing.
TEST(Tilt, SteeringIsMeasuredFromTheHoldAtTheStart) {
    Harness h;
    auto* tilt = GameObject::Create("Level")->AddComponent<TiltSteering>();
    tilt->steering = true;
    auto held = [&](float degrees) {  // landscape, flat
        MotionSensor::Report({degrees, 0, 90});
        h.Frame();
        return AnalogSteer::Value();
    };
    EXPECT_EQ(held(20), 0) << "the first reading is the centre";
    EXPECT_NEAR(held(36.5f), 0.5f, 1e-3f);
    EXPECT_NEAR(held(3.5f), -0.5f, 1e-3f);
    EXPECT_EQ(held(52), 1);
    tilt->Recenter();
    EXPECT_EQ(held(52), 0);
    tilt->steering = false;
    EXPECT_EQ(held(0), 0);
}
