#pragma once
// The rookie: a second driver for the autopilot that drives as a new player would.
// It knows nothing of the streets or of where the stops are; it goes by what the
// screen shows (RookieSight: the guidance arrow's direction, a stop's marker once
// it is in view, the speedometer, the metres left under the minimap). It makes up
// its mind four times a second, steers by holding the Left or Right control (never
// a part of a turn), eases off before a turn and brakes late, as people do. When
// the bus will not move for the gas it backs away, the wheels turned, and tries again.
#include "platform/vehicle.h"

namespace app {

// What the screen shows the rookie this moment, as angles from the bus's heading.
struct RookieSight {
    bool arrow = false;    // the guidance arrow is on screen
    float arrowTurn = 0;   // degrees it points right (+) or left (-) of the bus's way
    bool marker = false;   // the next stop's marker is in view ahead
    float markerTurn = 0;  // degrees right (+) or left (-) of the bus's way
    float turnAhead = -1;  // metres to the nearest turn marking on the road ahead; -1: none in view
    float kmh = 0;         // the speedometer
    float metresLeft = -1; // under the minimap; -1 when not shown
};

class RookieDriver {
public:
    static constexpr int kDecisionFrames = 15;  // four decisions a second
    // A decision's worth of holding the gas with the bus standing, this many in a
    // row, and it backs away for this many.
    static constexpr int kStuckDecisions = 6, kReverseDecisions = 12, kPullAwayDecisions = 6;

    // One frame: on every kDecisionFrames-th it decides again what its fingers hold.
    void Step(engine::VehicleInputPanel* panel, engine::VehicleController* bus, const RookieSight& sight);
    // The game holds the bus: fingers off, and it starts afresh.
    void Wait(engine::VehicleInputPanel* panel);
    void Reset();

    int reversals = 0;

private:
    void Decide(const RookieSight& sight);
    void Apply(engine::VehicleInputPanel& panel) const;
    int frame_ = 0;
    bool gas_ = false, brake_ = false;
    int steer_ = 0;  // -1 left, 0, 1 right
    int stuck_ = 0, reversing_ = 0, pulling_ = 0, side_ = 1;
};

}  // namespace app
