/*
 * Runs the game one frame at a time. Tick advances the clock, swaps scenes, wakes new components,
 * then runs fixed steps, updates, waiting coroutines and late updates, and only then frees what
 * was destroyed during the frame. The calls on Transform, Component, GameObject and SceneManager
 * mostly forward to the one running engine, which holds the shared state. objects_ owns the
 * objects, while scenes and transforms keep plain pointers to them. Work put off until later is
 * queued by id and looked up again when its turn comes, because its target may have gone by then.
 * Destruction has two phases: marking takes effect at once, while callbacks and freeing wait for
 * FlushDestroyed.
 */
#include "engine.h"

#include <algorithm>
#include <cmath>

#include "log.h"
#include "render.h"
#include "task.h"

namespace engine {

namespace detail {
uint64_t CurrentFrame() { return Time::FrameCount(); }
double CurrentGameTime() { return Time::GameTime(); }
double CurrentRealTime() { return Time::RealTime(); }
}  // namespace detail

Engine& RunningEngine() {
    Engine* e = Engine::Current();
    if (!e) Fatal("no engine is running");
    return *e;
}

namespace {
Engine& E() { return RunningEngine(); }
// Slack for deadlines compared with a clock that is a sum of frame times: ten frames of 0.1 add up
// to 0.9999999999999999, which must still count as 1.0.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// ---- Coroutine plumbing ----------------------------------------------------

std::coroutine_handle<> Coroutine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    // A finished nested coroutine hands control straight to the one awaiting it, and leaf moves up
    // so that the next wait resumes the right frame. A cancelled sequence must not run its parent
    // again.
    if (p.parent && !(p.seq && p.seq->cancelled)) {
        p.seq->leaf = p.parent;
        return p.parent;
    }
    // Control goes back to whoever called resume(). StartSequence or ResumeSequences then sees the
    // root done, or the cancelled flag, and destroys the frames.
    return std::noop_coroutine();
}

void Coroutine::promise_type::unhandled_exception() noexcept {
    // Exceptions never cross a frame: the sequence ends here (its caller too, when
    // nested) and the game goes on.
    Debug::LogError("unhandled exception in a timed sequence; the sequence ends");
    // The flag keeps FinalAwaiter from continuing the parent and makes the code that resumed the
    // sequence destroy it.
    if (seq) seq->cancelled = true;
}

// ---- Transform -------------------------------------------------------------

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Refresh();
    // The world axes already contain rotation and scale of the whole parent chain, so one weighted
    // sum replaces a walk up the hierarchy.
    return worldAxes_[0] * local.x + worldAxes_[1] * local.y + worldAxes_[2] * local.z + worldPos_;
}

// Undoes the maps from the root inwards, each one in reverse order: move, rotate, scale. With an
// unrotated parent at x = 10 and this transform at local x = 2 with scale 2, world x = 16 becomes
// 6, then 4, then 2.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 q = parent_ ? parent_->InverseTransformPoint(world) : world;
    q = localRot_.Inverse() * (q - localPos_);
    // An axis scaled to zero has no inverse; dividing by 1 there keeps infinities and NaN out of
    // the result.
    auto safe = [](float v) { return std::fabs(v) > 1e-9f ? v : 1.0f; };
    return {q.x / safe(localScale_.x), q.y / safe(localScale_.y), q.z / safe(localScale_.z)};
}

// Stores the id and not the pointer, since the object may be freed before the list is taken.
void Transform::NoteMoved() {
    if (Engine* e = Engine::Current(); e && owner_) e->moved_.push_back(owner_->Id());
}

void Transform::Recompute() const {
    // Local to world is the parent's map after this one's: scale, rotate, move.
    const Vector3 axes[3] = {localRot_ * Vector3{localScale_.x, 0, 0}, localRot_ * Vector3{0, localScale_.y, 0},
                             localRot_ * Vector3{0, 0, localScale_.z}};
    if (parent_) {
        // The parent's axes are read directly below, so its cache has to be up to date first. This
        // climbs as far up the chain as needed.
        parent_->Refresh();
        for (int i = 0; i < 3; ++i) {
            const Vector3& a = axes[i];
            worldAxes_[i] = parent_->worldAxes_[0] * a.x + parent_->worldAxes_[1] * a.y + parent_->worldAxes_[2] * a.z;
        }
        worldPos_ = parent_->TransformPoint(localPos_);
        // Rotation is combined apart from the axes because these carry scale and may be skewed.
        // Normalizing stops rounding errors from growing down a deep hierarchy.
        worldRot_ = (parent_->worldRot_ * localRot_).Normalized();
    } else {
        for (int i = 0; i < 3; ++i) worldAxes_[i] = axes[i];
        worldPos_ = localPos_;
        worldRot_ = localRot_;
    }
    ++stamp_;
    dirty_ = false;
}

Vector3 Transform::position() const {
    Refresh();
    return worldPos_;
}
Quaternion Transform::rotation() const {
    Refresh();
    return worldRot_;
}
// The local position lives in the parent's space, so only the parent's map is undone; this
// transform's own scale and rotation play no part.
void Transform::SetPosition(const Vector3& p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }
void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent times local, so local is the parent's inverse times the wanted
    // rotation.
    SetLocalRotation(parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q.Normalized());
}
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

