#pragma once
// Tilt steering: the phone held sideways turned like a steering wheel. The host
// reports the phone's orientation (MotionSensor); this component turns it into the
// analog steer the input panel passes through, measured from how the phone was
// held when the level started (or the engine was started), with a dead zone round
// that hold and full lock a set angle from it.
#include "device.h"
#include "object.h"
#include "scene.h"

namespace engine {

// How far the phone is turned like a wheel, in degrees, right positive: the tilt
// of the screen's horizontal edge against the horizon, however far the screen
// leans back towards the player. From the orientation angles of the web's
// deviceorientation (Z-X'-Y'' order) and the screen's angle from portrait.
float TiltWheelDegrees(const TiltReading& r);

// -1..1 from the wheel angle off centre: nothing inside the dead zone, full lock at
// `fullLock` degrees and beyond, in proportion between.
float TiltSteer(float degreesOffCentre, float deadZone, float fullLock);

class TiltSteering : public Component {
public:
    ENGINE_COMPONENT(TiltSteering)
    bool steering = false;  // the player's choice; off: the tilt steers nothing
    float deadZone = 3;     // degrees
    float fullLock = 30;    // degrees

    // The next reading is the phone's centre.
    void Recenter() { centred_ = false; }
    void Start() override { Recenter(); }
    void Update() override;
    void OnDisable() override;
    bool centred() const { return centred_; }
    float centre() const { return centre_; }

private:
    bool centred_ = false;
    float centre_ = 0;
};

}  // namespace engine
