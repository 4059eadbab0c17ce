#include "app/rookie.h"

#include <cmath>

namespace app {

using namespace engine;

namespace {

void Hold(PedalControl* p, bool on) {
    if (!p || p->pressed() == on) return;
    if (on && !p->isActiveAndEnabled()) return;
    p->SetPressed(on);
}

}  // namespace

void RookieDriver::Reset() {
    frame_ = 0;
    gas_ = brake_ = false;
    steer_ = 0;
    stuck_ = reversing_ = pulling_ = 0;
    side_ = 1;
}

void RookieDriver::Wait(VehicleInputPanel* panel) {
    const int kept = reversals;
    Reset();
    reversals = kept;
    if (panel) Apply(*panel);
}

void RookieDriver::Step(VehicleInputPanel* panel, VehicleController* bus, const RookieSight& sight) {
    if (!panel || !bus) return;
    if (frame_++ % kDecisionFrames == 0) Decide(sight);
    Apply(*panel);
}

void RookieDriver::Decide(const RookieSight& s) {
    if (reversing_ > 0) {
        // Backing away: the brake held from a standstill reverses, the wheels turned
        // so that the nose swings towards where the arrow points.
        --reversing_;
        gas_ = false;
        brake_ = true;
        // Straight back first, then the nose swung towards where the arrow points.
        steer_ = reversing_ < kReverseDecisions / 2 ? -side_ : 0;
        if (reversing_ == 0) pulling_ = kPullAwayDecisions;
        return;
    }
    if (pulling_ > 0) {
        --pulling_;
        brake_ = false;
        gas_ = s.kmh < 10;
        steer_ = side_;
        return;
    }
    // Near the stop, once its marker is in view, for the marker; else the arrow.
    const bool near = s.metresLeft >= 0 && s.metresLeft < 45;
    const float turn = s.marker && near ? s.markerTurn : s.arrow ? s.arrowTurn : 0;
    steer_ = turn > 4 ? 1 : turn < -4 ? -1 : 0;

    // Easy along a straight street, slow round a turn and into the stop.
    const float a = std::fabs(turn);
    float want = s.turnAhead < 0 && a < 6 ? 56 : 42;
    if (a > 15) want = 22;
    if (a > 35) want = 14;
    if (a > 70) want = 9;
    // A turn marked on the road ahead: off the gas in good time.
    if (s.turnAhead >= 0 && s.turnAhead < 55) want = std::fmin(want, 20);
    if (s.metresLeft >= 0) {
        if (s.metresLeft < 90) want = std::fmin(want, 26);
        if (s.metresLeft < 45) want = std::fmin(want, 16);
        if (s.metresLeft < 18) want = std::fmin(want, 9);
    }
    gas_ = s.kmh < want - 2;
    // Brakes late: only once well over the speed it wants.
    brake_ = s.kmh > want + 9;

    stuck_ = gas_ && s.kmh < 1.5f ? stuck_ + 1 : 0;
    if (stuck_ >= kStuckDecisions) {
        stuck_ = 0;
        reversing_ = kReverseDecisions;
        // Round the side the arrow points to; stuck again, round the other.
        side_ = reversals % 2 == 0 ? (turn >= 0 ? 1 : -1) : -side_;
        ++reversals;
    }
}

void RookieDriver::Apply(VehicleInputPanel& panel) const {
    Hold(panel.slots[VehicleInputPanel::Gas].get(), gas_);
    Hold(panel.slots[VehicleInputPanel::Brake].get(), brake_);
    if (panel.mode == VehicleInputMode::SteeringWheel) {
        // A wheel is turned all the way or let go, as a key works it.
        if (SteeringWheelControl* w = panel.steeringWheel.get()) w->SetInput(static_cast<float>(steer_));
        return;
    }
    Hold(panel.slots[VehicleInputPanel::Right].get(), steer_ > 0);
    Hold(panel.slots[VehicleInputPanel::Left].get(), steer_ < 0);
}

}  // namespace app