// Children marked for destruction keep their index until FlushDestroyed detaches them, so a loop
// that destroys children by index does not shift under itself.
Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= childCount()) {
        Debug::LogError("child index " + std::to_string(i) + " out of range on '" + owner_->name() + "' (" +
                        std::to_string(childCount()) + " children)");
        return nullptr;
    }
    return children_[static_cast<size_t>(i)];
}

// A root gets 0 whatever its place among the scene's roots. Otherwise this is a linear search of
// the parent's list.
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

// Goes down one level for each part of the path and takes the first child that matches, without
// going back. With two children named "Arm", of which only the second has a "Hand", "Arm/Hand"
// gives null. Inactive children match, and an empty name gives this transform itself.
Transform* Transform::Find(std::string_view name) const {
    const Transform* at = this;
    while (!name.empty()) {
        size_t slash = name.find('/');
        std::string_view part = name.substr(0, slash);
        const Transform* next = nullptr;
        for (auto* c : at->children_)
            if (!c->owner_->destroying_ && c->owner_->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        name = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

// Moves the object to the end of the new parent's children, or of its scene's roots when parent is
// null. With keepWorld the world position and rotation are kept but local scale is left alone, so
// the apparent size can change under a scaled parent.
void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a loop
    // The world pose has to be read before Detach, because afterwards it would be worked out
    // without the old parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Engine& e = E();
    e.Detach(owner_);
    e.AttachTo(owner_, parent ? parent->owner_ : nullptr);
    if (keepWorld) SetPositionAndRotation(wp, wr);
    // Done last, so OnEnable and OnDisable see the new parent and the final pose.
    e.PropagateActive(owner_, parent ? parent->owner_->activeInHierarchy_ : true);
}

// ---- Component -------------------------------------------------------------

Component::~Component() = default;
void Component::SetEnabled(bool on) { E().SetComponentEnabled(this, on); }
CoroutineHandle Component::StartCoroutine(Coroutine c) { return E().StartSequence(this, std::move(c)); }
// Clears the caller's handle as well, so a second call does nothing. A coroutine that stops itself
// runs on to its next suspension; see Cancel.
void Component::StopCoroutine(CoroutineHandle& h) {
    if (h) E().StopSequence(h.id);
    h = {};
}
void Component::StopAllCoroutines() { E().StopSequencesOf(this); }
bool Component::IsRunning(CoroutineHandle h) const { return h && E().SequenceRunning(h.id); }

// fn is taken by value so that it lives in the coroutine frame during the wait; a reference would
// dangle once Invoke had returned.
static Coroutine InvokeAfter(std::function<void()> fn, double delay) {
    co_await WaitSeconds{delay};
    fn();
}
// The delayed call is an ordinary sequence of this component: it is dropped when the component is
// destroyed or its object becomes inactive, and the returned handle can stop it.
CoroutineHandle Component::Invoke(std::function<void()> fn, double delay) {
    return StartCoroutine(InvokeAfter(std::move(fn), delay));
}

// ---- GameObject ------------------------------------------------------------

GameObject* GameObject::Create(std::string name, GameObject* parent, bool active) {
    return E().NewObject(std::move(name), parent, active);
}

// Components go first, while the object's name and transform still exist for their destructors.
GameObject::~GameObject() { components_.clear(); }

GameObject* GameObject::parent() const { return transform_.parent_ ? transform_.parent_->owner_ : nullptr; }

std::string GameObject::Path() const {
    std::string p = name_;
    // Builds the path from the object upwards: "Hand", then "Arm/Hand", then "Body/Arm/Hand".
    for (Transform* t = transform_.parent_; t; t = t->parent_) p = t->owner_->name_ + "/" + p;
    return p;
}

void GameObject::SetActive(bool on) { E().SetObjectActive(this, on); }
void GameObject::Attach(std::unique_ptr<Component> c, uint8_t hooks) { E().AttachComponent(this, std::move(c), hooks); }

// The first part must name a root. When the rest of the path fails under one root, or leads to an
// inactive object that is not wanted, the next root of the same name is tried.
static GameObject* FindPath(std::string_view path, bool includeInactive) {
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (GameObject* root : E().Roots()) {
        if (root->name() != rootName || !root->IsAlive()) continue;
        GameObject* at = root;
        if (slash != std::string_view::npos) {
            Transform* t = root->transform().Find(path.substr(slash + 1));
            if (!t) continue;
            at = t->gameObject();
        }
        if (includeInactive || at->activeInHierarchy()) return at;
    }
    return nullptr;
}

// Visits a living object before its children, depth first. The stop flag is shared by all levels
// of the recursion, so one match ends the whole walk.
template <class Pred>
static void Walk(GameObject* go, Pred&& pred, bool& stop) {
    if (stop || !go->IsAlive()) return;
    if (pred(go)) {
        stop = true;
        return;
    }
    auto& t = go->transform();
    for (int i = 0; i < t.childCount() && !stop; ++i) Walk(t.GetChild(i)->gameObject(), pred, stop);
}

// A plain name matches at any depth, while a name with a slash must start at a root. Both skip
// objects that are inactive in the hierarchy.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.find('/') != std::string_view::npos) return FindPath(nameOrPath, false);
    GameObject* found = nullptr;
    bool stop = false;
    for (GameObject* root : E().Roots()) {
        Walk(root, [&](GameObject* g) {
            if (g->activeInHierarchy() && g->name() == nameOrPath) { found = g; return true; }
            return false;
        }, stop);
        if (stop) break;
    }
    return found;
}

// Unlike Find, this returns inactive objects too, and a name without a slash matches roots only.
GameObject* GameObject::FindByPath(std::string_view path) { return FindPath(path, true); }

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    bool stop = false;
    for (GameObject* root : E().Roots()) {
        Walk(root, [&](GameObject* g) {
            if (g->activeInHierarchy() && g->tag() == tag) { found = g; return true; }
            return false;
        }, stop);
        if (stop) break;
    }
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    bool stop = false;
    for (GameObject* root : E().Roots())
        Walk(root, [&](GameObject* g) {
            if (g->activeInHierarchy() && g->tag() == tag) out.push_back(g);
            // Returning false keeps the walk going, so all matches are collected, parents before
            // their children.
            return false;
        }, stop);
    return out;
}

