#include "physics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "engine.h"
#include "physics_solids.h"

namespace engine {

// ---- boxes -----------------------------------------------------------------

bool Bounds::Contains(const Vector3& p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const {
    return std::fabs(center.x - o.center.x) <= extents.x + o.extents.x &&
           std::fabs(center.y - o.center.y) <= extents.y + o.extents.y &&
           std::fabs(center.z - o.center.z) <= extents.z + o.extents.z;
}

OrientedBox OrientedBox::From(const Vector3& center, const Quaternion& rotation, const Vector3& halfSize) {
    OrientedBox b;
    b.center = center;
    b.axis[0] = rotation * Vector3::Right();
    b.axis[1] = rotation * Vector3::Up();
    b.axis[2] = rotation * Vector3::Forward();
    b.half = {std::fabs(halfSize.x), std::fabs(halfSize.y), std::fabs(halfSize.z)};
    return b;
}

Bounds OrientedBox::bounds() const {
    const float h[3] = {half.x, half.y, half.z};
    Vector3 e;
    for (int i = 0; i < 3; ++i) {
        e.x += std::fabs(axis[i].x) * h[i];
        e.y += std::fabs(axis[i].y) * h[i];
        e.z += std::fabs(axis[i].z) * h[i];
    }
    return {center, e};
}

bool OrientedBox::Overlaps(const OrientedBox& o) const {
    // Separating axes: the three face normals of each box and the nine edge crosses.
    // The small epsilon keeps near-parallel edge crosses from reporting false gaps.
    constexpr float kEps = 1e-6f;
    const float ha[3] = {half.x, half.y, half.z};
    const float hb[3] = {o.half.x, o.half.y, o.half.z};
    float r[3][3], ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = Vector3::Dot(axis[i], o.axis[j]);
            ar[i][j] = std::fabs(r[i][j]) + kEps;
        }
    const Vector3 d = o.center - center;
    const float t[3] = {Vector3::Dot(d, axis[0]), Vector3::Dot(d, axis[1]), Vector3::Dot(d, axis[2])};
    for (int i = 0; i < 3; ++i) {
        float rb = hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2];
        if (std::fabs(t[i]) > ha[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j];
        float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(dist) > ra + hb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
            float rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
            float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(dist) > ra + rb) return false;
        }
    }
    return true;
}

