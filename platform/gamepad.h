#pragma once
// A game pad on the shown screen: the one seam the window and the page share. Each
// frame the host reads its pad into a PadState (GLFW's gamepad mapping, the
// browser's standard Gamepad layout) and hands it to Gamepad::Update, after the
// presenter built the view and before it is drawn. Gamepad works the screen through
// the presenter as a player's fingers and keys would, so the game sees the same
// presses and inputs the on-screen controls give:
//
//   left stick            analog steer (small dead zone)
//   d-pad left / right    "Pad Left" / "Pad Right" (the arrows or the wheel)
//   right / left trigger  "Pad RT" / "Pad LT" (gas; brake and reverse)
//   A, B, X, Y            "Pad A" (the objective's OK, START, LOAD ...), "Pad B"
//                         (back in the menus, handbrake while driving), "Pad X",
//                         "Pad Y" (lights, horn)
//   shoulders, Start      "Pad LB" / "Pad RB" (indicators), "Pad Start" (pause)
//
// The scene binds those names to its controls (KeyBinding). Where the screen is a
// menu (no pedals to drive with, or a panel open over the middle of the screen),
// the d-pad and the stick move a focus between its buttons, drawn by the host from
// the view, and A presses the focused one; the focus starts on the button bound to
// "Pad A" when there is one. A pad let go of, or unplugged, releases everything it
// held.
#include <array>
#include <cstdint>
#include <vector>

#include "math.h"
#include "object.h"
#include "ui.h"

namespace engine {

class Presenter;

struct PadState {
    // GLFW's gamepad order, which is also the browser's standard one up to the d-pad.
    enum Button : uint8_t {
        A, B, X, Y, LeftBumper, RightBumper, Back, Start, Guide, LeftThumb, RightThumb,
        DpadUp, DpadRight, DpadDown, DpadLeft, kButtons
    };
    enum Axis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, kAxes };
    bool connected = false;
    std::array<bool, kButtons> buttons{};
    // Sticks -1..1 with y down (as both sources give them), triggers 0 (rest) to 1.
    std::array<float, kAxes> axes{};

    bool operator[](Button b) const { return buttons[b]; }
};

// A pad in the browser's standard Gamepad layout (buttons 0-3 A B X Y, 4-5
// shoulders, 6-7 triggers as analog buttons, 8 back, 9 start, 10-11 sticks, 12-15
// d-pad up down left right, 16 home; axes 0-3 the sticks).
PadState PadFromStandardLayout(const double* axes, int axisCount, const double* buttonValues, const bool* buttonsPressed,
                               int buttonCount);

class Gamepad {
public:
    static constexpr float kStickDeadZone = 0.15f;
    static constexpr float kTriggerDown = 0.4f, kTriggerUp = 0.25f;  // a trigger as a held pedal
    static constexpr float kStickFocus = 0.6f, kStickFocusRelease = 0.35f;

    // One frame of `pad` on the view `p` last built.
    void Update(const PadState& pad, Presenter& p);
    // Lets go of everything the pad holds (the window lost focus).
    void Release(Presenter& p);

    // The button the focus is on (empty when there is none, or it is the ad's).
    ObjectId focus() const { return focusTarget_; }
    bool focusing() const { return focusing_; }

    // The analog steer of a stick position: nothing inside the dead zone, full lock at the edge.
    static float Steer(float stickX);

private:
    enum Key : uint8_t { KA, KB, KX, KY, KLB, KRB, KStart, KLeft, KRight, KLT, KRT, kKeys };
    struct Candidate {
        Rect rect;
        ObjectId target;
    };
    void FindCandidates(const Presenter& p);
    int FocusIndex() const;
    void Move(Vector2 dir);
    void SetKey(Presenter& p, Key k, bool down, bool edge);

    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> taken_{};  // held and working a control
    PadState last_;
    bool triggers_[2] = {};
    int stickDir_ = -1;  // the stick's focus direction held, -1 none
    bool focusing_ = false;
    ObjectId focusTarget_;
    Rect focusRect_;
    std::vector<Candidate> candidates_;  // reused
};

}  // namespace engine