// Only marks the object. Pointers to it stay valid until the next FlushDestroyed, which comes late
// in Tick or during a scene change.
void Destroy(GameObject* obj) {
    if (obj) E().MarkDestroyed(obj);
}
void Destroy(Component* c) {
    if (c) E().MarkDestroyed(c);
}
void DontDestroyOnLoad(GameObject* obj) {
    if (obj) E().MoveToPersistent(obj);
}

// ---- SceneManager ----------------------------------------------------------

void SceneManager::RegisterScene(int buildIndex, std::string name, Builder builder) {
    Engine& e = E();
    // Registering an index again replaces its builder and name in place, so the count and the
    // order of scenes stay as they were.
    for (auto& b : e.builders_)
        if (b.first == buildIndex) {
            b.second = std::move(builder);
            for (auto& n : e.sceneNames_)
                if (n.first == buildIndex) n.second = std::move(name);
            return;
        }
    e.builders_.emplace_back(buildIndex, std::move(builder));
    e.sceneNames_.emplace_back(buildIndex, std::move(name));
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(E().builders_.size()); }

// Only notes the request; the next Tick carries it out. The last call before that wins, and a
// negative index loads nothing.
void SceneManager::LoadScene(int buildIndex) { E().pendingLoad_ = buildIndex; }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    Engine& e = E();
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = buildIndex;
    // Measured in real time, so a load also completes while the game clock is frozen.
    op->readyAt = Time::RealTime() + e.config_.asyncLoadSeconds;
    e.asyncLoads_.push_back(op);
    return op;
}

SceneInfo SceneManager::GetActiveScene() { return E().ActiveScene(); }

// ---- Engine ----------------------------------------------------------------

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
    if (current_) Fatal("only one engine may run at a time");
    current_ = this;
    Time::s_ = TimeState{};
    // The run counter lives outside TimeState, so it survives the reset just above and differs for
    // each engine.
    Time::s_.engineRun = ++Time::runs_;
    Time::s_.fixedDelta = config_.fixedDeltaTime;
    prefs_ = std::make_unique<PrefsStore>(config_.prefs ? std::move(config_.prefs) : MakeMemoryPrefsBackend());
    PrefsStore::SetCurrent(prefs_.get());
    // The surviving scene must be pushed first, because the rest of the engine finds it at
    // scenes_[0]. The active scene is at index 1.
    auto persistent = std::make_unique<SceneData>();
    persistent->handle = nextSceneHandle_++;
    persistent->name = "DontDestroyOnLoad";
    scenes_.push_back(std::move(persistent));
    // A blank scene with build index -1, so objects can be created before any scene is loaded.
    auto first = std::make_unique<SceneData>();
    first->handle = nextSceneHandle_++;
    first->name = "Untitled";
    scenes_.push_back(std::move(first));
    activeIndex_ = 1;
}

Engine::~Engine() {
    // Scenes go first: components may still reach services and stored settings.
    for (auto& s : scenes_)
        for (GameObject* root : std::vector<GameObject*>(s->roots)) MarkDestroyed(root);
    FlushDestroyed();
    // Catches sequences that marking the roots did not stop, such as ones started by callbacks
    // during the flush. Coroutine frames go before the objects their locals may refer to.
    for (auto& s : sequences_) Cancel(*s);
    sequences_.clear();
    objects_.clear();
    services_.clear();
    prefs_.reset();
    PrefsStore::SetCurrent(nullptr);
    // Cleared last, because destructors that run above may still ask for the running engine.
    current_ = nullptr;
}

Engine::SceneData* Engine::FindScene(int handle) {
    for (auto& s : scenes_)
        if (s->handle == handle) return s.get();
    return nullptr;
}

SceneInfo Engine::ActiveScene() const {
    const SceneData& s = *scenes_[activeIndex_];
    return SceneInfo{s.buildIndex, s.name, s.handle};
}

// Returns a copy, so callers may create, move or mark objects while they walk the list.
std::vector<GameObject*> Engine::Roots() const {
    std::vector<GameObject*> out = scenes_[activeIndex_]->roots;
    out.insert(out.end(), scenes_[0]->roots.begin(), scenes_[0]->roots.end());
    return out;
}

