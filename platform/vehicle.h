#pragma once
// The vehicle package: the bus's controller, the on-screen driving controls and
// the camera that follows the bus. The controller drives the Rigidbody on its
// object as four wheels on the flat ground would; the physics world moves it, keeps
// it out of solids, applies its drag and rests it on the ground.
#include <array>
#include <cstdint>

#include "audio.h"
#include "event.h"
#include "object.h"
#include "scene.h"

namespace engine {

class Rigidbody;

enum class VehicleAudioType { Off, OneSource, TwoSource, ThreeSource };
enum class VehicleInputMode { TouchButtons, SteeringWheel };

class VehicleController : public Component {
public:
    ENGINE_COMPONENT(VehicleController)
    // Engine sound limits.
    float minEngineSoundPitch = 0.75f, maxEngineSoundPitch = 1.75f;
    float minEngineSoundVolume = 0.05f, maxEngineSoundVolume = 0.85f;
    VehicleAudioType audioType = VehicleAudioType::OneSource;
    bool canControl = true;
    // Inputs this frame, 0..1 (steer -1..1), written by the on-screen controls or a driver.
    float gasInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0;

    bool engineRunning() const { return engineRunning_; }
    void StartEngine() { engineRunning_ = true; }
    void KillEngine() { engineRunning_ = false; }
    void ToggleEngine() { engineRunning_ = !engineRunning_; }
    // km/h; the dynamics keep it up to date.
    float speed() const { return speed_; }
    void SetSpeed(float kmh) { speed_ = kmh; }

    // A 12 m city bus on two axles. The engine pulls with `acceleration` from a
    // standstill and, past the speed where its power runs out, with enginePower /
    // speed, so it pulls harder at low speed; a governor holds it at topSpeed. The
    // brakes stay within the tyres' grip, so a full stop does not skid. With the
    // game's drag on the Rigidbody (0.05 on the gas, 0.3 off it) a bus of the default
    // tune goes 0 to 50 km/h in about 7 s and stops from 50 km/h in about 3 s.
    float topSpeed = 70;               // km/h
    float reverseTopSpeed = 15;        // km/h, by holding the brake from a standstill
    float acceleration = 2.4f;         // m/s² at full gas from a standstill
    float enginePower = 26;            // W per kg of bus
    float reverseAcceleration = 1.2f;  // m/s²
    float brakeDeceleration = 3.1f;    // m/s² at full brake
    float handbrakeDeceleration = 2;   // m/s² (the rear wheels only)
    float coastDeceleration = 0.15f;   // m/s² off the gas: rolling and engine braking
    // Steering: the front wheels turn the bus about its rear axle. At full lock and
    // walking pace the bus's centre goes round a circle of minTurnRadius. A held key
    // or arrow turns the wheel to full lock in steerTime and lets it back to the
    // centre in steerReturnTime; an analog input (steerAnalog) goes straight through.
    // The lock narrows with speed, so a full turn never asks more than
    // maxLateralAcceleration of the tyres, nor turns faster than maxYawRate.
    float minTurnRadius = 11;  // m
    float wheelbase = 6;       // m, front axle to rear, the axles 3 m either side of the centre
    float steerTime = 0.8f, steerReturnTime = 0.5f;  // s
    bool steerAnalog = false;
    float maxLateralAcceleration = 4;  // m/s²
    float maxYawRate = 35;             // degrees/s
    // Tyres: sideways slip of an axle is taken up to grip × the axle's load, and the
    // load moves between the axles on the springs as the bus brakes and pulls away.
    float grip = 0.8f;
    float suspensionHz = 1.5f;  // the springs' natural frequency, critically damped

    // The front wheels' angle now, degrees (positive turns right), and the share of
    // the bus's weight on the front axle.
    float steerAngle() const { return steerAngle_; }
    float frontLoad() const { return frontLoad_; }

    // A knock against something solid, with the speed it cost the bus (m/s): the
    // camera shakes, the host plays a bump and the phone may vibrate.
    Event<float> onBump;
    // The knock's sound, louder for a harder knock (none while the audio type is Off).
    AudioClipPtr bumpClip = AudioClip::Create("Bump", 0.45f);

