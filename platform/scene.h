#pragma once
// Scene objects, components, transforms and scenes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "coroutine.h"
#include "math.h"
#include "object.h"

namespace engine {

class Component;
class Collider;
class GameObject;
class Engine;

// Position, rotation and scale relative to the parent, and the hierarchy.
// The world pose is kept until this transform or an ancestor changes (a change
// marks the subtree), so reading it or mapping a point to the world is cheap however
// deep the object sits.
class Transform {
public:
    GameObject* gameObject() const { return owner_; }

    Vector3 localPosition() const { return localPos_; }
    Quaternion localRotation() const { return localRot_; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p) {
        localPos_ = p;
        Invalidate();
    }
    void SetLocalRotation(const Quaternion& q) {
        localRot_ = q;
        Invalidate();
    }
    void SetLocalScale(const Vector3& s) {
        localScale_ = s;
        Invalidate();
    }

    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }
    void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vector3& eulerDeg) { SetLocalRotation((localRot_ * Quaternion::Euler(eulerDeg)).Normalized()); }
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;

    Transform* parent() const { return parent_; }
    // Keeps the world pose unless `keepWorld` is false.
    void SetParent(Transform* parent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    int GetSiblingIndex() const;
    Transform* Find(std::string_view name) const;  // direct child by name, or a relative path

    // Changes each time the world pose may have changed (this transform, an ancestor,
    // the parent itself); equal stamps of one transform mean the same world pose.
    uint64_t worldStamp() const {
        Refresh();
        return stamp_;
    }

    // For those who keep something worked out from the world pose (the physics world's
    // boxes of still colliders): while watched, the first change after each read of the
    // pose puts the object on the engine's list of moved objects, as does destroying it.
    void Watch() { ++watchers_; }
    void Unwatch() {
        if (watchers_ > 0) --watchers_;
    }
    bool watched() const { return watchers_ > 0; }

private:
    friend class GameObject;
    friend class Engine;
    // Marks the world pose of this subtree out of date. A marked transform's
    // descendants are all marked, so the walk stops at the first one already marked.
    void Invalidate() {
        if (dirty_) return;
        dirty_ = true;
        if (watchers_) NoteMoved();
        for (Transform* c : children_) c->Invalidate();
    }
    void NoteMoved();
    void Refresh() const {
        if (dirty_) Recompute();
    }
    void Recompute() const;

    GameObject* owner_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPos_{};
    Quaternion localRot_{};
    Vector3 localScale_{1, 1, 1};
    // The world pose as last worked out, valid while !dirty_: position, rotation,
    // and the columns of rotation and scale together (local to world, less the position).
    mutable Vector3 worldPos_{};
    mutable Quaternion worldRot_{};
    mutable Vector3 worldAxes_[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
    mutable uint64_t stamp_ = 0;
    mutable bool dirty_ = true;
    uint16_t watchers_ = 0;
};

// Base of every game and engine component. Hooks are called in this order:
// Awake (when the object first becomes active), OnEnable, Start (before the
// first Update), Update / LateUpdate / FixedUpdate, trigger hooks, OnDisable, OnDestroy.
class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, alive and on an object shown in the scene, right now (a component
    // made this frame counts before its first OnEnable).
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Runs `c` now up to its first wait; it ends with this component's object.
    CoroutineHandle StartCoroutine(Coroutine c);
    void StopCoroutine(CoroutineHandle& h);
    void StopAllCoroutines();
    bool IsRunning(CoroutineHandle h) const;
    // Calls `fn` after `delay` seconds of game time (a sequence of this component).
    CoroutineHandle Invoke(std::function<void()> fn, double delay);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // A short type name for listings ("GameManager").
    virtual const char* TypeName() const { return "Component"; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool live_ = false;  // OnEnable called, OnDisable not yet
    bool started_ = false;
    bool destroying_ = false;
    uint8_t hooks_ = 0;  // which per-frame hooks the type overrides
    int32_t slotUpdate_ = -1, slotLate_ = -1, slotFixed_ = -1;
};

// Declares a component's type name for listings.
#define ENGINE_COMPONENT(Name) \
    const char* TypeName() const override { return #Name; }

enum ComponentHook : uint8_t { kHookUpdate = 1, kHookLate = 2, kHookFixed = 4 };

// Which per-frame hooks T overrides, found from the member pointer types.
template <class T>
constexpr uint8_t HooksOf() {
    uint8_t h = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) h |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>) h |= kHookLate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>) h |= kHookFixed;
    return h;
}

class GameObject : public Object {
public:
    // New object in the active scene, or under `parent` (then in its scene).
    static GameObject* Create(std::string name, GameObject* parent = nullptr, bool active = true);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    GameObject* parent() const;
    // Path of names from the scene root: "Menu/MainMenu/PlayButton".
    std::string Path() const;
    int sceneHandle() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    // Shown in the scene: this and every ancestor active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c), HooksOf<T>());
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : transform_.children_)
            if (auto* t = ch->gameObject()->template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Lookups over every loaded scene. Find takes a name or a path from a root
    // and, as in the editor's scripting, sees only objects shown in the scene.
    static GameObject* Find(std::string_view nameOrPath);
    // Like Find by path, but also finds hidden objects (tools and tests).
    static GameObject* FindByPath(std::string_view path);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    GameObject() = default;
    void Attach(std::unique_ptr<Component> c, uint8_t hooks);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    int scene_ = 0;
    int32_t slot_ = -1;  // index in the engine's object list
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}
// Inline: the physics world asks these of every collider each step.
inline Transform& Component::transform() const { return owner_->transform(); }
inline bool Component::isActiveAndEnabled() const {
    return !destroying_ && enabled_ && owner_ && owner_->activeInHierarchy();
}

// Destroy is marked at once (references read empty) and carried out at the end of the frame.
void Destroy(GameObject* obj);
void Destroy(Component* c);
// Moves the object's root to the scene that survives loads.
void DontDestroyOnLoad(GameObject* obj);

struct SceneInfo {
    int buildIndex = -1;
    std::string name;
    int handle = 0;
};

// Progress of a background scene load.
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    int sceneIndex() const { return scene_; }

private:
    friend class Engine;
    friend class SceneManager;
    bool done_ = false;
    float progress_ = 0;
    int scene_ = -1;
    double readyAt = 0;
};

class SceneManager {
public:
    using Builder = std::function<void()>;
    static void RegisterScene(int buildIndex, std::string name, Builder builder);
    static int sceneCountInBuildSettings();
    // Replaces the current scene at the next frame.
    static void LoadScene(int buildIndex);
    // Replaces the current scene once the background load has finished.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static SceneInfo GetActiveScene();
};

}  // namespace engine
