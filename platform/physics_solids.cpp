#include "physics_solids.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <new>

#include "physics.h"

namespace engine {

namespace {

constexpr float kMargin = 0.04f;
// Steps an object stays in Bullet's world after it was last needed there.
constexpr uint64_t kLinger = 30;
// Walls let a glancing bus slide along them; two bodies rub a little more.
constexpr float kFixedFriction = 0.3f, kMoverFriction = 0.5f;

btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Columns are the box's axes in the frame it is placed in.
btTransform PoseOf(const Vector3 (&axis)[3], const Vector3& center) {
    const Vector3 &a = axis[0], &u = axis[1], &f = axis[2];
    const btMatrix3x3 basis(a.x, u.x, f.x, a.y, u.y, f.y, a.z, u.z, f.z);
    return btTransform(basis, Bt(center));
}
btTransform PoseOf(const OrientedBox& b) { return PoseOf(b.axis, b.center); }

std::unique_ptr<btBoxShape> BoxShape(const Vector3& half) {
    const Vector3 h{std::max(half.x, 1e-3f), std::max(half.y, 1e-3f), std::max(half.z, 1e-3f)};
    auto shape = std::make_unique<btBoxShape>(Bt(h));
    // The margin sits inside the box, so a thin post keeps its true size.
    shape->setMargin(std::min(kMargin, 0.5f * std::min({h.x, h.y, h.z})));
    return shape;
}

// Bullet's memory, kept for reuse: bodies and boxes come in and out of Bullet's world
// as they near each other, and each time Bullet makes and frees its broad-phase
// records. Freed blocks wait on a list per size (16-byte steps up to 1 KB), so a
// steady game makes them once; fresh ones come from operator new. Never handed back.
class BlockPool {
public:
    static void* Alloc(size_t n) { return Get().Take(n); }
    static void Free(void* p) { Get().Give(p); }

private:
    static constexpr size_t kHeader = 16, kStep = 16, kClasses = 64;
    struct Link {
        Link* next;
    };
    static BlockPool& Get() {
        static BlockPool* pool = new BlockPool;  // outlives every world, reachable to the end
        return *pool;
    }
    void* Take(size_t n) {
        const size_t k = n == 0 ? 0 : (n - 1) / kStep;
        char* block = nullptr;
        if (k < kClasses) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (Link* l = free_[k]) {
                free_[k] = l->next;
                block = reinterpret_cast<char*>(l) - kHeader;
            }
        }
        if (!block) block = static_cast<char*>(::operator new(kHeader + (k < kClasses ? (k + 1) * kStep : n)));
        *reinterpret_cast<size_t*>(block) = k;
        return block + kHeader;
    }
    void Give(void* p) {
        if (!p) return;
        char* block = static_cast<char*>(p) - kHeader;
        const size_t k = *reinterpret_cast<size_t*>(block);
        if (k >= kClasses) {
            ::operator delete(block);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        auto* l = static_cast<Link*>(p);
        l->next = free_[k];
        free_[k] = l;
    }
    std::mutex mutex_;
    Link* free_[kClasses] = {};
};

// Before any of Bullet's memory is made: every block it frees must be one of ours.
void UseBlockPool() {
    static std::once_flag once;
    std::call_once(once, [] { btAlignedAllocSetCustom(BlockPool::Alloc, BlockPool::Free); });
}

bool Near(const Vector3& a, const Vector3& b) { return Vector3::Distance(a, b) < 1e-4f; }
bool Near(const SolidWorld::LocalBox& a, const SolidWorld::LocalBox& b) {
    return Near(a.center, b.center) && Near(a.half, b.half) && Near(a.axis[0], b.axis[0]) &&
           Near(a.axis[1], b.axis[1]) && Near(a.axis[2], b.axis[2]);
}

}  // namespace

struct SolidWorld::Impl {
    // Pools sized for a bus among a few hundred cars; past them Bullet allocates.
    static btDefaultCollisionConstructionInfo Pools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 512;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
        return info;
    }
    btDefaultCollisionConfiguration config{Pools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    struct Fixed {
        std::unique_ptr<btBoxShape> shape;
        std::unique_ptr<btCollisionObject> object;
        Vector3 half;
        uint64_t wantedAt = 0;
        bool live = false, inWorld = false;
        bool listed = false;  // in fixedIn
    };
    struct Mover {
        btCompoundShape compound{false};
        std::vector<std::unique_ptr<btBoxShape>> boxes;
        std::vector<LocalBox> shapeOf;
        float mass = 0;
        // A single box is the body's shape itself, the body placed at the box's
        // centre: a compound would allocate for every new contact pair.
        btTransform offset = btTransform::getIdentity();
        // The pose handed in, and where Bullet put it: a body that did not move keeps its pose to the bit.
        Vector3 givenPosition;
        Quaternion givenRotation;
        btTransform placed;
        std::unique_ptr<btRigidBody> body;
        uint64_t wantedAt = 0;
        bool shaped = false;  // the body holds the boxes of shapeOf
        bool inWorld = false, live = false;
    };
    std::vector<Fixed> fixed;
    std::vector<int32_t> freeFixed;
    std::vector<std::unique_ptr<Mover>> movers;
    std::vector<int32_t> freeMovers;
    std::vector<int32_t> fixedIn;  // fixed solids in Bullet's world, in the order they came in
    uint64_t steps = 0;

    void AddToWorld(Fixed& f, int32_t id) {
        world.addCollisionObject(f.object.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        f.inWorld = true;
        if (!f.listed) fixedIn.push_back(id);
        f.listed = true;
    }
    // Out of the world; the list of those in it is pruned at the end of the step.
    void TakeOut(Fixed& f) {
        if (!f.inWorld) return;
        world.removeCollisionObject(f.object.get());
        f.inWorld = false;
    }
    void AddToWorld(Mover& m) {
        if (m.inWorld || !m.shaped) return;
        world.addRigidBody(m.body.get());
        m.body->setGravity({0, 0, 0});
        m.inWorld = true;
    }
    void TakeOut(Mover& m) {
        if (!m.inWorld) return;
        world.removeRigidBody(m.body.get());
        m.inWorld = false;
    }

    Impl() {
        world.setGravity({0, 0, 0});
        // Still boxes keep their bounds until they are moved (MoveFixed updates them).
        world.setForceUpdateAllAabbs(false);
        // A moving box's bounds are stretched ahead of it in the broad phase, so it is
        // not met again with every box nearby at each step it moves.
        broadphase.m_prediction = 1;
        btContactSolverInfo& info = world.getSolverInfo();
        // Every overlap is undone by moving the bodies apart, never by speed that
        // would bounce them: a bus pressed to a wall keeps no speed into it.
        info.m_splitImpulse = 1;
        info.m_splitImpulsePenetrationThreshold = 0;
        info.m_numIterations = 10;
    }
    ~Impl() {
        for (auto& m : movers)
            if (m && m->inWorld) world.removeRigidBody(m->body.get());
        for (Fixed& f : fixed)
            if (f.inWorld) world.removeCollisionObject(f.object.get());
    }

    // Makes the body's shape again; it stays in the world if it was there.
    void Rebuild(Mover& m) {
        const bool wasIn = m.inWorld;
        TakeOut(m);
        m.shaped = false;
        while (m.compound.getNumChildShapes() > 0) m.compound.removeChildShapeByIndex(m.compound.getNumChildShapes() - 1);
        m.boxes.clear();
        if (m.shapeOf.empty()) return;
        btCollisionShape* shape = &m.compound;
        m.offset = btTransform::getIdentity();
        if (m.shapeOf.size() == 1) {
            m.boxes.push_back(BoxShape(m.shapeOf[0].half));
            shape = m.boxes.back().get();
            m.offset = PoseOf(m.shapeOf[0].axis, m.shapeOf[0].center);
        } else {
            for (const LocalBox& b : m.shapeOf) {
                m.boxes.push_back(BoxShape(b.half));
                m.compound.addChildShape(PoseOf(b.axis, b.center), m.boxes.back().get());
            }
        }
        const float mass = m.mass > 1e-6f ? m.mass : 1.0f;
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        if (!m.body) {
            btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
            ci.m_friction = kMoverFriction;
            ci.m_restitution = 0;
            ci.m_linearDamping = ci.m_angularDamping = 0;
            m.body = std::make_unique<btRigidBody>(ci);
            m.body->setActivationState(DISABLE_DEACTIVATION);
        } else {
            m.body->setCollisionShape(shape);
            m.body->setMassProps(mass, inertia);
        }
        m.shaped = true;
        if (wasIn) AddToWorld(m);
    }
};

SolidWorld::SolidWorld() : impl_((UseBlockPool(), std::make_unique<Impl>())) {}
SolidWorld::~SolidWorld() = default;

int32_t SolidWorld::AddFixed(const OrientedBox& box) {
    int32_t id;
    if (!impl_->freeFixed.empty()) {
        id = impl_->freeFixed.back();
        impl_->freeFixed.pop_back();
    } else {
        id = static_cast<int32_t>(impl_->fixed.size());
        impl_->fixed.emplace_back();
    }
    Impl::Fixed& f = impl_->fixed[static_cast<size_t>(id)];
    f.shape = BoxShape(box.half);
    f.half = box.half;
    if (!f.object) f.object = std::make_unique<btCollisionObject>();
    f.object->setCollisionShape(f.shape.get());
    f.object->setWorldTransform(PoseOf(box));
    f.object->setFriction(kFixedFriction);
    f.object->setRestitution(0);
    f.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    f.object->setActivationState(ISLAND_SLEEPING);
    f.inWorld = false;
    f.live = true;
    ++fixedLive_;
    return id;
}

void SolidWorld::MoveFixed(int32_t id, const OrientedBox& box) {
    Impl::Fixed& f = impl_->fixed[static_cast<size_t>(id)];
    if (!Near(f.half, box.half)) {
        // A new size: the broad phase must see the new shape's bounds.
        const bool wasIn = f.inWorld;
        if (wasIn) impl_->world.removeCollisionObject(f.object.get());
        f.shape = BoxShape(box.half);
        f.half = box.half;
        f.object->setCollisionShape(f.shape.get());
        f.object->setWorldTransform(PoseOf(box));
        if (wasIn)
            impl_->world.addCollisionObject(f.object.get(), btBroadphaseProxy::StaticFilter,
                                            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        return;
    }
    f.object->setWorldTransform(PoseOf(box));
    if (f.inWorld) impl_->world.updateSingleAabb(f.object.get());
}

void SolidWorld::WantFixed(int32_t id) {
    Impl::Fixed& f = impl_->fixed[static_cast<size_t>(id)];
    if (!f.live) return;
    f.wantedAt = impl_->steps;
    if (!f.inWorld) impl_->AddToWorld(f, id);
}

void SolidWorld::RemoveFixed(int32_t id) {
    Impl::Fixed& f = impl_->fixed[static_cast<size_t>(id)];
    if (!f.live) return;
    impl_->TakeOut(f);
    f.live = false;
    f.shape.reset();
    impl_->freeFixed.push_back(id);
    --fixedLive_;
}

int32_t SolidWorld::AddMover() {
    int32_t id;
    if (!impl_->freeMovers.empty()) {
        id = impl_->freeMovers.back();
        impl_->freeMovers.pop_back();
    } else {
        id = static_cast<int32_t>(impl_->movers.size());
        impl_->movers.push_back(std::make_unique<Impl::Mover>());
    }
    impl_->movers[static_cast<size_t>(id)]->live = true;
    ++moverLive_;
    return id;
}

void SolidWorld::RemoveMover(int32_t id) {
    Impl::Mover& m = *impl_->movers[static_cast<size_t>(id)];
    if (!m.live) return;
    impl_->TakeOut(m);
    m.live = false;
    m.shapeOf.clear();
    m.mass = 0;
    impl_->freeMovers.push_back(id);
    --moverLive_;
}

void SolidWorld::SetMoverShape(int32_t id, const std::vector<LocalBox>& boxes, float mass) {
    Impl::Mover& m = *impl_->movers[static_cast<size_t>(id)];
    bool same = m.mass == mass && m.shapeOf.size() == boxes.size() && m.shaped;
    for (size_t i = 0; same && i < boxes.size(); ++i) same = Near(boxes[i], m.shapeOf[i]);
    if (same) return;
    m.shapeOf = boxes;
    m.mass = mass;
    impl_->Rebuild(m);
}

void SolidWorld::SetMoverState(int32_t id, const Vector3& position, const Quaternion& rotation, const Vector3& velocity,
                               const Vector3& angularVelocity, const Vector3& linearFactor, bool turns) {
    Impl::Mover& m = *impl_->movers[static_cast<size_t>(id)];
    if (!m.shaped) return;
    m.wantedAt = impl_->steps;
    impl_->AddToWorld(m);
    btRigidBody& b = *m.body;
    const btTransform pose(Bt(rotation), Bt(position));
    const btVector3 spin = Bt(angularVelocity * kDegToRad);
    m.givenPosition = position;
    m.givenRotation = rotation;
    m.placed = pose * m.offset;
    b.setWorldTransform(m.placed);
    // The body's velocity where Bullet holds it, at the box's centre.
    b.setLinearVelocity(Bt(velocity) + spin.cross(pose.getBasis() * m.offset.getOrigin()));
    b.setAngularVelocity(spin);
    if (b.getActivationState() != DISABLE_DEACTIVATION) b.forceActivationState(DISABLE_DEACTIVATION);
    b.setLinearFactor(Bt(linearFactor));
    b.setAngularFactor(btVector3(0, turns ? 1.0f : 0.0f, 0));
    b.clearForces();
}

void SolidWorld::PlaceResting(int32_t id, const Vector3& position, const Quaternion& rotation) {
    Impl::Mover& m = *impl_->movers[static_cast<size_t>(id)];
    if (!m.inWorld) return;
    if (impl_->steps - m.wantedAt > kLinger) {
        impl_->TakeOut(m);
        return;
    }
    btRigidBody& b = *m.body;
    if (b.getActivationState() != ISLAND_SLEEPING) {
        b.forceActivationState(ISLAND_SLEEPING);
        b.setLinearVelocity({0, 0, 0});
        b.setAngularVelocity({0, 0, 0});
    }
    m.placed = btTransform(Bt(rotation), Bt(position)) * m.offset;
    b.setWorldTransform(m.placed);
    impl_->world.updateSingleAabb(&b);
}

void SolidWorld::GetMoverState(int32_t id, Vector3& position, Quaternion& rotation, Vector3& velocity,
                               Vector3& angularVelocity) const {
    const Impl::Mover& m = *impl_->movers[static_cast<size_t>(id)];
    if (!m.inWorld) return;
    const btRigidBody& b = *m.body;
    const btTransform pose = b.getWorldTransform() * m.offset.inverse();
    if (b.getWorldTransform() == m.placed) {
        position = m.givenPosition;
        rotation = m.givenRotation;
    } else {
        position = FromBt(pose.getOrigin());
        rotation = FromBt(pose.getRotation());
    }
    velocity = FromBt(b.getLinearVelocity() - b.getAngularVelocity().cross(pose.getBasis() * m.offset.getOrigin()));
    angularVelocity = FromBt(b.getAngularVelocity()) * kRadToDeg;
}

void SolidWorld::Step(float dt) {
    if (!(dt > 0)) return;
    // One step of exactly dt: the physics world already counts whole fixed steps.
    impl_->world.stepSimulation(dt, 0, dt);
    // Fixed solids no mover came near for a while leave the world.
    Impl& im = *impl_;
    size_t w = 0;
    for (int32_t id : im.fixedIn) {
        Impl::Fixed& f = im.fixed[static_cast<size_t>(id)];
        if (f.inWorld && im.steps - f.wantedAt > kLinger) im.TakeOut(f);
        if (!f.inWorld) {
            f.listed = false;
            continue;
        }
        im.fixedIn[w++] = id;
    }
    im.fixedIn.resize(w);
    ++im.steps;
}

size_t SolidWorld::FixedInWorld() const {
    size_t n = 0;
    for (const Impl::Fixed& f : impl_->fixed) n += f.inWorld;
    return n;
}
size_t SolidWorld::MoversInWorld() const {
    size_t n = 0;
    for (const auto& m : impl_->movers) n += m && m->inWorld;
    return n;
}

}  // namespace engine
