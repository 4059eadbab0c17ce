#pragma once
// The solid contacts of the physics world, on Bullet: only physics.cpp uses it, and
// no Bullet type shows through this header.
//
// Two kinds of solid live here. A fixed solid is one box that moves only when it is
// put somewhere (a collider with no body, or on a kinematic one). A mover is one
// dynamic body: the boxes of its solid colliders in the body's own frame, a mass, and
// the pose and velocities the physics world hands it before each step and reads back
// after it. Bullet has no gravity or damping of its own here (the physics world
// integrates forces, drag and gravity): what a step changes of a mover's velocity is
// what its contacts did. Movers stay upright: contacts may turn them about the
// vertical only, and never push them up or down.
//
// Bullet's world holds only what may touch this step: the movers handed a state and
// the fixed solids asked for near them. A fixed solid or a resting mover lingers there
// half a second after it was last needed, then leaves, so a still city and parked
// cars cost Bullet nothing per step.
//
// Ids are small integers, reused after removal. Steps are fixed and the objects are
// added in the order the physics world meets them, so runs repeat exactly.
#include <cstdint>
#include <memory>
#include <vector>

#include "math.h"

namespace engine {

struct OrientedBox;

class SolidWorld {
public:
    // A box in a mover's frame.
    struct LocalBox {
        Vector3 center, half;
        Vector3 axis[3];
    };

    SolidWorld();
    ~SolidWorld();
    SolidWorld(const SolidWorld&) = delete;
    SolidWorld& operator=(const SolidWorld&) = delete;

    int32_t AddFixed(const OrientedBox& box);
    void MoveFixed(int32_t id, const OrientedBox& box);
    void RemoveFixed(int32_t id);
    // This step a mover may meet the fixed solid: it takes part in Bullet's step.
    void WantFixed(int32_t id);

    int32_t AddMover();
    void RemoveMover(int32_t id);
    // Makes the mover's shape again only when the boxes or the mass changed.
    void SetMoverShape(int32_t id, const std::vector<LocalBox>& boxes, float mass);
    // Degrees per second in and out, as the physics world keeps them. `frozen` zeroes
    // what contacts may do along the world axes x, y, z, and `turns` whether they may yaw it.
    void SetMoverState(int32_t id, const Vector3& position, const Quaternion& rotation, const Vector3& velocity,
                       const Vector3& angularVelocity, const Vector3& linearFactor, bool turns);
    void GetMoverState(int32_t id, Vector3& position, Quaternion& rotation, Vector3& velocity,
                       Vector3& angularVelocity) const;
    // A mover with no other solid within reach sits this step out: the physics world
    // moves it and only tells the solids where it went.
    void PlaceResting(int32_t id, const Vector3& position, const Quaternion& rotation);

    void Step(float dt);

    size_t FixedCount() const { return fixedLive_; }
    size_t MoverCount() const { return moverLive_; }
    // What Bullet's world holds now.
    size_t FixedInWorld() const;
    size_t MoversInWorld() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    size_t fixedLive_ = 0, moverLive_ = 0;
};

}  // namespace engine