GameObject* Engine::NewObject(std::string name, GameObject* parent, bool active) {
    std::unique_ptr<GameObject> owned(new GameObject());
    GameObject* go = owned.get();
    go->name_ = std::move(name);
    go->activeSelf_ = active;
    go->transform_.owner_ = go;
    // Remembers the object's place in objects_, so ReleaseObject can remove it without a search.
    go->slot_ = static_cast<int32_t>(objects_.size());
    objects_.push_back(std::move(owned));
    // Set before AttachTo, which looks up this handle to choose the root list.
    go->scene_ = Active().handle;
    AttachTo(go, parent);
    // Written directly and not through PropagateActive: there are no components yet, so no
    // callback is due.
    go->activeInHierarchy_ = active && (!parent || parent->activeInHierarchy_);
    return go;
}

// Does not remove the object from its old place, so a moved object must go through Detach first. A
// child takes over its parent's scene, subtree included.
void Engine::AttachTo(GameObject* go, GameObject* parent) {
    go->transform_.Invalidate();  // a new parent, a new world pose
    if (parent) {
        go->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&go->transform_);
        SetSceneOf(go, parent->scene_);
    } else {
        go->transform_.parent_ = nullptr;
        SceneData* s = FindScene(go->scene_);
        // Handles are not reused, so the handle of a replaced scene finds nothing and the object
        // joins the active scene.
        if (!s) s = &Active();
        s->roots.push_back(go);
        SetSceneOf(go, s->handle);
    }
}

// A root is looked up through scene_, so that field must still name the old scene at this point.
// The subtree stays attached to the object.
void Engine::Detach(GameObject* go) {
    go->transform_.Invalidate();
    if (Transform* p = go->transform_.parent_) {
        auto& c = p->children_;
        c.erase(std::remove(c.begin(), c.end(), &go->transform_), c.end());
        go->transform_.parent_ = nullptr;
    } else if (SceneData* s = FindScene(go->scene_)) {
        s->roots.erase(std::remove(s->roots.begin(), s->roots.end(), go), s->roots.end());
    }
}

void Engine::SetSceneOf(GameObject* go, int handle) {
    go->scene_ = handle;
    for (Transform* c : go->transform_.children_) SetSceneOf(c->owner_, handle);
}

// Climbs to the root first, so asking for a child keeps its whole tree alive across scene loads.
void Engine::MoveToPersistent(GameObject* go) {
    while (go->parent()) go = go->parent();
    if (go->scene_ == scenes_[0]->handle) return;
    Detach(go);
    // Changed between the two calls: Detach needs the old handle, AttachTo the new one.
    go->scene_ = scenes_[0]->handle;
    AttachTo(go, nullptr);
}

// ---- lifecycle -------------------------------------------------------------

void Engine::AttachComponent(GameObject* go, std::unique_ptr<Component> c, uint8_t hooks) {
    Component* raw = c.get();
    raw->owner_ = go;
    raw->hooks_ = hooks;
    go->components_.push_back(std::move(c));
    // A component added to a dying object is marked too, so it is freed with it and does not wake
    // up.
    if (go->destroying_) {
        MarkDestroyed(raw);
        return;
    }
    // Awake waits for FlushLifecycle. The queue holds ids because the component may be destroyed
    // before then.
    pendingAwake_.push_back(raw->Id());
}

void Engine::Register(std::vector<Component*>& list, int32_t& slot, Component* c) {
    if (slot >= 0) return;
    slot = static_cast<int32_t>(list.size());
    list.push_back(c);
}

// Leaves a null in the list and does not erase, so a loop running over it by index neither skips
// nor repeats a component. Compact closes the gaps later; a slot of -1 means not listed.
void Engine::Unregister(std::vector<Component*>& list, int32_t& slot) {
    if (slot < 0) return;
    list[static_cast<size_t>(slot)] = nullptr;
    slot = -1;
    listsDirty_ = true;
}

// Keeps the order and renumbers the slots: [A, null, B] becomes [A, B] and B's slot goes from 2 to
// 1. It must not run while a list is being walked.
void Engine::Compact(std::vector<Component*>& list, int32_t Component::*slot) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r)
        if (Component* c = list[r]) {
            list[w] = c;
            c->*slot = static_cast<int32_t>(w);
            ++w;
        }
    list.resize(w);
}

