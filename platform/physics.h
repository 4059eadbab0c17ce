#pragma once
// Rigid bodies, box colliders, trigger volumes and the flat ground at y = 0.
//
// One physics world per engine, stepped after the components' FixedUpdate in whole
// fixed steps of game time (so none while the time scale is 0). A step:
//   1. applies MovePosition / MoveRotation, then gravity, forces, drag and
//      constraints to the velocities of dynamic bodies;
//   2. moves them: a dynamic body with solid boxes moves on Bullet, which keeps it
//      out of every other solid box (glancing a wall slides along it, a head-on hit
//      stops it, two bodies share their momentum and do not bounce); one without
//      moves by its velocity. Bodies stay upright: contacts push them along the
//      ground and turn them about the vertical only. Then they rest on the ground;
//   3. finds the trigger pairs, compares them with the last step's and only then
//      raises OnTriggerExit / OnTriggerEnter, checking that both sides still live
//      before every call. Hooks may destroy, hide or create anything.
// Transforms are the truth: code that sets a body's position moves it.
//
// Each collider's world box is kept from step to step and made again only when its
// transform (or an ancestor's) or its size changes. Triggers and queries look boxes
// up in a grid of 16 m cells on the ground, from the colliders that have a body: a
// step costs about the same per body however many volumes the city holds. A collider
// without a body is looked at again only when its object moves or is destroyed (its
// transform is watched) or its size or trigger switch changes, which costs a compare.
// Bullet steps only the bodies with another solid within a step's reach and the still
// boxes near them. Solids are handed to Bullet in
// the order the colliders were first enabled and stepped in fixed steps, so runs
// repeat exactly on one build.
//
// Boxes overlap by the separating-axis test on oriented boxes.
//
// A trigger pair is a trigger collider and any other collider, at least one of them
// with a Rigidbody (kinematic counts), not both on the same body. Enter and exit go
// to the enabled components of the collider's object and, for a collider below its
// body, of the body's object, with the other side's collider. A side hears the exit
// only if it heard the enter. A partner hidden or disabled gets the pair its exit;
// a destroyed one ends it without a call. Pairs are kept and raised in the order the
// colliders were first enabled, so runs repeat exactly.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "math.h"
#include "object.h"
#include "scene.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
// True if every flag of `flags` is set in `c`.
constexpr bool HasConstraint(RigidbodyConstraints c, RigidbodyConstraints flags) {
    return (c & flags) == flags && flags != RigidbodyConstraints::None;
}

enum class ForceMode : uint8_t {
    Force,           // mass-dependent, over the step
    Acceleration,    // mass-independent, over the step
    Impulse,         // mass-dependent, at once
    VelocityChange,  // mass-independent, at once
};

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center, extents;  // extents = half the size
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    bool Contains(const Vector3& p) const;
    bool Intersects(const Bounds& o) const;
};

// A box in world space: centre, three unit axes and the half size along each.
struct OrientedBox {
    Vector3 center;
    Vector3 axis[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
    Vector3 half;

    static OrientedBox From(const Vector3& center, const Quaternion& rotation, const Vector3& halfSize);
    Bounds bounds() const;
    // Separating-axis test over the 15 axes of two boxes; touching counts as overlap.
    bool Overlaps(const OrientedBox& o) const;
};

class Rigidbody : public Component {
public:
    ENGINE_COMPONENT(Rigidbody)
    // Physics no longer moves it; it still meets triggers and blocks dynamic bodies.
    bool isKinematic = false;
    float mass = 1;
    // Linear drag: the velocity is multiplied by 1 / (1 + drag * dt) each step.
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    Vector3 velocity;         // m/s, world space
    Vector3 angularVelocity;  // degrees/s about the world axes

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // Moves the body to the pose at the next step (kinematic or not).
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);

    // What solid contacts did to the velocity in the last step (m/s, world space).
    Vector3 contactVelocityChange() const { return contactDeltaV_; }

    Vector3 position() const { return transform().position(); }
    Quaternion rotation() const { return transform().rotation(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    Vector3 accel_;   // from Force and Acceleration, applied over the next step
    Vector3 deltaV_;  // from Impulse and VelocityChange
    Vector3 movePos_;
    Quaternion moveRot_;
    bool hasMovePos_ = false, hasMoveRot_ = false;
    float lowest_ = 0;  // lowest point of its solid boxes, this step
    bool hasSolid_ = false;
    bool grounded_ = false;  // resting on the ground: it holds the body up against gravity
    int32_t slot_ = -1;
    int32_t mover_ = -1;  // its place among the solids, while it has solid boxes and is dynamic
    Vector3 contactDeltaV_;
    bool inContact_ = false;  // another solid within reach this step: the solids move it
};

class Collider : public Component {
public:
    bool isTrigger = false;

    // The Rigidbody on this object or its nearest ancestor, if any.
    Rigidbody* attachedRigidbody() const;
    // The tag of the collider's object, as trigger hooks test it.
    const std::string& tag() const { return gameObject()->tag(); }
    bool CompareTag(std::string_view t) const { return gameObject()->CompareTag(t); }
    // The collider's box in world space, and the axis-aligned box around it. The box
    // is kept until the transform (or an ancestor's) or the shape changes.
    const OrientedBox& worldBox() const;
    Bounds bounds() const { return worldBox().bounds(); }

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider() = default;
    virtual OrientedBox ComputeWorldBox() const = 0;
    // What the world box depends on besides the transform.
    virtual std::array<Vector3, 2> ShapeKey() const = 0;

private:
    friend class PhysicsWorld;
    int32_t slot_ = -1;
    uint64_t serial_ = 0;  // order of first registration: stable pair keys and iteration order
    mutable OrientedBox box_;
    mutable std::array<Vector3, 2> boxShape_{};
    mutable uint64_t boxStamp_ = 0, boxVersion_ = 0;  // version: bumped at each new box
    mutable bool boxed_ = false;
    bool trigger_ = false;  // isTrigger as the physics world last saw it
};

// A box in the object's frame: `center` and `size` are local and scale with the object.
class BoxCollider : public Collider {
public:
    ENGINE_COMPONENT(BoxCollider)
    Vector3 center;
    Vector3 size{1, 1, 1};

protected:
    OrientedBox ComputeWorldBox() const override;
    std::array<Vector3, 2> ShapeKey() const override;
};

// What a ray met: the point, the face's outward normal, the distance along the ray.
struct RaycastHit {
    Vector3 point, normal;
    float distance = 0;
    Collider* collider = nullptr;
};

// Queries and settings of the current engine's physics world.
class Physics {
public:
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);
    // True if a solid (non-trigger) collider that is not attached to `ignore` overlaps `box`.
    // From a FixedUpdate it sees the solids where the last step left them (and any
    // enabled since); elsewhere it sees them where they are now.
    static bool CheckBox(const OrientedBox& box, const Rigidbody* ignore = nullptr);
    // The nearest solid (non-trigger) collider not attached to `ignore` that the ray from
    // `origin` along `direction` meets within `maxDistance`; a ray starting inside a box
    // hits it at distance 0. Solids are seen as CheckBox sees them.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                        const Rigidbody* ignore = nullptr);
    // Trigger pairs in contact after the last step.
    static size_t TriggerPairCount();
};

}  // namespace engine