namespace {

float LowestPoint(const OrientedBox& b) {
    return b.center.y - (std::fabs(b.axis[0].y) * b.half.x + std::fabs(b.axis[1].y) * b.half.y +
                         std::fabs(b.axis[2].y) * b.half.z);
}

// Slab test of a ray against an oriented box: the entry distance within [0, maxT] and
// the face normal there. A ray that starts inside reports distance 0, facing back along it.
bool RayHitsBox(const OrientedBox& b, const Vector3& origin, const Vector3& dir, float maxT, float& t,
                Vector3& normal) {
    const Vector3 rel = origin - b.center;
    float enter = 0, leave = maxT;
    Vector3 n = dir * -1.0f;
    for (int i = 0; i < 3; ++i) {
        const float o = Vector3::Dot(rel, b.axis[i]), d = Vector3::Dot(dir, b.axis[i]);
        const float h = i == 0 ? b.half.x : (i == 1 ? b.half.y : b.half.z);
        if (std::fabs(d) < 1e-9f) {
            if (o < -h || o > h) return false;
            continue;
        }
        float t0 = (-h - o) / d, t1 = (h - o) / d;
        float side = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            side = 1;
        }
        if (t0 > enter) {
            enter = t0;
            n = b.axis[i] * side;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    t = enter;
    normal = n;
    return true;
}

Vector3 LossyScale(const Transform& t) {
    Vector3 s = t.localScale();
    for (const Transform* p = t.parent(); p; p = p->parent()) {
        Vector3 ps = p->localScale();
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

bool Frozen(RigidbodyConstraints c, RigidbodyConstraints flag) { return HasConstraint(c, flag); }

Vector3 MaskPosition(Vector3 v, RigidbodyConstraints c) {
    if (Frozen(c, RigidbodyConstraints::FreezePositionX)) v.x = 0;
    if (Frozen(c, RigidbodyConstraints::FreezePositionY)) v.y = 0;
    if (Frozen(c, RigidbodyConstraints::FreezePositionZ)) v.z = 0;
    return v;
}

Vector3 MaskRotation(Vector3 w, RigidbodyConstraints c) {
    if (Frozen(c, RigidbodyConstraints::FreezeRotationX)) w.x = 0;
    if (Frozen(c, RigidbodyConstraints::FreezeRotationY)) w.y = 0;
    if (Frozen(c, RigidbodyConstraints::FreezeRotationZ)) w.z = 0;
    return w;
}

bool Live(const Component* c) { return c && c->isActiveAndEnabled(); }

}  // namespace

// ---- the broad phase -------------------------------------------------------

namespace {

// Cells of a uniform grid on the ground plane, by integer coordinates.
struct CellRange {
    int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    bool operator==(const CellRange&) const = default;
    int64_t Count() const { return int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1); }
};

// A city is flat and wide, so a grid over x and z finds what a box may touch from
// the few cells under it, however the boxes line up (a sweep along one axis
// degenerates when a grid of streets puts dozens of boxes on the same x). Cells live
// in an open-addressed table keyed by their coordinates; a cell that empties goes
// back to a pool with its storage, so a steady scene, even a bus driving off into
// new streets, adds and removes entries without allocating.
class CellGrid {
public:
    static constexpr float kCellSize = 16;    // a power of two: a bus and a stop zone touch one to four cells
    static constexpr int64_t kMaxCells = 64;  // boxes wider than this go on the wide list
    static constexpr int32_t kLimit = 1 << 24;

    // The cells under a box; false if it is too wide for them or not a number at all.
    static bool CellsOf(const Bounds& b, CellRange& r) {
        const Vector3 lo = b.min(), hi = b.max();
        if (!(std::isfinite(lo.x) && std::isfinite(lo.z) && std::isfinite(hi.x) && std::isfinite(hi.z))) return false;
        auto cell = [](float v) {
            const float c = std::clamp(v * (1 / kCellSize), -float(kLimit), float(kLimit));
            const auto i = static_cast<int32_t>(c);
            return i - (c < static_cast<float>(i));  // rounded down
        };
        r = {cell(lo.x), cell(lo.z), cell(hi.x), cell(hi.z)};
        return r.Count() <= kMaxCells;
    }

    void Insert(uint32_t item, const CellRange& r) {
        for (int32_t x = r.x0; x <= r.x1; ++x)
            for (int32_t z = r.z0; z <= r.z1; ++z) cells_[FindOrAdd(x, z)].push_back(item);
    }
    void Remove(uint32_t item, const CellRange& r) {
        for (int32_t x = r.x0; x <= r.x1; ++x)
            for (int32_t z = r.z0; z <= r.z1; ++z) {
                const size_t slot = SlotOf(Key(x, z));
                if (slot == kNone) continue;
                std::vector<uint32_t>& c = cells_[index_[slot]];
                auto it = std::find(c.begin(), c.end(), item);
                if (it != c.end()) c.erase(it);
                if (c.empty()) Release(slot);
            }
    }
    // Empties every cell into the pool.
    void Clear() {
        for (size_t i = 0; i < index_.size(); ++i)
            if (index_[i] != kEmpty) {
                cells_[index_[i]].clear();
                free_.push_back(index_[i]);
                index_[i] = kEmpty;
            }
        live_ = 0;
    }
    const std::vector<uint32_t>* Items(int32_t x, int32_t z) const {
        const size_t slot = SlotOf(Key(x, z));
        return slot == kNone ? nullptr : &cells_[index_[slot]];
    }

private:
    static constexpr uint32_t kEmpty = ~0u;
    static constexpr size_t kNone = ~size_t{0};

    static uint64_t Key(int32_t x, int32_t z) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(z); }
    size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }

    size_t SlotOf(uint64_t key) const {
        if (keys_.empty()) return kNone;
        const size_t mask = keys_.size() - 1;
        for (size_t i = Home(key);; i = (i + 1) & mask) {
            if (index_[i] == kEmpty) return kNone;
            if (keys_[i] == key) return i;
        }
    }
    uint32_t FindOrAdd(int32_t x, int32_t z) {
        if ((live_ + 1) * 2 > keys_.size()) Grow();
        const uint64_t key = Key(x, z);
        const size_t mask = keys_.size() - 1;
        for (size_t i = Home(key);; i = (i + 1) & mask) {
            if (index_[i] == kEmpty) {
                keys_[i] = key;
                if (free_.empty()) {
                    index_[i] = static_cast<uint32_t>(cells_.size());
                    cells_.emplace_back().reserve(8);  // room for a crossing's worth before it grows
                } else {
                    index_[i] = free_.back();
                    free_.pop_back();
                }
                ++live_;
                return index_[i];
            }
            if (keys_[i] == key) return index_[i];
        }
    }
    // Takes an empty cell out of the table, shifting back the entries probed past it.
    void Release(size_t hole) {
        free_.push_back(index_[hole]);
        index_[hole] = kEmpty;
        --live_;
        const size_t mask = keys_.size() - 1;
        for (size_t i = (hole + 1) & mask; index_[i] != kEmpty; i = (i + 1) & mask) {
            const size_t home = Home(keys_[i]);
            // Moves back unless its home lies after the hole, up to i (cyclically).
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                keys_[hole] = keys_[i];
                index_[hole] = index_[i];
                index_[i] = kEmpty;
                hole = i;
            }
        }
    }
    void Grow() {
        const size_t size = keys_.empty() ? 256 : keys_.size() * 2;
        std::vector<uint64_t> keys(size);
        std::vector<uint32_t> index(size, kEmpty);
        shift_ = 64 - static_cast<int>(std::countr_zero(size));
        for (size_t j = 0; j < keys_.size(); ++j) {
            if (index_[j] == kEmpty) continue;
            for (size_t i = Home(keys_[j]);; i = (i + 1) & (size - 1))
                if (index[i] == kEmpty) {
                    keys[i] = keys_[j];
                    index[i] = index_[j];
                    break;
                }
        }
        keys_.swap(keys);
        index_.swap(index);
    }

    std::vector<uint64_t> keys_;
    std::vector<uint32_t> index_;  // cell per table slot, or kEmpty
    std::vector<std::vector<uint32_t>> cells_;
    std::vector<uint32_t> free_;  // empty cells, storage kept
    size_t live_ = 0;
    int shift_ = 56;
};

}  // namespace

// ---- the world -------------------------------------------------------------

class PhysicsWorld {
public:
    PhysicsWorld() : engine_(Engine::Current()) {
        hook_ = engine_->AddFixedStepHook([this](double dt) { Step(static_cast<float>(dt)); });
        // Moves of still colliders are taken in each frame, so the list stays short while time stands.
        endHook_ = engine_->AddEndOfFrameHook([this] { TakeMoved(); });
    }
    ~PhysicsWorld() {
        engine_->RemoveHook(hook_);
        engine_->RemoveHook(endHook_);
    }
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld* Find() {
        Engine* e = Engine::Current();
        return e ? e->Service<PhysicsWorld>() : nullptr;
    }
    static PhysicsWorld* Get() {
        Engine* e = Engine::Current();
        return e ? &e->GetOrAddService<PhysicsWorld>() : nullptr;
    }