// Wakes a component once and then switches it on. Awake needs only an active object, while
// OnEnable also needs the component to be enabled.
void Engine::Activate(Component* c) {
    GameObject* go = c->owner_;
    if (c->destroying_ || !go->activeInHierarchy_) return;
    if (!c->awakened_) {
        // Set before the call, so an Awake that toggles its own component or object does not run
        // twice.
        c->awakened_ = true;
        c->Awake();
        // Awake may have destroyed the component or switched its object off.
        if (c->destroying_ || !go->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->live_) {
        c->live_ = true;
        if (c->hooks_ & kHookUpdate) Register(updaters_, c->slotUpdate_, c);
        if (c->hooks_ & kHookLate) Register(lateUpdaters_, c->slotLate_, c);
        if (c->hooks_ & kHookFixed) Register(fixedUpdaters_, c->slotFixed_, c);
        // Queued until Start has run, so switching off and on early can queue it twice;
        // FlushLifecycle drops the second entry.
        if (!c->started_) pendingStart_.push_back(c->Id());
        // Called last, so an OnEnable that disables the component finds it fully registered and
        // can undo that.
        c->OnEnable();
    }
}

void Engine::Deactivate(Component* c) {
    if (!c->live_) return;
    // Cleared before the callback, so a nested call from OnDisable returns at once.
    c->live_ = false;
    Unregister(updaters_, c->slotUpdate_);
    Unregister(lateUpdaters_, c->slotLate_);
    Unregister(fixedUpdaters_, c->slotFixed_);
    c->OnDisable();
}

void Engine::SetComponentEnabled(Component* c, bool on) {
    if (c->enabled_ == on) return;
    c->enabled_ = on;
    if (on) {
        // While a scene is being built, a component that has not woken is left alone. Those the
        // builder attached already wait in pendingAwake_, so the whole scene exists before their
        // Awake.
        if (c->awakened_ || !building()) Activate(c);
    } else {
        Deactivate(c);
    }
}

// activeSelf_ is the object's own switch. Under an inactive parent only that switch changes, and
// it takes effect once the ancestors are active.
void Engine::SetObjectActive(GameObject* go, bool on) {
    if (go->activeSelf_ == on) return;
    go->activeSelf_ = on;
    GameObject* p = go->parent();
    PropagateActive(go, p ? p->activeInHierarchy_ : true);
}

void Engine::PropagateActive(GameObject* go, bool parentActive) {
    // Flags first for the whole subtree, so callbacks see a settled hierarchy.
    std::vector<GameObject*> changed;
    auto mark = [&](auto& self, GameObject* g, bool pa) -> void {
        bool now = g->activeSelf_ && pa;
        // The state below depends only on this result, so an unchanged object ends the descent.
        // With A on, B off and C on in a chain, switching A off changes A alone, as B and C were
        // already inactive.
        if (now == g->activeInHierarchy_) return;
        g->activeInHierarchy_ = now;
        changed.push_back(g);
        for (Transform* c : g->transform_.children_) self(self, c->owner_, now);
    };
    mark(mark, go, parentActive);
    for (GameObject* g : changed) {
        if (g->destroying_) continue;
        // Coroutines end with deactivation; switching the object on again does not bring them
        // back.
        if (!g->activeInHierarchy_) StopSequencesOn(g);
        // Indexed, because callbacks may add components and move the vector's storage. The active
        // flag is read again for each component, since a callback may also switch the object back.
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (g->activeInHierarchy_) {
                if (c->awakened_ || !building()) Activate(c);
            } else {
                Deactivate(c);
            }
        }
    }
}

void Engine::FlushLifecycle() {
    // Awake and Start can create more components, which are handled in further rounds. The limit
    // stops objects that create each other without end from hanging the frame; what is left stays
    // queued for the next call.
    for (int round = 0; round < 64 && (!pendingAwake_.empty() || !pendingStart_.empty()); ++round) {
        std::vector<ObjectId> awake;
        awake.swap(pendingAwake_);
        for (ObjectId id : awake)
            if (auto* c = static_cast<Component*>(ObjectRegistry::Resolve(id))) Activate(c);
        // Taken after the awake pass, so components enabled there get Start in the same round,
        // after the whole batch has had its Awake.
        std::vector<ObjectId> start;
        start.swap(pendingStart_);
        for (ObjectId id : start) {
            auto* c = static_cast<Component*>(ObjectRegistry::Resolve(id));
            // Skips entries that were switched off meanwhile or queued twice. One that was
            // switched off is queued again by Activate when it comes back.
            if (c && c->live_ && !c->started_) {
                c->started_ = true;
                c->Start();
            }
        }
    }
}

// ---- destruction -----------------------------------------------------------

void Engine::MarkDestroyed(GameObject* go) {
    if (go->destroying_) return;
    auto mark = [&](auto& self, GameObject* g) -> void {
        g->destroying_ = true;
        if (g->transform_.watched()) moved_.push_back(g->Id());
        ObjectRegistry::MarkDead(g->Id());
        for (auto& c : g->components_) {
            c->destroying_ = true;
            ObjectRegistry::MarkDead(c->Id());
            // Taken out of the update lists, but live_ stays set: the flush reads it to decide
            // whether OnDisable is still due.
            Unregister(updaters_, c->slotUpdate_);
            Unregister(lateUpdaters_, c->slotLate_);
            Unregister(fixedUpdaters_, c->slotFixed_);
        }
        StopSequencesOn(g);
        for (Transform* t : g->transform_.children_) self(self, t->owner_);
    };
    mark(mark, go);
    // Only the top object is queued, because DestroyNow collects the subtree itself.
    pendingDestroy_.push_back(go->Id());
}

void Engine::MarkDestroyed(Component* c) {
    if (c->destroying_) return;
    c->destroying_ = true;
    if (c->owner_ && c->owner_->transform_.watched()) moved_.push_back(c->owner_->Id());
    ObjectRegistry::MarkDead(c->Id());
    Unregister(updaters_, c->slotUpdate_);
    Unregister(lateUpdaters_, c->slotLate_);
    Unregister(fixedUpdaters_, c->slotFixed_);
    StopSequencesOf(c);
    pendingDestroy_.push_back(c->Id());
}