    // Drives the Rigidbody on this object (none: only the inputs are kept). Inputs
    // count only with the engine running and canControl on; a kinematic body stands.
    void FixedUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool engineRunning_ = false;
    float speed_ = 0;
    float steer_ = 0;  // the wheel, -1..1
    float steerAngle_ = 0;
    float frontLoad_ = 0.5f, loadRate_ = 0;
    float knock_ = 0;  // speed lost so far to the knock under way
    Ref<Rigidbody> body_;
};

// The package's idea of the vehicle the player drives: the last controller enabled.
class PlayerVehicle {
public:
    static VehicleController* Current();
    static void Set(VehicleController* v);
};

// A held on-screen control (pedal, arrow, handbrake): 0 when released, 1 when held.
class PedalControl : public Component {
public:
    ENGINE_COMPONENT(PedalControl)
    float input() const { return pressed_ && isActiveAndEnabled() ? 1.0f : 0.0f; }
    bool pressed() const { return pressed_; }
    // A finger down or up; the events fire on a change only.
    void SetPressed(bool on) {
        if (pressed_ == on) return;
        pressed_ = on;
        (on ? onPressed : onReleased).Invoke();
    }
    // A hidden control lets go.
    void OnDisable() override { SetPressed(false); }
    Event<> onPressed, onReleased;

private:
    bool pressed_ = false;
};

// The steering wheel control: -1 (full left) to 1 (full right).
class SteeringWheelControl : public Component {
public:
    ENGINE_COMPONENT(SteeringWheelControl)
    float input() const { return isActiveAndEnabled() ? value_ : 0.0f; }
    void SetInput(float v) { value_ = v < -1 ? -1 : (v > 1 ? 1 : v); }
    void OnDisable() override { value_ = 0; }

private:
    float value_ = 0;
};

// Steering from off the screen, -1 (full left) to 1 (full right) from each source:
// a pad's stick, the phone's tilt. Per engine; a source that lets go sets 0.
class AnalogSteer {
public:
    enum Source { Pad, Tilt, kSources };
    static void Set(Source source, float value);
    // The sources together, -1..1.
    static float Value();
};

// The on-screen input component: which controls feed which input, and the mode.
// While the analog steer is off centre it is passed straight through, over the
// on-screen steering.
class VehicleInputPanel : public Component {
public:
    ENGINE_COMPONENT(VehicleInputPanel)
    enum Slot { Gas, Brake, Right, Left, Handbrake, kSlotCount };
    std::array<Ref<PedalControl>, kSlotCount> slots{};
    Ref<SteeringWheelControl> steeringWheel;
    VehicleInputMode mode = VehicleInputMode::TouchButtons;

    // Reads the controls into the current player vehicle.
    void Update() override;
};

// The camera behind the player's vehicle, on an arm from a point above its middle
// (the pivot). Scenery between the pivot and the camera pulls it in along the arm,
// so the vehicle stays in sight and the camera never ends up inside a wall or a
// tree; traffic passing behind does not. It swings round after the vehicle's
// heading, looks a little into a turn and shakes briefly at a knock. Everything
// it does runs on game time: frozen, it holds still.
class FollowCamera : public Component {
public:
    ENGINE_COMPONENT(FollowCamera)
    Ref<VehicleController> target;
    float distance = 9, height = 3.5f;  // the arm's end at rest: behind and above the vehicle
    float pitch = 0;  // degrees the camera looks down from the vehicle's heading
    float pivotHeight = 2;      // m above the vehicle's origin
    float clearance = 0.6f;     // m the camera keeps from scenery in the way
    float followTime = 0.15f;   // s for the view to swing most of the way round after the heading
    float lookIntoTurn = 15;    // degrees into a turn at the vehicle's full turn rate
    float releaseTime = 0.4f;   // s for a pulled-in arm to ease out again once the way is clear
    float shakePerSpeed = 0.05f, maxShake = 0.3f, shakeTime = 0.4f;  // m per m/s lost, m, s

    void SetTarget(VehicleController* v) { target = v; }
    // Starts a shake as a knock that cost `lostSpeed` m/s would (the target's onBump does this).
    void Shake(float lostSpeed);
    // The arm's length this frame, pulled in or not, and the shake's size now (m).
    float armLength() const { return arm_; }
    float shakeSize() const;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Listen(VehicleController* v);
    bool placed_ = false;
    float yaw_ = 0, turn_ = 0, arm_ = 0;
    Vector3 last_;
    float shakeAmp_ = 0;
    double shakeFrom_ = -1;  // game time of the knock
    Ref<VehicleController> heard_;
    uint64_t bumpToken_ = 0;
};

// A fixed camera on a vehicle (the cut-scenes'): it looks at `pivot` (in its
// parent's frame) from where it was placed, and scenery between the two pulls it
// in towards the pivot, as the follow camera's arm is.
class ClearViewCamera : public Component {
public:
    ENGINE_COMPONENT(ClearViewCamera)
    Vector3 pivot;        // in the parent's frame
    float clearance = 0.6f;
    // Takes the camera's present local position as its place at rest.
    void Start() override;
    void LateUpdate() override;
    // How far the camera stands from its pivot this frame (m).
    float armLength() const { return arm_; }

private:
    Vector3 rest_;
    bool rested_ = false;
    float arm_ = 0;
};

}  // namespace engine
