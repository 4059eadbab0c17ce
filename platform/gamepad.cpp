/*
 * Turns one pad snapshot per frame into named key presses, an analog steer value and a button
 * focus on the presenter. Update drives it: FindCandidates rebuilds the list of usable buttons and
 * decides whether the screen is a menu, the focus is then moved or pressed, and SetKey passes on
 * the remaining inputs. The snapshot is stored last, because fresh presses are found by comparing
 * with the previous one. The menu decision also gates A, the sideways d-pad and the steer, so one
 * input does not both work the focus and drive.
 */
#include "gamepad.h"

#include <algorithm>
#include <cmath>

#include "engine.h"
#include "present.h"
#include "vehicle.h"

namespace engine {

namespace {

// Indexed by Key, so the order here must match that enum.
constexpr const char* kKeyNames[] = {"Pad A",     "Pad B",    "Pad X",     "Pad Y",  "Pad LB", "Pad RB",
                                     "Pad Start", "Pad Left", "Pad Right", "Pad LT", "Pad RT"};

Vector2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Taking min and max lets a rect with negative width or height work too; the edges count as
// inside.
bool Inside(const Rect& r, Vector2 p) {
    const float x0 = std::min(r.x, r.xMax()), x1 = std::max(r.x, r.xMax());
    const float y0 = std::min(r.y, r.yMax()), y1 = std::max(r.y, r.yMax());
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

bool SameRect(const Rect& a, const Rect& b) {
    return std::fabs(a.x - b.x) < 1 && std::fabs(a.y - b.y) < 1 && std::fabs(a.width - b.width) < 1 &&
           std::fabs(a.height - b.height) < 1;
}

// NaN would pass straight through std::clamp, so it becomes 0 first; infinity also reads as 0, not
// as full travel.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

PadState PadFromStandardLayout(const double* axes, int axisCount, const double* values, const bool* pressed,
                               int buttonCount) {
    PadState p;
    p.connected = true;
    // An index past the end reads as released, so a pad reporting fewer buttons or axes than the
    // layout still works.
    auto button = [&](int i) { return i < buttonCount && pressed[i]; };
    auto value = [&](int i) { return i < buttonCount ? std::clamp(Finite(static_cast<float>(values[i])), 0.0f, 1.0f) : 0.0f; };
    auto axis = [&](int i) { return i < axisCount ? std::clamp(Finite(static_cast<float>(axes[i])), -1.0f, 1.0f) : 0.0f; };
    // Maps by pairs because the two orders differ: source 6 and 7 are the triggers, which go to
    // axes below, so Back is 8 there but 6 in the enum.
    static constexpr struct {
        int index;
        PadState::Button button;
    } kButtons[] = {{0, PadState::A},          {1, PadState::B},         {2, PadState::X},          {3, PadState::Y},
                    {4, PadState::LeftBumper}, {5, PadState::RightBumper}, {8, PadState::Back},     {9, PadState::Start},
                    {10, PadState::LeftThumb}, {11, PadState::RightThumb}, {12, PadState::DpadUp},  {13, PadState::DpadDown},
                    {14, PadState::DpadLeft},  {15, PadState::DpadRight},  {16, PadState::Guide}};
    for (const auto& b : kButtons) p.buttons[b.button] = button(b.index);
    p.axes[PadState::LeftX] = axis(0);
    p.axes[PadState::LeftY] = axis(1);
    p.axes[PadState::RightX] = axis(2);
    p.axes[PadState::RightY] = axis(3);
    // A trigger that reports no travel, only pressed, counts as squeezed fully.
    auto trigger = [&](int i) { return value(i) > 0 ? value(i) : (button(i) ? 1.0f : 0.0f); };
    p.axes[PadState::LeftTrigger] = trigger(6);
    p.axes[PadState::RightTrigger] = trigger(7);
    return p;
}

float Gamepad::Steer(float x) {
    x = std::clamp(Finite(x), -1.0f, 1.0f);
    const float m = std::fabs(x) - kStickDeadZone;
    if (m <= 0) return 0;
    // Rescales what lies beyond the dead zone so the steer grows from 0 without a jump: 0.575
    // gives (0.575 - 0.15) / 0.85 = 0.5.
    const float v = std::min(1.0f, m / (1 - kStickDeadZone));
    return x < 0 ? -v : v;
}

// Refills candidates_ from the view and sets focusing_. Three cases: an ad modal offers only its
// own buttons, a panel over the middle only those inside it, and otherwise the whole screen
// counts.
void Gamepad::FindCandidates(const Presenter& p) {
    candidates_.clear();
    const FrameView& v = p.view();
    const auto& ui = v.ui;
    const size_t adFrom = std::min(v.adQuadsFrom, ui.size());
    if (p.adModal()) {
        // The full-screen ad's close control, the consent form's answers.
        for (size_t i = adFrom; i < ui.size(); ++i)
            if (ui[i].kind == UiKind::Button) candidates_.push_back({ui[i].rect, {}});
        focusing_ = !candidates_.empty();
        return;
    }
    // A button counts where a finger on its middle would press it: not covered,
    // not greyed.
    auto reachable = [&](const UiQuad& q) {
        if (q.kind != UiKind::Button || !q.target || !q.interactable) return false;
        const Hit h = p.HitTest(Centre(q.rect));
        return h.kind == HitKind::Button && h.target == q.target;
    };
    // A panel open over the middle of the screen keeps the focus among its own
    // buttons, even with the pedals shown round it (the pause panel).
    const Vector2 middle = Centre(v.safeArea);
    size_t from = 0;
    Rect scope{0, 0, v.screen.x, v.screen.y};
    bool panel = false;
    // Searches from the end of the list, so the last qualifying panel wins. An image qualifies
    // when it has no target, is at least half opaque, covers the middle and has a reachable button
    // later in the list inside it.
    for (size_t i = adFrom; i-- > 0 && !panel;) {
        const UiQuad& q = ui[i];
        if (q.kind != UiKind::Image || q.target || q.color.a < 0.5f || !Inside(q.rect, middle)) continue;
        for (size_t j = i + 1; j < adFrom; ++j) {
            if (!Inside(q.rect, Centre(ui[j].rect)) || !reachable(ui[j])) continue;
            panel = true;
            from = i + 1;
            scope = q.rect;
            break;
        }
    }
    bool driving = false;
    for (size_t i = from; i < adFrom; ++i) {
        const UiQuad& q = ui[i];
        // One live pedal or wheel makes this a driving screen, unless a panel was found;
        // candidates are still collected but get no focus.
        if (!panel && (q.kind == UiKind::Pedal || q.kind == UiKind::Wheel) && q.interactable) driving = true;
        if (Inside(scope, Centre(q.rect)) && reachable(q)) candidates_.push_back({q.rect, q.target});
    }
    focusing_ = !driving && !candidates_.empty();
}

// Finds the focused button in this frame's list, by target when it has one, else by nearly the
// same place. Returns -1 when it has gone.
int Gamepad::FocusIndex() const {
    for (size_t i = 0; i < candidates_.size(); ++i) {
        const Candidate& c = candidates_[i];
        if (focusTarget_ ? c.target == focusTarget_ : (!c.target && SameRect(c.rect, focusRect_)))
            return static_cast<int>(i);
    }
    return -1;
}

// Moves the focus to the lowest-scoring candidate in direction dir, a unit step along one axis
// with y up. Needs focusRect_ to be current, which Update sees to just before.
void Gamepad::Move(Vector2 dir) {
    const Vector2 from = Centre(focusRect_);
    const int current = FocusIndex();
    int best = -1;
    float bestScore = 0;
    for (size_t i = 0; i < candidates_.size(); ++i) {
        if (static_cast<int>(i) == current) continue;
        const Vector2 c = Centre(candidates_[i].rect);
        const Vector2 d{c.x - from.x, c.y - from.y};
        const float along = d.x * dir.x + d.y * dir.y;
        // Anything level with the focus or behind it is left out; if nothing remains, the focus
        // stays put.
        if (along <= 1) continue;
        // Straight ahead first: a button off to the side counts as twice as far.
        const float score = along + 2 * std::fabs(d.x * dir.y - d.y * dir.x);
        // Moving right, a button 100 across and 40 up scores 100 + 80 = 180 and beats one 200
        // straight ahead.
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    if (best < 0) return;
    focusTarget_ = candidates_[static_cast<size_t>(best)].target;
    focusRect_ = candidates_[static_cast<size_t>(best)].rect;
}

// held_ records that the pad's key is down, taken_ what KeyDown returned for it. Passing down as
// false lets go of a held key even if the player still presses it, as when a menu takes over
// mid-press.
void Gamepad::SetKey(Presenter& p, Key k, bool down, bool edge) {
    // A trigger or the d-pad squeezed while its pedal was not live yet (the controls
    // still coming in after START) takes hold as soon as it is; a button works on a
    // fresh press only, so one still held from another screen does nothing here.
    const bool pedal = k == KLT || k == KRT || k == KLeft || k == KRight;
    if (down) {
        if (!held_[k] && edge) {
            taken_[k] = p.KeyDown(kKeyNames[k]);
            held_[k] = true;
        } else if (held_[k] && pedal && !taken_[k]) {
            // Asked again each frame while the pedal stays squeezed, until KeyDown reports
            // success.
            taken_[k] = p.KeyDown(kKeyNames[k]);
        }
    } else if (held_[k]) {
        p.KeyUp(kKeyNames[k]);
        held_[k] = taken_[k] = false;
    }
}

void Gamepad::Update(const PadState& pad, Presenter& p) {
    if (!pad.connected) {
        Release(p);
        return;
    }
    auto edge = [&](PadState::Button b) { return pad[b] && !last_[b]; };
    FindCandidates(p);
    if (focusing_) {
        int i = FocusIndex();
        // Index 0 is valid here because focusing_ is only set with a non-empty list.
        if (i < 0) {
            // A new screen: the focus starts on the button A works there, else the first.
            i = 0;
            const auto& keys = p.view().keys;
            for (size_t k = keys.size(); k-- > 0;) {
                if (keys[k].key != kKeyNames[KA] || keys[k].kind != HitKind::Button) continue;
                const auto it = std::find_if(candidates_.begin(), candidates_.end(),
                                             [&](const Candidate& c) { return c.target == keys[k].target; });
                if (it == candidates_.end()) continue;
                i = static_cast<int>(it - candidates_.begin());
                break;
            }
        }
        // Stored afresh each frame, so the focus follows a button that moves.
        focusTarget_ = candidates_[static_cast<size_t>(i)].target;
        focusRect_ = candidates_[static_cast<size_t>(i)].rect;

        // The pad's y points down while Move takes up as positive, hence the minus.
        const float sx = Finite(pad.axes[PadState::LeftX]), sy = -Finite(pad.axes[PadState::LeftY]);
        int stick = -1;  // 0 left, 1 right, 2 up, 3 down
        if (std::max(std::fabs(sx), std::fabs(sy)) > kStickFocus)
            stick = std::fabs(sx) > std::fabs(sy) ? (sx > 0 ? 1 : 0) : (sy > 0 ? 2 : 3);
        // One tilt gives one step: past 0.6 the focus moves once, and the stick must fall below
        // 0.35 before it can move again, even if it swings to another direction.
        const bool stickEdge = stick >= 0 && stickDir_ < 0;
        if (stick >= 0) stickDir_ = stick;
        else if (std::max(std::fabs(sx), std::fabs(sy)) < kStickFocusRelease) stickDir_ = -1;

        if (edge(PadState::DpadLeft) || (stickEdge && stick == 0)) Move({-1, 0});
        else if (edge(PadState::DpadRight) || (stickEdge && stick == 1)) Move({1, 0});
        else if (edge(PadState::DpadUp) || (stickEdge && stick == 2)) Move({0, 1});
        else if (edge(PadState::DpadDown) || (stickEdge && stick == 3)) Move({0, -1});
        p.ShowFocus(focusRect_);
        if (edge(PadState::A)) p.PressAt(Centre(focusRect_));
    } else {
        // Forgetting the target makes the next menu choose its starting button anew.
        focusTarget_ = {};
        stickDir_ = -1;
        p.HideFocus();
    }

    const bool drive = !focusing_;
    // An A still held from pressing a focused button has no edge once driving begins, so it does
    // not fire the key there.
    SetKey(p, KA, pad[PadState::A] && drive, edge(PadState::A));
    SetKey(p, KB, pad[PadState::B], edge(PadState::B));
    SetKey(p, KX, pad[PadState::X], edge(PadState::X));
    SetKey(p, KY, pad[PadState::Y], edge(PadState::Y));
    SetKey(p, KLB, pad[PadState::LeftBumper], edge(PadState::LeftBumper));
    SetKey(p, KRB, pad[PadState::RightBumper], edge(PadState::RightBumper));
    SetKey(p, KStart, pad[PadState::Start], edge(PadState::Start));
    SetKey(p, KLeft, pad[PadState::DpadLeft] && drive, edge(PadState::DpadLeft));
    SetKey(p, KRight, pad[PadState::DpadRight] && drive, edge(PadState::DpadRight));
    // Triggers hold their pedals past a firm squeeze and let go when nearly released.
    const PadState::Axis axes[2] = {PadState::LeftTrigger, PadState::RightTrigger};
    const Key keys[2] = {KLT, KRT};
    for (int t = 0; t < 2; ++t) {
        const float v = Finite(pad.axes[axes[t]]);
        // Two thresholds stop flicker: at 0.3 a trigger already on stays on, and one that is off
        // stays off.
        const bool on = triggers_[t] ? v > kTriggerUp : v > kTriggerDown;
        SetKey(p, keys[t], on, on && !triggers_[t]);
        triggers_[t] = on;
    }
    AnalogSteer::Set(AnalogSteer::Pad, drive ? Steer(pad.axes[PadState::LeftX]) : 0);
    // Must come after every edge test above, which would otherwise compare the pad with itself.
    last_ = pad;
}

void Gamepad::Release(Presenter& p) {
    for (int k = 0; k < kKeys; ++k)
        if (held_[static_cast<size_t>(k)]) {
            p.KeyUp(kKeyNames[k]);
            held_[static_cast<size_t>(k)] = taken_[static_cast<size_t>(k)] = false;
        }
    // The steer is reset only while an engine exists, so Release can also be called without one.
    if (Engine::Current()) AnalogSteer::Set(AnalogSteer::Pad, 0);
    triggers_[0] = triggers_[1] = false;
    stickDir_ = -1;
    focusing_ = false;
    focusTarget_ = {};
    // With the snapshot cleared, a button still down at the next Update counts as a fresh press.
    last_ = {};
    p.HideFocus();
}

}  // namespace engine