void Engine::FlushDestroyed() {
    // OnDisable and OnDestroy may destroy further objects, which land in the fresh list for the
    // next round. The limit ends chains that keep destroying new objects.
    for (int round = 0; round < 64 && !pendingDestroy_.empty(); ++round) {
        std::vector<ObjectId> list;
        list.swap(pendingDestroy_);
        for (ObjectId id : list) {
            Object* o = ObjectRegistry::ResolveMarked(id);
            if (!o) continue;  // went with an ancestor
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                DestroyNow(go);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                if (c->live_) {
                    c->live_ = false;
                    c->OnDisable();
                }
                // A component that did not get Awake gets no OnDestroy either.
                if (c->awakened_) c->OnDestroy();
                auto& list2 = c->owner_->components_;
                // Searched for only after the callbacks, which may have added components and moved
                // the list's storage.
                auto it = std::find_if(list2.begin(), list2.end(), [&](auto& p) { return p.get() == c; });
                if (it != list2.end()) list2.erase(it);
            }
        }
    }
}

// Works in passes over the whole subtree: OnDisable for all, then OnDestroy for all, then freeing.
// The callbacks can thus still reach parents, children and siblings in the subtree.
void Engine::DestroyNow(GameObject* go) {
    std::vector<GameObject*> sub;
    auto collect = [&](auto& self, GameObject* g) -> void {
        sub.push_back(g);
        for (Transform* t : g->transform_.children_) self(self, t->owner_);
    };
    collect(collect, go);
    for (GameObject* g : sub)
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->live_) {
                c->live_ = false;
                c->OnDisable();
            }
        }
    for (GameObject* g : sub)
        for (size_t i = 0; i < g->components_.size(); ++i)
            if (g->components_[i]->awakened_) g->components_[i]->OnDestroy();
    Detach(go);
    // Parents were collected before their children, so going backwards frees children first.
    for (auto it = sub.rbegin(); it != sub.rend(); ++it) ReleaseObject(*it);
}

// Fills the gap with the last object instead of shifting the rest. Releasing B from [A, B, C, D]
// gives [A, D, C], and D's slot_ becomes 1.
void Engine::ReleaseObject(GameObject* go) {
    size_t slot = static_cast<size_t>(go->slot_);
    if (slot >= objects_.size() || objects_[slot].get() != go) return;
    // Held here until the function returns, so its destructor runs when objects_ and the slots
    // agree again.
    std::unique_ptr<GameObject> dying = std::move(objects_[slot]);
    if (slot + 1 != objects_.size()) {
        objects_[slot] = std::move(objects_.back());
        objects_[slot]->slot_ = static_cast<int32_t>(slot);
    }
    objects_.pop_back();
    dying->transform_.children_.clear();
}

// ---- scenes ----------------------------------------------------------------

void Engine::ProcessSceneLoads() {
    int target = -1;
    for (size_t i = 0; i < asyncLoads_.size(); ++i) {
        auto& op = asyncLoads_[i];
        double total = config_.asyncLoadSeconds;
        double left = op->readyAt - Time::RealTime();
        // Progress climbs to 0.9 and stops there until the load is done. With 0.25 seconds in
        // total and 0.1 left it is 0.9 * (1 - 0.4) = 0.54. A total of zero skips the division.
        op->progress_ = total > 0 ? static_cast<float>(std::clamp(0.9 * (1.0 - left / total), 0.0, 0.9)) : 0.9f;
        // At most one background load finishes in a frame; others that are due wait for a later
        // one.
        if (target < 0 && left <= kTimeEpsilon) {
            target = op->scene_;
            op->done_ = true;
            asyncLoads_.erase(asyncLoads_.begin() + static_cast<long>(i));
            // At index 0 this wraps around, and the loop's ++i brings it back to 0, which is well
            // defined for an unsigned type.
            --i;
        }
    }
    // A finished background load wins over LoadScene in the same frame, and the LoadScene request
    // is dropped.
    if (target < 0 && pendingLoad_ >= 0) target = pendingLoad_;
    // Cleared before ReplaceScene, so a LoadScene call made by the new scene's builder is kept for
    // the next frame.
    pendingLoad_ = -1;
    if (target >= 0) ReplaceScene(target);
}

void Engine::ReplaceScene(int buildIndex) {
    const SceneManager::Builder* builder = nullptr;
    std::string name;
    for (auto& b : builders_)
        if (b.first == buildIndex) builder = &b.second;
    for (auto& n : sceneNames_)
        if (n.first == buildIndex) name = n.second;
    // Checked before anything is destroyed, so an unknown index leaves the current scene running.
    if (!builder) {
        Debug::LogError("Scene with build index " + std::to_string(buildIndex) + " is not registered");
        return;
    }
    for (GameObject* root : std::vector<GameObject*>(Active().roots)) MarkDestroyed(root);
    // Flushed now and not at the end of the frame, so the old scene's OnDestroy calls run before
    // the builder makes new objects.
    FlushDestroyed();
    auto scene = std::make_unique<SceneData>();
    scene->handle = nextSceneHandle_++;
    scene->buildIndex = buildIndex;
    scene->name = name;
    scenes_[activeIndex_] = std::move(scene);
    RenderSettings::Reset();
    SceneManager::Builder run = *builder;  // the builder may register scenes
    // While this is above zero, building() keeps components from waking as the builder toggles
    // them.
    ++building_;
    run();
    --building_;
}