    void AddBody(Rigidbody* rb) {
        if (rb->slot_ >= 0) return;
        rb->slot_ = static_cast<int32_t>(bodies_.size());
        bodies_.push_back(rb);
        ++bodiesVersion_;
    }
    void RemoveBody(Rigidbody* rb) {
        ReleaseMover(rb);
        if (rb->slot_ < 0) return;
        bodies_[static_cast<size_t>(rb->slot_)] = nullptr;
        rb->slot_ = -1;
        bodiesDirty_ = true;
        ++bodiesVersion_;
    }
    void AddCollider(Collider* c) {
        if (c->serial_ == 0) c->serial_ = nextSerial_++;
        if (c->slot_ >= 0) return;
        c->slot_ = static_cast<int32_t>(colliders_.size());
        colliders_.push_back(c);
    }
    // Out of the grid at once: the collider may be freed before the next step.
    void RemoveCollider(Collider* c) {
        if (c->slot_ < 0) return;
        const auto slot = static_cast<size_t>(c->slot_);
        colliders_[slot] = nullptr;
        c->slot_ = -1;
        if (slot < proxies_.size()) {
            Ungrid(static_cast<uint32_t>(slot));
            ReleaseFixed(proxies_[slot]);
            SetWatch(proxies_[slot], false);
            proxies_[slot].collider = nullptr;
        }
        collidersDirty_ = true;
    }

    // During the fixed updates of a step, queries see the solids where the last step
    // left them (fixed updates steer bodies, the step moves them), and any collider
    // enabled since; the cars that look ahead share those boxes. Elsewhere the boxes
    // are brought up to date for each query.
    bool CheckBox(const OrientedBox& box, const Rigidbody* ignore) {
        const Bounds bb = box.bounds();
        return ForEachSolidNear(bb, ignore, [&](const Proxy& p) { return p.box.Overlaps(box); });
    }

