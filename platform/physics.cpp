#include "physics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "engine.h"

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

float Radius(const OrientedBox& b, const Vector3& n) {
    return std::fabs(Vector3::Dot(b.axis[0], n)) * b.half.x + std::fabs(Vector3::Dot(b.axis[1], n)) * b.half.y +
           std::fabs(Vector3::Dot(b.axis[2], n)) * b.half.z;
}

// Least push along the ground that separates two overlapping boxes: the box axes
// laid flat are the candidates (exact for upright boxes, which cars are). `n` points
// from a to b. False when the boxes only meet along a vertical axis.
bool GroundPenetration(const OrientedBox& a, const OrientedBox& b, Vector3& n, float& depth) {
    const Vector3 d = b.center - a.center;
    depth = std::numeric_limits<float>::max();
    bool found = false;
    for (int k = 0; k < 6; ++k) {
        Vector3 ax = k < 3 ? a.axis[k] : b.axis[k - 3];
        ax.y = 0;
        float len = ax.Magnitude();
        if (len < 0.1f) continue;
        ax = ax / len;
        float dist = Vector3::Dot(d, ax);
        float pen = Radius(a, ax) + Radius(b, ax) - std::fabs(dist);
        if (pen <= 0) return false;
        if (pen < depth) {
            depth = pen;
            n = dist < 0 ? -ax : ax;
            found = true;
        }
    }
    return found;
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

// ---- the world -------------------------------------------------------------

class PhysicsWorld {
public:
    PhysicsWorld() : engine_(Engine::Current()) {
        hook_ = engine_->AddFixedStepHook([this](double dt) { Step(static_cast<float>(dt)); });
    }
    ~PhysicsWorld() { engine_->RemoveHook(hook_); }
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

    template <class T>
    void Add(std::vector<T*>& list, T* item) {
        if (item->slot_ >= 0) return;
        item->slot_ = static_cast<int32_t>(list.size());
        list.push_back(item);
    }
    template <class T>
    void Remove(std::vector<T*>& list, T* item, bool& dirty) {
        if (item->slot_ < 0) return;
        list[static_cast<size_t>(item->slot_)] = nullptr;
        item->slot_ = -1;
        dirty = true;
    }
    void AddBody(Rigidbody* rb) { Add(bodies_, rb); }
    void RemoveBody(Rigidbody* rb) { Remove(bodies_, rb, bodiesDirty_); }
    void AddCollider(Collider* c) {
        if (c->serial_ == 0) c->serial_ = nextSerial_++;
        Add(colliders_, c);
        ++version_;
    }
    void RemoveCollider(Collider* c) {
        Remove(colliders_, c, collidersDirty_);
        ++version_;
    }

    // During the fixed updates of a step, queries see the solids where the last step
    // left them (fixed updates steer bodies, the step moves them), so their boxes are
    // worked out once for all the cars that look ahead. Elsewhere they are worked out afresh.
    bool CheckBox(const OrientedBox& box, const Rigidbody* ignore) {
        const Bounds bb = box.bounds();
        auto hit = [&](Collider* c, const OrientedBox& cb, const Bounds& cbb) {
            if (!cbb.Intersects(bb) || !cb.Overlaps(box)) return false;
            return !ignore || c->attachedRigidbody() != ignore;
        };
        const uint64_t step = Time::FixedStepCount();
        if (step == steppedAt_) {
            for (Collider* c : colliders_) {
                if (!c || c->isTrigger || !Live(c)) continue;
                const OrientedBox cb = c->worldBox();
                if (hit(c, cb, cb.bounds())) return true;
            }
            return false;
        }
        if (queryStep_ != step || queryVersion_ != version_) {
            queries_.clear();
            for (Collider* c : colliders_)
                if (c && !c->isTrigger && Live(c)) {
                    const OrientedBox cb = c->worldBox();
                    queries_.push_back({c, cb, cb.bounds()});
                }
            queryStep_ = step;
            queryVersion_ = version_;
        }
        for (const Solid& q : queries_)
            if (Live(q.collider) && hit(q.collider, q.box, q.aabb)) return true;
        return false;
    }

    size_t PairCount() const { return pairs_.size(); }
    Vector3 gravity{0, -9.81f, 0};

private:
    struct Proxy {
        Collider* collider;
        Rigidbody* body;  // live attached body, or null
        bool dynamic;
        uint64_t serial;
        OrientedBox box;
        Bounds aabb;
    };
    struct Pair {
        uint64_t ka, kb;  // serials, ka < kb
        Ref<Collider> a, b;
        // Which sides heard the enter: only they hear the exit.
        bool enteredA = false, enteredB = false;
        bool operator<(const Pair& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
    };
    struct Solid {
        Collider* collider;
        OrientedBox box;
        Bounds aabb;
    };
    struct TriggerEvent {
        Pair pair;
        bool enter;
    };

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

    void Step(float dt) {
        steppedAt_ = Time::FixedStepCount();
        if (bodiesDirty_) Compact(bodies_);
        if (collidersDirty_) Compact(colliders_);
        bodiesDirty_ = collidersDirty_ = false;
        Integrate(dt);
        IndexBodies();
        BuildProxies();
        RestOnGround();
        SortProxies();
        SeparateSolids();
        SortProxies();
        FindTriggerPairs();
        DispatchTriggers();
    }

    void Integrate(float dt) {
        for (Rigidbody* rb : bodies_) {
            if (!Live(rb)) continue;
            Transform& t = rb->transform();
            if (rb->hasMovePos_) t.SetPosition(rb->movePos_);
            if (rb->hasMoveRot_) t.SetRotation(rb->moveRot_);
            rb->hasMovePos_ = rb->hasMoveRot_ = false;
            const Vector3 accel = std::exchange(rb->accel_, {});
            const Vector3 deltaV = std::exchange(rb->deltaV_, {});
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
            if (v.SqrMagnitude() > 0) t.SetPosition(t.position() + v * dt);
            const float rate = w.Magnitude();
            if (rate > 1e-6f) t.SetRotation(Quaternion::AngleAxis(rate * dt, w / rate) * t.rotation());
        }
    }

    // The live bodies by object, to find each collider's body by walking up its
    // parents without a component search. Only looked up, never iterated: the address
    // order does not reach the results.
    void IndexBodies() {
        bodyIndex_.clear();
        for (Rigidbody* rb : bodies_)
            if (Live(rb)) bodyIndex_.push_back({rb->gameObject(), rb});
        std::sort(bodyIndex_.begin(), bodyIndex_.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return std::less<>{}(a.first, b.first);
            return a.second->slot_ < b.second->slot_;  // two on one object: the first registered
        });
    }
    Rigidbody* BodyOf(const Collider* c) const {
        for (GameObject* g = c->gameObject(); g; g = g->parent()) {
            auto it = std::lower_bound(bodyIndex_.begin(), bodyIndex_.end(), g,
                                       [](const auto& e, GameObject* key) { return std::less<>{}(e.first, key); });
            if (it != bodyIndex_.end() && it->first == g) return it->second;
        }
        return nullptr;
    }

    void BuildProxies() {
        proxies_.clear();
        for (Collider* c : colliders_) {
            if (!Live(c)) continue;
            Rigidbody* rb = BodyOf(c);
            Proxy p{c, rb, rb && !rb->isKinematic, c->serial_, c->worldBox(), {}};
            p.aabb = p.box.bounds();
            proxies_.push_back(p);
        }
    }

    // Moves a body and the proxies of its colliders with it.
    void Shift(Rigidbody* rb, const Vector3& delta) {
        rb->transform().Translate(delta);
        for (Proxy& p : proxies_)
            if (p.body == rb) {
                p.box.center += delta;
                p.aabb.center += delta;
            }
    }

    void RestOnGround() {
        for (Rigidbody* rb : bodies_)
            if (rb) rb->hasSolid_ = false;
        for (const Proxy& p : proxies_) {
            if (!p.dynamic || p.collider->isTrigger) continue;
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

    // By left edge, then serial: a total order, so the result does not depend on the
    // start. Starting from the last step's order, which has barely changed, an
    // insertion sort is close to one pass.
    void SortProxies() {
        if (order_.size() != proxies_.size()) {
            order_.resize(proxies_.size());
            for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<uint32_t>(i);
        }
        auto before = [&](uint32_t l, uint32_t r) {
            float a = proxies_[l].aabb.min().x, b = proxies_[r].aabb.min().x;
            return a != b ? a < b : proxies_[l].serial < proxies_[r].serial;
        };
        for (size_t i = 1; i < order_.size(); ++i) {
            const uint32_t v = order_[i];
            size_t j = i;
            for (; j > 0 && before(v, order_[j - 1]); --j) order_[j] = order_[j - 1];
            order_[j] = v;
        }
    }

    // Sweep along x over the sorted proxies; `fn` gets each pair whose bounds meet.
    template <class Fn>
    void Sweep(Fn&& fn) {
        for (size_t i = 0; i < order_.size(); ++i) {
            Proxy& a = proxies_[order_[i]];
            const float maxX = a.aabb.max().x;
            for (size_t j = i + 1; j < order_.size(); ++j) {
                Proxy& b = proxies_[order_[j]];
                if (b.aabb.min().x > maxX) break;
                if (a.body && a.body == b.body) continue;  // parts of one body
                if (!a.aabb.Intersects(b.aabb)) continue;
                fn(a, b);
            }
        }
    }

    static float InverseMass(const Proxy& p) {
        if (!p.dynamic) return 0;
        const auto c = p.body->constraints;
        if (Frozen(c, RigidbodyConstraints::FreezePositionX) && Frozen(c, RigidbodyConstraints::FreezePositionZ))
            return 0;
        return p.body->mass > 1e-6f ? 1.0f / p.body->mass : 1.0f;
    }

    void SeparateSolids() {
        Sweep([&](Proxy& a, Proxy& b) {
            if (a.collider->isTrigger || b.collider->isTrigger) return;
            if (!a.dynamic && !b.dynamic) return;
            const float ia = InverseMass(a), ib = InverseMass(b);
            if (ia + ib <= 0) return;
            if (!a.box.Overlaps(b.box)) return;
            Vector3 n;
            float depth;
            if (!GroundPenetration(a.box, b.box, n, depth)) return;
            const float sa = ia / (ia + ib), sb = ib / (ia + ib);
            if (ia > 0) Shift(a.body, MaskPosition(n * (-depth * sa), a.body->constraints));
            if (ib > 0) Shift(b.body, MaskPosition(n * (depth * sb), b.body->constraints));
            // Take away the closing speed along the normal, shared by mass (no bounce).
            const Vector3 va = ia > 0 ? a.body->velocity : Vector3{};
            const Vector3 vb = ib > 0 ? b.body->velocity : Vector3{};
            const float closing = Vector3::Dot(vb - va, n);
            if (closing >= 0) return;
            const float j = -closing / (ia + ib);
            if (ia > 0) a.body->velocity = MaskPosition(a.body->velocity - n * (j * ia), a.body->constraints);
            if (ib > 0) b.body->velocity = MaskPosition(b.body->velocity + n * (j * ib), b.body->constraints);
        });
    }

    void FindTriggerPairs() {
        next_.clear();
        Sweep([&](Proxy& a, Proxy& b) {
            if (!a.collider->isTrigger && !b.collider->isTrigger) return;
            if (!a.body && !b.body) return;
            if (!a.box.Overlaps(b.box)) return;
            const bool aFirst = a.serial < b.serial;
            const Proxy& lo = aFirst ? a : b;
            const Proxy& hi = aFirst ? b : a;
            next_.push_back(Pair{lo.serial, hi.serial, lo.collider, hi.collider});
        });
        std::sort(next_.begin(), next_.end());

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
    uint64_t hook_ = 0;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    bool bodiesDirty_ = false, collidersDirty_ = false;
    uint64_t nextSerial_ = 1;
    std::vector<std::pair<GameObject*, Rigidbody*>> bodyIndex_;
    std::vector<Proxy> proxies_;
    std::vector<uint32_t> order_;
    std::vector<Pair> pairs_, next_;
    std::vector<TriggerEvent> events_;
    std::vector<ObjectId> receivers_;
    // Registration changes bump the version; the query boxes are kept per step and version.
    uint64_t version_ = 0;
    uint64_t steppedAt_ = Time::FixedStepCount();
    uint64_t queryStep_ = 0, queryVersion_ = 0;
    std::vector<Solid> queries_;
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

OrientedBox BoxCollider::worldBox() const {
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
size_t Physics::TriggerPairCount() {
    PhysicsWorld* w = PhysicsWorld::Find();
    return w ? w->PairCount() : 0;
}

}  // namespace engine