// ---- sequences -------------------------------------------------------------

CoroutineHandle Engine::StartSequence(Component* owner, Coroutine c) {
    // Runs the coroutine at once up to its first suspension, before the caller gets the handle. If
    // it ends within that stretch, the handle already names a finished sequence.
    if (!c) return {};
    GameObject* go = owner->owner_;
    if (owner->destroying_ || !go || !go->activeInHierarchy_) {
        Debug::LogWarning("Coroutine couldn't be started because the game object '" + (go ? go->name() : std::string()) +
                          "' is inactive!");
        return {};
    }
    auto seq = std::make_unique<Sequence>();
    Sequence* s = seq.get();
    s->owner = owner->Id();
    s->state.id = nextSequenceId_++;
    // Ownership of the frame passes from the Coroutine object to the sequence; Cancel destroys it.
    auto h = c.Release();
    h.promise().seq = &s->state;
    // root is the outermost frame, the one to destroy; leaf is the innermost one, the one to
    // resume. They are the same until a nested coroutine is awaited.
    s->state.root = s->state.leaf = h;
    sequences_.push_back(std::move(seq));
    uint64_t id = s->state.id;
    s->state.running = true;
    h.resume();
    s->state.running = false;
    if (s->state.cancelled || s->state.root.done()) {
        s->state.cancelled = false;
        Cancel(*s);
    }
    return CoroutineHandle{id};
}

// Ends a sequence but leaves its entry in the list, so loops over sequences_ keep their indices.
// ResumeSequences removes it later.
void Engine::Cancel(Sequence& s) {
    if (s.state.finished) return;
    // Destroying a coroutine that is executing is undefined behaviour, so a stop from inside only
    // sets a flag, which is acted on once resume() returns.
    if (s.state.running) {
        s.state.cancelled = true;  // destroyed once it suspends
        return;
    }
    s.state.finished = true;
    sequencesDirty_ = true;
    // The handles are cleared before the frame is destroyed, so destructors of its locals that
    // call back into the engine do not find a half-destroyed frame.
    auto root = std::exchange(s.state.root, {});
    s.state.leaf = {};
    if (root) root.destroy();
}

void Engine::StopSequence(uint64_t id) {
    for (size_t i = 0; i < sequences_.size(); ++i)
        if (sequences_[i]->state.id == id) {
            Cancel(*sequences_[i]);
            return;
        }
}

void Engine::StopSequencesOf(const Component* owner) {
    for (size_t i = 0; i < sequences_.size(); ++i)
        if (sequences_[i]->owner == owner->Id()) Cancel(*sequences_[i]);
}

void Engine::StopSequencesOn(const GameObject* go) {
    for (size_t i = 0; i < sequences_.size(); ++i) {
        Sequence& s = *sequences_[i];
        if (s.state.finished) continue;
        // Marked components must still be found here, because MarkDestroyed calls this after
        // marking them dead. Sequences whose owner has gone completely are ended as well.
        auto* c = static_cast<Component*>(ObjectRegistry::ResolveMarked(s.owner));
        if (!c || c->owner_ == go) Cancel(s);
    }
}

bool Engine::SequenceRunning(uint64_t id) const {
    // A finished sequence stays listed until the next sweep, so finding the id is not enough.
    for (auto& s : sequences_)
        if (s->state.id == id) return !s->state.finished;
    return false;
}

size_t Engine::SequenceCount() const {
    size_t n = 0;
    for (auto& s : sequences_) n += !s->state.finished;
    return n;
}

void Engine::ResumeSequences() {
    const uint64_t frame = Time::FrameCount();
    // Sequences started during this pass lie beyond n and wait for the next frame.
    const size_t n = sequences_.size();
    for (size_t i = 0; i < n; ++i) {
        // The list holds pointers, so this reference survives when resumed code starts sequences
        // and the list grows.
        Sequence& s = *sequences_[i];
        SequenceState& st = s.state;
        if (st.finished) continue;
        auto* owner = static_cast<Component*>(ObjectRegistry::Resolve(s.owner));
        if (!owner || !owner->owner_->activeInHierarchy_) {
            Cancel(s);
            continue;
        }
        // A wait set in this frame is first checked in a later one; without this, a one-frame wait
        // begun in Update would end in the same frame.
        if (st.setFrame >= frame) continue;
        // Set before the condition is tested, so a condition that stops its own sequence only
        // flags it.
        st.running = true;
        bool ready = false;
        switch (st.kind) {
            case WaitKind::Frame: ready = true; break;
            case WaitKind::GameTime: ready = Time::GameTime() >= st.until - kTimeEpsilon; break;
            case WaitKind::RealTime: ready = Time::RealTime() >= st.until - kTimeEpsilon; break;
            case WaitKind::Condition: ready = st.cond(st.condCtx); break;
        }
        if (ready && !st.cancelled) st.leaf.resume();
        st.running = false;
        if (st.cancelled || (st.root && st.root.done())) {
            st.cancelled = false;
            Cancel(s);
        }
    }
    // Entries are erased only here, after the pass, when no index into the list is in use.
    if (sequencesDirty_) {
        sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                        [](auto& s) { return s->state.finished; }),
                         sequences_.end());
        sequencesDirty_ = false;
    }
}