    // The nearest solid the segment from `origin` along `dir` (unit) for `length` metres meets.
    bool Raycast(const Vector3& origin, const Vector3& dir, float length, const Rigidbody* ignore, RaycastHit& out) {
        const Vector3 end = origin + dir * length;
        const Vector3 lo{std::min(origin.x, end.x), std::min(origin.y, end.y), std::min(origin.z, end.z)};
        const Vector3 hi{std::max(origin.x, end.x), std::max(origin.y, end.y), std::max(origin.z, end.z)};
        const Bounds bb{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
        bool found = false;
        ForEachSolidNear(bb, ignore, [&](const Proxy& p) {
            float t = 0;
            Vector3 n;
            if (RayHitsBox(p.box, origin, dir, found ? out.distance : length, t, n)) {
                out = {origin + dir * t, n, t, p.collider};
                found = true;
            }
            return false;  // look on: a nearer one may follow
        });
        return found;
    }

    size_t PairCount() const { return pairs_.size(); }
    Vector3 gravity{0, -9.81f, 0};

private:
    // Calls `test` on each live solid (not a trigger, not on `ignore`) whose box may touch
    // `bb`, once each, until it answers true. During the fixed updates of a step, queries
    // see the solids where the last step left them (fixed updates steer bodies, the step
    // moves them), and any collider enabled since; the cars that look ahead share those
    // boxes. Elsewhere the boxes are brought up to date for each query.
    template <class Test>
    bool ForEachSolidNear(const Bounds& bb, const Rigidbody* ignore, Test&& test) {
        if (Time::FixedStepCount() == steppedAt_)
            Refresh();
        else
            RefreshNew();
        return ForEachGriddedSolid(bb, ignore, test);
    }
    // The same over the proxies as they stand.
    template <class Test>
    bool ForEachGriddedSolid(const Bounds& bb, const Rigidbody* ignore, Test&& test) {
        auto hit = [&](const Proxy& p) {
            Collider* c = p.collider;
            // The proxy's own fields first: most boxes near are not near enough.
            if (!c || !p.aabb.Intersects(bb) || (ignore && p.attached == ignore)) return false;
            if (c->isTrigger || !Live(c)) return false;
            return test(p);
        };
        CellRange r;
        if (!CellGrid::CellsOf(bb, r)) {
            for (const Proxy& p : proxies_)
                if (p.gridded && hit(p)) return true;
            return false;
        }
        for (int32_t x = r.x0; x <= r.x1; ++x)
            for (int32_t z = r.z0; z <= r.z1; ++z)
                if (const std::vector<uint32_t>* items = grid_.Items(x, z))
                    for (uint32_t item : *items) {
                        if (item & kTriggerItem) continue;
                        const Proxy& p = proxies_[item];
                        // Once per box: in the first cell the two ranges share.
                        if (std::max(r.x0, p.cells.x0) != x || std::max(r.z0, p.cells.z0) != z) continue;
                        if (hit(p)) return true;
                    }
        for (uint32_t i : wide_)
            if (hit(proxies_[i])) return true;
        return false;
    }

    // What the world knows of one registered collider, kept across steps: a copy of
    // its world box (moved along when the body is pushed), its body and its cells.
    // What a look into a cell reads of each box there comes first, in one cache line.
    struct alignas(64) Proxy {
        Collider* collider = nullptr;
        Rigidbody* body = nullptr;  // live attached body, or null
        Bounds aabb;
        CellRange cells;
        uint64_t serial = 0;
        Rigidbody* attached = nullptr;  // the collider's attachedRigidbody(), live or not
        OrientedBox box;
        uint64_t boxVersion = 0, bodiesVersion = 0;
        bool boxed = false;    // box made at least once
        bool gridded = false;  // in the grid (in its cells or on the wide list)
        bool wide = false;
        bool dynamic = false, trigger = false;
        bool watching = false;  // its collider's transform is watched (a still collider)
        int32_t fixed = -1;     // its fixed solid, if it is one
        uint64_t fixedVersion = 0;
    };
    struct Pair {
        uint64_t ka, kb;  // serials, ka < kb
        Ref<Collider> a, b;
        // Which sides heard the enter: only they hear the exit.
        bool enteredA = false, enteredB = false;
        bool operator<(const Pair& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
    };
    struct Candidate {
        uint64_t ka, kb;
        uint32_t a, b;
        bool operator<(const Candidate& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
    };
    struct TriggerEvent {
        Pair pair;
        bool enter;
    };

    // Moves first, then forces, gravity and drag on the velocities; the solids then
    // move the bodies that have solid boxes, meeting each other and the still ones,
    // and the physics world moves the rest itself.
    void Step(float dt) {
        steppedAt_ = Time::FixedStepCount();
        ApplyMoves();
        Refresh();
        SyncMovers();
        Integrate(dt);
        StepSolids(dt);
        RefreshBodied();  // only bodies moved since the refresh above
        RestOnGround();
        FindCandidates();
        FindTriggerPairs();
        DispatchTriggers();
    }

    void ApplyMoves() {
        for (Rigidbody* rb : bodies_) {
            if (!Live(rb)) continue;
            Transform& t = rb->transform();
            if (rb->hasMovePos_) t.SetPosition(rb->movePos_);
            if (rb->hasMoveRot_) t.SetRotation(rb->moveRot_);
            rb->hasMovePos_ = rb->hasMoveRot_ = false;
        }
    }

    void Integrate(float dt) {
        for (Rigidbody* rb : bodies_) {
            if (!Live(rb)) continue;
            Transform& t = rb->transform();
            const Vector3 accel = std::exchange(rb->accel_, {});
            const Vector3 deltaV = std::exchange(rb->deltaV_, {});
            rb->contactDeltaV_ = {};
            if (rb->isKinematic) continue;

            Vector3 v = rb->velocity + deltaV + accel * dt;
            if (rb->useGravity) v += gravity * dt;
            if (rb->grounded_ && v.y < 0) v.y = 0;
            v *= 1.0f / (1.0f + std::max(0.0f, rb->drag) * dt);
            Vector3 w = rb->angularVelocity * (1.0f / (1.0f + std::max(0.0f, rb->angularDrag) * dt));
            v = MaskPosition(v, rb->constraints);
            w = MaskRotation(w, rb->constraints);
            rb->velocity = v;
            rb->angularVelocity = w;
            if (rb->mover_ >= 0) continue;  // the solids move it
            if (v.SqrMagnitude() > 0) t.SetPosition(t.position() + v * dt);
            const float rate = w.Magnitude();
            if (rate > 1e-6f) t.SetRotation(Quaternion::AngleAxis(rate * dt, w / rate) * t.rotation());
        }
    }

    // ---- the solids

    void ReleaseFixed(Proxy& p) {
        if (p.fixed < 0) return;
        solids_.RemoveFixed(p.fixed);
        p.fixed = -1;
    }
    void ReleaseMover(Rigidbody* rb) {
        if (rb->mover_ < 0) return;
        solids_.RemoveMover(rb->mover_);
        rb->mover_ = -1;
    }

    // A still box where its collider is: a collider with no body or on a kinematic one.
    void SyncFixed(Proxy& p) {
        const bool fixed = p.collider && p.gridded && !p.trigger && !p.dynamic;
        if (!fixed) {
            ReleaseFixed(p);
        } else if (p.fixed < 0) {
            p.fixed = solids_.AddFixed(p.box);
            p.fixedVersion = p.boxVersion;
        } else if (p.fixedVersion != p.boxVersion) {
            solids_.MoveFixed(p.fixed, p.box);
            p.fixedVersion = p.boxVersion;
        }
    }

    // Each dynamic body with solid boxes is one mover of the solids; its shape is handed
    // over when it comes near something.
    void SyncMovers() {
        for (Rigidbody* rb : bodies_) {
            if (!rb) continue;
            bool solid = false;
            if (Live(rb) && !rb->isKinematic) {
                const auto s = static_cast<size_t>(rb->slot_);
                for (uint32_t k = bodyStart_[s]; k < bodyStart_[s + 1] && !solid; ++k) {
                    const Proxy& p = proxies_[bodyProxies_[k]];
                    solid = !p.trigger && p.gridded;
                }
            }
            if (!solid)
                ReleaseMover(rb);
            else if (rb->mover_ < 0)
                rb->mover_ = solids_.AddMover();
        }
    }
    // The body's solid boxes in its own frame, as the mover's shape.
    void SyncMoverShape(Rigidbody* rb) {
        local_.clear();
        const Transform& t = rb->transform();
        const Quaternion back = t.rotation().Inverse();
        const Vector3 origin = t.position();
        const auto s = static_cast<size_t>(rb->slot_);
        for (uint32_t k = bodyStart_[s]; k < bodyStart_[s + 1]; ++k) {
            const Proxy& p = proxies_[bodyProxies_[k]];
            if (p.trigger || !p.gridded) continue;
            SolidWorld::LocalBox b;
            b.center = back * (p.box.center - origin);
            b.half = p.box.half;
            for (int i = 0; i < 3; ++i) b.axis[i] = back * p.box.axis[i];
            local_.push_back(b);
        }
        solids_.SetMoverShape(rb->mover_, local_, rb->mass);
    }

    // Whether another solid's box comes within what the body's boxes may sweep this
    // step. Every still box found takes part in the solids' step, and every other body
    // found is in contact too (its own reach may be shorter).
    bool WithinReach(const Rigidbody* rb, float dt) {
        const auto s = static_cast<size_t>(rb->slot_);
        const float reach = 0.5f + 2 * dt * (rb->velocity.Magnitude() + 0.1f * rb->angularVelocity.Magnitude());
        bool found = false;
        for (uint32_t k = bodyStart_[s]; k < bodyStart_[s + 1]; ++k) {
            const Proxy& p = proxies_[bodyProxies_[k]];
            if (p.trigger || !p.gridded) continue;
            Bounds bb = p.aabb;
            bb.extents = bb.extents + Vector3{reach, reach, reach};
            ForEachGriddedSolid(bb, rb, [&](const Proxy& q) {
                found = true;
                if (q.fixed >= 0)
                    solids_.WantFixed(q.fixed);
                else if (q.body && q.body->mover_ >= 0)
                    q.body->inContact_ = true;
                return false;
            });
        }
        return found;
    }

    // The movers' step: their velocities in, their poses and what their contacts did out.
    void StepSolids(float dt) {
        if (solids_.MoverCount() == 0) return;
        for (Rigidbody* rb : bodies_)
            if (rb) rb->inContact_ = false;
        for (Rigidbody* rb : bodies_)
            if (rb && rb->mover_ >= 0 && WithinReach(rb, dt)) rb->inContact_ = true;
        for (Rigidbody* rb : bodies_) {
            if (!rb || rb->mover_ < 0) continue;
            Transform& t = rb->transform();
            if (!rb->inContact_) {
                // Nothing solid within this step's reach: it moves as a body without solids does.
                const Vector3 v = rb->velocity, w = rb->angularVelocity;
                if (v.SqrMagnitude() > 0) t.SetPosition(t.position() + v * dt);
                const float rate = w.Magnitude();
                if (rate > 1e-6f) t.SetRotation(Quaternion::AngleAxis(rate * dt, w / rate) * t.rotation());
                solids_.PlaceResting(rb->mover_, t.position(), t.rotation());
                continue;
            }
            SyncMoverShape(rb);
            const RigidbodyConstraints c = rb->constraints;
            // Contacts push along the ground only: they never lift a body.
            const Vector3 free{Frozen(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f, 0,
                               Frozen(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
            solids_.SetMoverState(rb->mover_, t.position(), t.rotation(), rb->velocity, rb->angularVelocity, free,
                                  !Frozen(c, RigidbodyConstraints::FreezeRotationY));
        }
        solids_.Step(dt);
        for (Rigidbody* rb : bodies_) {
            if (!rb || rb->mover_ < 0 || !rb->inContact_) continue;
            Transform& t = rb->transform();
            Vector3 p = t.position(), v, w;
            Quaternion q = t.rotation();
            solids_.GetMoverState(rb->mover_, p, q, v, w);
            v = MaskPosition(v, rb->constraints);
            w = MaskRotation(w, rb->constraints);
            rb->contactDeltaV_ = v - rb->velocity;
            if (p != t.position()) t.SetPosition(p);
            // A body that did not turn keeps its rotation to the last bit.
            if (rb->angularVelocity.SqrMagnitude() > 0 || w.SqrMagnitude() > 0) t.SetRotation(q.Normalized());
            rb->velocity = v;
            rb->angularVelocity = w;
        }
    }

    // ---- keeping the proxies current

    // Brings every proxy up to date with its collider: world box, body, grid cells.
    // The colliders with a body are looked at again; a still one only when its object
    // moved or was destroyed (its transform is watched) or its shape or trigger switch
    // changed. Any change of bodies or of the list of colliders looks at all again.
    void Refresh() {
        PrepareBodies();
        if (collidersDirty_) CompactColliders();
        if (refreshedBodies_ != bodiesVersion_) fullRefresh_ = true;
        if (!fullRefresh_) {
            TakeMoved();
            for (uint32_t i : bodied_) RefreshProxy(i);
            for (uint32_t i : still_)
                if (const Collider* c = colliders_[i]; c && (c->isTrigger != c->trigger_ || c->ShapeKey() != c->boxShape_))
                    RefreshProxy(i);
            AddNew();
        }
        if (fullRefresh_) RefreshAll();
        IndexBodyProxies();
    }
    // The colliders registered since the last look.
    void AddNew() {
        const size_t from = proxies_.size();
        proxies_.resize(colliders_.size());
        for (size_t i = from; i < colliders_.size(); ++i) {
            RefreshProxy(static_cast<uint32_t>(i));
            File(static_cast<uint32_t>(i));
        }
    }
    // On the list of bodied proxies or of still ones, and watched if still.
    void File(uint32_t i) {
        Proxy& p = proxies_[i];
        if (!p.collider) return;
        (p.body ? bodied_ : still_).push_back(i);
        SetWatch(p, !p.body);
    }
    void RefreshAll() {
        proxies_.resize(colliders_.size());
        bodied_.clear();
        still_.clear();
        for (size_t i = 0; i < colliders_.size(); ++i) {
            RefreshProxy(static_cast<uint32_t>(i));
            File(static_cast<uint32_t>(i));
        }
        // Nothing since is news: every box was just read.
        engine_->TakeMovedObjects(moved_);
        moved_.clear();
        refreshedBodies_ = bodiesVersion_;
        fullRefresh_ = false;
    }
    // The still colliders whose objects moved or were destroyed since the last look.
    void TakeMoved() {
        engine_->TakeMovedObjects(moved_);
        if (moved_.empty()) return;
        PrepareBodies();
        for (ObjectId id : moved_) {
            auto* go = dynamic_cast<GameObject*>(ObjectRegistry::ResolveMarked(id));
            if (!go) continue;
            go->transform().worldStamp();  // read: the next move is told again
            for (const auto& comp : go->components()) {
                auto* c = dynamic_cast<Collider*>(comp.get());
                if (!c || c->slot_ < 0 || static_cast<size_t>(c->slot_) >= proxies_.size()) continue;
                RefreshProxy(static_cast<uint32_t>(c->slot_));
            }
        }
        moved_.clear();
    }
    void SetWatch(Proxy& p, bool on) {
        if (p.watching == on || !p.collider) return;
        p.watching = on;
        if (on)
            p.collider->transform().Watch();
        else
            p.collider->transform().Unwatch();
    }
    // The boxes of the colliders with a body, after the bodies moved.
    void RefreshBodied() {
        for (uint32_t i : bodied_) {
            Proxy& p = proxies_[i];
            Collider* c = p.collider;
            if (!c || !Live(c)) continue;
            const OrientedBox& box = c->worldBox();
            if (c->boxVersion_ == p.boxVersion) continue;
            p.box = box;
            p.aabb = box.bounds();
            p.boxVersion = c->boxVersion_;
            Regrid(i);
        }
    }
    // Only the colliders registered since the last refresh.
    void RefreshNew() {
        if (proxies_.size() == colliders_.size()) return;
        PrepareBodies();
        AddNew();
    }
    void PrepareBodies() {
        if (bodiesDirty_) {
            Compact(bodies_);
            bodiesDirty_ = false;
        }
        if (bodiesVersion_ != indexedVersion_) IndexBodies();
    }
    void RefreshProxy(uint32_t i) {
        Collider* c = colliders_[i];
        Proxy& p = proxies_[i];
        if (!c) return;
        bool fresh = false;
        if (p.collider != c) {
            ReleaseFixed(p);
            p = Proxy{};  // the slot's last collider was taken out, and its watch with it
            p.collider = c;
            p.serial = c->serial_;
            fresh = true;
        }
        const bool hadBody = p.body != nullptr;
        if (!Live(c)) {
            Ungrid(i);  // destroyed this frame, gone at its end
            ReleaseFixed(p);
            return;
        }
        const OrientedBox& box = c->worldBox();
        const bool moved = !p.boxed || c->boxVersion_ != p.boxVersion;
        if (moved || p.bodiesVersion != bodiesVersion_ || (p.body && !Live(p.body))) {
            p.body = BodyOf(c);
            p.attached = p.body && p.body->gameObject() == c->gameObject() ? p.body : c->attachedRigidbody();
            p.bodiesVersion = bodiesVersion_;
        }
        if (moved) {
            p.box = box;
            p.aabb = box.bounds();
            p.boxVersion = c->boxVersion_;
            p.boxed = true;
        }
        if (p.trigger != c->isTrigger) {
            Ungrid(i);  // its cell entries carry the switch
            p.trigger = c->isTrigger;
        }
        c->trigger_ = p.trigger;
        if (moved || !p.gridded) Regrid(i);
        p.dynamic = p.body && !p.body->isKinematic;
        SyncFixed(p);
        // A body came or went: the lists of bodied and still proxies are made again.
        if (!fresh && (p.body != nullptr) != hadBody) fullRefresh_ = true;
    }

    template <class T>
    static void Compact(std::vector<T*>& list) {
        size_t w = 0;
        for (T* item : list)
            if (item) {
                item->slot_ = static_cast<int32_t>(w);
                list[w++] = item;
            }
        list.resize(w);
    }

    // Closes the gaps removals left; the proxies move with their colliders and the
    // grid is filled again from the boxes they hold.
    void CompactColliders() {
        proxies_.resize(colliders_.size());
        size_t w = 0;
        for (size_t r = 0; r < colliders_.size(); ++r) {
            Collider* c = colliders_[r];
            if (!c) continue;
            c->slot_ = static_cast<int32_t>(w);
            colliders_[w] = c;
            proxies_[w] = proxies_[r];
            ++w;
        }
        colliders_.resize(w);
        proxies_.resize(w);
        fullRefresh_ = true;  // the lists hold the old slots
        grid_.Clear();
        wide_.clear();
        for (size_t i = 0; i < w; ++i)
            if (proxies_[i].gridded) {
                proxies_[i].gridded = false;
                Regrid(static_cast<uint32_t>(i));
            }
        collidersDirty_ = false;
    }

    // A cell's entry: the proxy, marked if it is a trigger, so that a look for solids
    // or for a body's trigger pairs passes over the others without reading them.
    static constexpr uint32_t kTriggerItem = 1u << 31;
    uint32_t GridItem(uint32_t i) const { return proxies_[i].trigger ? i | kTriggerItem : i; }
    void Ungrid(uint32_t i) {
        Proxy& p = proxies_[i];
        if (!p.gridded) return;
        if (p.wide)
            wide_.erase(std::find(wide_.begin(), wide_.end(), i));
        else
            grid_.Remove(GridItem(i), p.cells);
        p.gridded = false;
    }
    // Puts the proxy in the cells under its box, if they changed.
    void Regrid(uint32_t i) {
        Proxy& p = proxies_[i];
        CellRange r;
        const bool wide = !CellGrid::CellsOf(p.aabb, r);
        if (p.gridded && p.wide == wide && (wide || p.cells == r)) return;
        Ungrid(i);
        p.cells = r;
        p.wide = wide;
        p.gridded = true;
        if (wide)
            wide_.push_back(i);
        else
            grid_.Insert(GridItem(i), r);
    }

    // The registered bodies by object, to find each collider's body by walking up its
    // parents without a component search. Only looked up, never iterated: the address
    // order does not reach the results.
    void IndexBodies() {
        bodyIndex_.clear();
        for (Rigidbody* rb : bodies_)
            if (rb) bodyIndex_.push_back({rb->gameObject(), rb});
        std::sort(bodyIndex_.begin(), bodyIndex_.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return std::less<>{}(a.first, b.first);
            return a.second->slot_ < b.second->slot_;  // two on one object: the first registered
        });
        indexedVersion_ = bodiesVersion_;
    }
    Rigidbody* BodyOf(const Collider* c) const {
        for (GameObject* g = c->gameObject(); g; g = g->parent()) {
            auto it = std::lower_bound(bodyIndex_.begin(), bodyIndex_.end(), g,
                                       [](const auto& e, GameObject* key) { return std::less<>{}(e.first, key); });
            for (; it != bodyIndex_.end() && it->first == g; ++it)
                if (Live(it->second)) return it->second;
        }
        return nullptr;
    }
    // The proxies of each body, grouped by the body's slot (the body's colliders move with it).
    void IndexBodyProxies() {
        bodyStart_.assign(bodies_.size() + 1, 0);
        for (uint32_t i : bodied_) ++bodyStart_[static_cast<size_t>(proxies_[i].body->slot_) + 1];
        for (size_t k = 1; k < bodyStart_.size(); ++k) bodyStart_[k] += bodyStart_[k - 1];
        bodyProxies_.resize(bodied_.size());
        fill_.assign(bodyStart_.begin(), bodyStart_.end() - 1);
        for (uint32_t i : bodied_) bodyProxies_[fill_[static_cast<size_t>(proxies_[i].body->slot_)]++] = i;
    }

    // Moves a body and the boxes of its colliders with it.
    void Shift(Rigidbody* rb, const Vector3& delta) {
        rb->transform().Translate(delta);
        const auto s = static_cast<size_t>(rb->slot_);
        for (uint32_t k = bodyStart_[s]; k < bodyStart_[s + 1]; ++k) {
            const uint32_t i = bodyProxies_[k];
            Proxy& p = proxies_[i];
            p.box.center += delta;
            p.aabb.center += delta;
            Regrid(i);
        }
    }

    // ---- pairs

    // Calls fn(a, b) once for every two gridded proxies whose boxes meet, at least one
    // of them with a body, not parts of one body; in the cells, only pairs with a
    // trigger. A pair without a body never counts, so the many still volumes are only
    // ever met from the bodies. Two proxies with bodies are met from the one with the
    // lower serial; a proxy in several cells is met in the first cell the two share.
    template <class Fn>
    void ForEachCandidate(Fn&& fn) {
        for (uint32_t ia : bodied_) {
            const Proxy& a = proxies_[ia];
            if (!a.gridded) continue;
            auto meet = [&](uint32_t ib) {
                const Proxy& b = proxies_[ib];
                if (ib == ia || a.body == b.body) return;
                if (!a.aabb.Intersects(b.aabb)) return;
                fn(ia, ib);
            };
            if (a.wide) {
                // Anything may be under a wide box: every proxy that does not meet it
                // from its own side (a normal one with a body scans the wide list).
                for (uint32_t ib = 0; ib < proxies_.size(); ++ib) {
                    const Proxy& b = proxies_[ib];
                    if (!b.gridded || !b.collider) continue;
                    if (b.body && (!b.wide || b.serial < a.serial)) continue;
                    meet(ib);
                }
                continue;
            }
            const CellRange& r = a.cells;
            for (int32_t x = r.x0; x <= r.x1; ++x)
                for (int32_t z = r.z0; z <= r.z1; ++z)
                    if (const std::vector<uint32_t>* items = grid_.Items(x, z))
                        for (uint32_t item : *items) {
                            // Only pairs with a trigger count.
                            if (!a.trigger && !(item & kTriggerItem)) continue;
                            const uint32_t ib = item & ~kTriggerItem;
                            const Proxy& b = proxies_[ib];
                            if (std::max(r.x0, b.cells.x0) != x || std::max(r.z0, b.cells.z0) != z) continue;
                            if (b.body && b.serial < a.serial) continue;
                            meet(ib);
                        }
            for (uint32_t ib : wide_) meet(ib);
        }
    }

    void RestOnGround() {
        for (Rigidbody* rb : bodies_)
            if (rb) rb->hasSolid_ = false;
        for (uint32_t i : bodied_) {
            const Proxy& p = proxies_[i];
            if (!p.dynamic || p.trigger) continue;
            const float low = LowestPoint(p.box);
            if (!p.body->hasSolid_ || low < p.body->lowest_) p.body->lowest_ = low;
            p.body->hasSolid_ = true;
        }
        constexpr float kContact = 1e-4f;
        for (Rigidbody* rb : bodies_) {
            if (!Live(rb) || rb->isKinematic) continue;
            rb->grounded_ = false;
            if (Frozen(rb->constraints, RigidbodyConstraints::FreezePositionY)) continue;
            const float low = rb->hasSolid_ ? rb->lowest_ : rb->transform().position().y;
            if (low > kContact) continue;
            rb->grounded_ = true;
            if (rb->velocity.y < 0) rb->velocity.y = 0;
            if (low < 0) Shift(rb, {0, -low, 0});
        }
    }

    // The pairs whose boxes meet, one side with a body and one a trigger, in the order
    // of the colliders' serials: the order triggers are raised in.
    void FindCandidates() {
        candidates_.clear();
        ForEachCandidate([&](uint32_t ia, uint32_t ib) {
            if (proxies_[ia].trigger || proxies_[ib].trigger) AddCandidate(ia, ib);
        });
        std::sort(candidates_.begin(), candidates_.end());
    }

    void AddCandidate(uint32_t ia, uint32_t ib) {
        const uint64_t sa = proxies_[ia].serial, sb = proxies_[ib].serial;
        if (sa < sb)
            candidates_.push_back({sa, sb, ia, ib});
        else
            candidates_.push_back({sb, sa, ib, ia});
    }

    void FindTriggerPairs() {
        // In the candidates' order, which is the pairs' order.
        next_.clear();
        for (const Candidate& k : candidates_) {
            const Proxy& a = proxies_[k.a];
            const Proxy& b = proxies_[k.b];
            if ((!a.trigger && !b.trigger) || !a.box.Overlaps(b.box)) continue;
            next_.push_back(Pair{k.ka, k.kb, a.collider, b.collider});
        }

        // Ended pairs get an exit while both colliders live (a hidden partner still
        // counts); a destroyed partner ends its pairs silently.
        events_.clear();
        size_t i = 0, j = 0;
        while (i < pairs_.size() || j < next_.size()) {
            if (j == next_.size() || (i < pairs_.size() && pairs_[i] < next_[j])) {
                const Pair& p = pairs_[i++];
                if (p.a && p.b) events_.push_back({p, false});
            } else if (i == pairs_.size() || next_[j] < pairs_[i]) {
                events_.push_back({next_[j++], true});
            } else {
                next_[j].enteredA = pairs_[i].enteredA;
                next_[j].enteredB = pairs_[i].enteredB;
                ++i, ++j;
            }
        }
        pairs_.swap(next_);
    }

    void DispatchTriggers() {
        if (events_.empty()) return;
        // Exits first, so a body moving from one volume into the next leaves before it enters.
        for (size_t k = 0; k < events_.size(); ++k) {
            const Pair& p = events_[k].pair;
            if (events_[k].enter) continue;
            if (p.enteredA) Deliver(p.a, p.b, false);
            if (p.enteredB) Deliver(p.b, p.a, false);
        }
        for (size_t k = 0; k < events_.size(); ++k) {
            const Pair& p = events_[k].pair;
            if (!events_[k].enter) continue;
            if (!Live(p.a.get()) || !Live(p.b.get())) {
                // Hidden or destroyed by an earlier hook: this contact never began.
                DropPair(p);
                continue;
            }
            if (MarkEntered(p, true)) Deliver(p.a, p.b, true);
            // The second side only if the first side's hooks left both colliders in the world.
            if (Live(p.a.get()) && Live(p.b.get()) && MarkEntered(p, false)) Deliver(p.b, p.a, true);
        }
        events_.clear();
    }

    Pair* FindPair(const Pair& key) {
        auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key);
        return it != pairs_.end() && it->ka == key.ka && it->kb == key.kb ? &*it : nullptr;
    }
    void DropPair(const Pair& key) {
        if (Pair* p = FindPair(key)) pairs_.erase(pairs_.begin() + (p - pairs_.data()));
    }
    bool MarkEntered(const Pair& key, bool sideA) {
        Pair* p = FindPair(key);
        if (!p) return false;
        (sideA ? p->enteredA : p->enteredB) = true;
        return true;
    }

    // Calls the hook on the components of `self`'s object and, when the collider sits
    // below its body, of the body's object. Ids are taken first: hooks may add or
    // destroy components, and each call checks both colliders are still there.
    void Deliver(const Ref<Collider>& self, const Ref<Collider>& other, bool enter) {
        Collider* c = self.get();
        if (!c || !other) return;
        receivers_.clear();
        GameObject* go = c->gameObject();
        for (auto& comp : go->components()) receivers_.push_back(comp->Id());
        if (Rigidbody* rb = c->attachedRigidbody(); rb && rb->gameObject() != go)
            for (auto& comp : rb->gameObject()->components()) receivers_.push_back(comp->Id());
        for (ObjectId id : receivers_) {
            Collider* o = other.get();
            if (!o || !self) return;
            auto* r = static_cast<Component*>(ObjectRegistry::Resolve(id));
            if (!Live(r)) continue;
            if (enter)
                r->OnTriggerEnter(o);
            else
                r->OnTriggerExit(o);
        }
    }

    Engine* engine_;
    uint64_t hook_ = 0, endHook_ = 0;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    bool bodiesDirty_ = false, collidersDirty_ = false;
    uint64_t nextSerial_ = 1;
    uint64_t bodiesVersion_ = 1, indexedVersion_ = 0;
    std::vector<std::pair<GameObject*, Rigidbody*>> bodyIndex_;
    std::vector<Proxy> proxies_;  // by collider slot
    CellGrid grid_;
    std::vector<uint32_t> wide_;    // proxies too wide for the cells
    std::vector<uint32_t> bodied_;  // proxies with a live body, this step
    std::vector<uint32_t> still_;   // the other live proxies: watched, their shapes compared
    std::vector<ObjectId> moved_;
    bool fullRefresh_ = true;
    uint64_t refreshedBodies_ = 0;
    std::vector<uint32_t> bodyStart_, bodyProxies_, fill_;
    std::vector<Candidate> candidates_;
    std::vector<Pair> pairs_, next_;
    std::vector<TriggerEvent> events_;
    std::vector<ObjectId> receivers_;
    std::vector<SolidWorld::LocalBox> local_;
    SolidWorld solids_;
    uint64_t steppedAt_ = Time::FixedStepCount();
};

// ---- components ------------------------------------------------------------

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    const float inv = mass > 1e-6f ? 1.0f / mass : 1.0f;
    switch (mode) {
        case ForceMode::Force: accel_ += force * inv; break;
        case ForceMode::Acceleration: accel_ += force; break;
        case ForceMode::Impulse: deltaV_ += force * inv; break;
        case ForceMode::VelocityChange: deltaV_ += force; break;
    }
}

void Rigidbody::MovePosition(const Vector3& p) {
    movePos_ = p;
    hasMovePos_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    moveRot_ = q.Normalized();
    hasMoveRot_ = true;
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->AddBody(this);
}
void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveBody(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (GameObject* g = gameObject(); g; g = g->parent())
        if (auto* rb = g->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->AddCollider(this);
}
void Collider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveCollider(this);
}

std::array<Vector3, 2> BoxCollider::ShapeKey() const { return {center, size}; }

const OrientedBox& Collider::worldBox() const {
    const uint64_t stamp = transform().worldStamp();
    const std::array<Vector3, 2> shape = ShapeKey();
    if (!boxed_ || stamp != boxStamp_ || shape != boxShape_) {
        box_ = ComputeWorldBox();
        ++boxVersion_;
        boxStamp_ = stamp;
        boxShape_ = shape;
        boxed_ = true;
    }
    return box_;
}

OrientedBox BoxCollider::ComputeWorldBox() const {
    const Transform& t = transform();
    const Vector3 s = LossyScale(t);
    return OrientedBox::From(t.TransformPoint(center), t.rotation(),
                             {size.x * s.x * 0.5f, size.y * s.y * 0.5f, size.z * s.z * 0.5f});
}

// ---- queries ---------------------------------------------------------------

Vector3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::Get();
    return w ? w->gravity : Vector3{0, -9.81f, 0};
}
void Physics::SetGravity(const Vector3& g) {
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->gravity = g;
}
bool Physics::CheckBox(const OrientedBox& box, const Rigidbody* ignore) {
    PhysicsWorld* w = PhysicsWorld::Find();
    return w && w->CheckBox(box, ignore);
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                      const Rigidbody* ignore) {
    PhysicsWorld* w = PhysicsWorld::Find();
    const float len = direction.Magnitude();
    if (!w || !(len > 0) || !(maxDistance >= 0) || !std::isfinite(maxDistance)) return false;
    return w->Raycast(origin, direction / len, maxDistance, ignore, hit);
}

size_t Physics::TriggerPairCount() {
    PhysicsWorld* w = PhysicsWorld::Find();
    return w ? w->PairCount() : 0;
}

}  // namespace engine