// ---- frame -----------------------------------------------------------------

uint64_t Engine::AddFixedStepHook(StepHook fn) {
    // Both hook lists draw on one counter, so a token names a single hook across the two. Tokens
    // start at 1.
    fixedHooks_.push_back(Hook{nextHookToken_, std::move(fn), {}, false});
    return nextHookToken_++;
}

uint64_t Engine::AddEndOfFrameHook(std::function<void()> fn) {
    endHooks_.push_back(Hook{nextHookToken_, {}, std::move(fn), false});
    return nextHookToken_++;
}

void Engine::RemoveHook(uint64_t token) {
    // Emptied now, erased once no hook is running.
    for (auto* list : {&fixedHooks_, &endHooks_})
        for (Hook& h : *list)
            if (h.token == token) h.removed = hooksRemoved_ = true;
    PruneHooks();
}

void Engine::PruneHooks() {
    // While hooks run, erasing could destroy the function being executed. Tick calls this again at
    // the end of the frame for hooks removed in the meantime.
    if (runningHooks_ > 0 || !hooksRemoved_) return;
    hooksRemoved_ = false;
    std::erase_if(fixedHooks_, [](const Hook& h) { return h.removed; });
    std::erase_if(endHooks_, [](const Hook& h) { return h.removed; });
}

void Engine::RunFixedSteps() {
    auto& t = Time::s_;
    if (t.frameScale <= 0) return;
    // Counts the steps due since the start and not a remainder per frame, so rounding does not
    // build up. The small addend lets a quotient such as 2.9999999 count as 3.
    auto target = static_cast<uint64_t>(std::floor(t.gameTime / t.fixedDelta + 1e-6));
    if (target <= t.fixedSteps) return;
    uint64_t steps = target - t.fixedSteps;
    const auto cap = static_cast<uint64_t>(std::max(1, config_.maxFixedStepsPerFrame));
    // Skipped steps are counted as done, so the next frame does not try to catch up. With 30 due,
    // 10 done and a cap of 8, the count jumps to 22, 8 steps run and 12 are lost.
    if (steps > cap) {
        t.fixedSteps = target - cap;
        steps = cap;
    }
    for (uint64_t k = 0; k < steps; ++k) {
        ++t.fixedSteps;
        // Components registered during this step begin with the next one. The list keeps its
        // length here because removal only leaves nulls.
        const size_t n = fixedUpdaters_.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = fixedUpdaters_[i]; c && c->started_) c->FixedUpdate();
        ++runningHooks_;
        // The size is read afresh, so a hook added by another hook already runs in this pass.
        for (size_t i = 0; i < fixedHooks_.size(); ++i)
            if (!fixedHooks_[i].removed) fixedHooks_[i].step(t.fixedDelta);
        --runningHooks_;
    }
}

void Engine::Tick(double realSeconds) {
    auto& t = Time::s_;
    // Written as a negation so that NaN, which fails every comparison, becomes 0 along with
    // negative times.
    if (!(realSeconds >= 0)) realSeconds = 0;
    ++t.frameCount;
    // Fixed for the whole frame: a freeze or a new scale set by game code during the frame counts
    // from the next one.
    t.frameScale = t.freezes > 0 ? 0.0f : t.requestedScale;
    t.realDelta = realSeconds;
    t.realTime += realSeconds;
    t.deltaTime = realSeconds * t.frameScale;
    t.gameTime += t.deltaTime;

    // Comes before FlushLifecycle, so a new scene's components wake, start and update in the frame
    // that loads it.
    ProcessSceneLoads();
    FlushLifecycle();
    RunFixedSteps();
    {
        const size_t n = updaters_.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = updaters_[i]; c && c->started_) c->Update();
    }
    // Answers of the simulated services and their continuations (platform/task.h).
    if (auto* q = Service<MainThreadQueue>()) q->Deliver();
    // Runs after Update and the delivered answers, so conditions see this frame's results, and
    // before LateUpdate, which sees what the coroutines changed.
    ResumeSequences();
    {
        const size_t n = lateUpdaters_.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = lateUpdaters_[i]; c && c->started_) c->LateUpdate();
    }
    // After the last component update of the frame, so objects destroyed earlier in it could still
    // be reached through plain pointers until now.
    FlushDestroyed();
    if (listsDirty_) {
        // The update loops are over and the flush has left its last gaps, so slots can be
        // renumbered here.
        Compact(updaters_, &Component::slotUpdate_);
        Compact(lateUpdaters_, &Component::slotLate_);
        Compact(fixedUpdaters_, &Component::slotFixed_);
        listsDirty_ = false;
    }
    // Follows the flush, so settings stored by OnDisable or OnDestroy belong to this frame.
    prefs_->EndFrame(t.frameCount);
    ++runningHooks_;
    for (size_t i = 0; i < endHooks_.size(); ++i)
        if (!endHooks_[i].removed) endHooks_[i].end();
    --runningHooks_;
    PruneHooks();
}

}  // namespace engine
