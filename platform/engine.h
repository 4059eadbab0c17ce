#pragma once
// The runtime: scenes, the frame loop, sequences and deferred work.
// One engine at a time; everything runs on the thread that calls Tick.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coroutine.h"
#include "prefs.h"
#include "scene.h"
#include "time.h"

namespace engine {

struct EngineConfig {
    // Where stored settings live; an in-memory store when empty.
    std::unique_ptr<PrefsBackend> prefs;
    // Real time a background scene load takes.
    double asyncLoadSeconds = 0.25;
    double fixedDeltaTime = 1.0 / 60.0;
    // At most this many physics steps in one frame; the rest of a long frame is dropped.
    int maxFixedStepsPerFrame = 8;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current() { return current_; }

    // One frame of `realSeconds` real time.
    void Tick(double realSeconds);
    // Awake/enable/start of components created since the last frame began.
    void FlushLifecycle();

    PrefsStore& Prefs() { return *prefs_; }

    // Per fixed step, after the components' FixedUpdate (physics lives here).
    using StepHook = std::function<void(double dt)>;
    uint64_t AddFixedStepHook(StepHook fn);
    // At the end of every frame, after deferred destruction.
    uint64_t AddEndOfFrameHook(std::function<void()> fn);
    void RemoveHook(uint64_t token);

    // Engine-wide services (physics world, simulated SDKs ...), one per type.
    template <class T>
    T* Service() {
        for (auto& s : services_)
            if (auto* t = dynamic_cast<Holder<T>*>(s.get())) return &t->value;
        return nullptr;
    }
    // The engine's T, made on first use (per-engine state behind static facades).
    template <class T>
    T& GetOrAddService() {
        if (T* t = Service<T>()) return *t;
        return AddService<T>();
    }
    template <class T, class... Args>
    T& AddService(Args&&... args) {
        auto h = std::make_unique<Holder<T>>(std::forward<Args>(args)...);
        T& ref = h->value;
        services_.push_back(std::move(h));
        return ref;
    }

    // Scenes.
    SceneInfo ActiveScene() const;
    const std::vector<std::pair<int, std::string>>& RegisteredScenes() const { return sceneNames_; }
    // Root objects of every loaded scene, the surviving scene last.
    std::vector<GameObject*> Roots() const;
    // The same roots in the same order, without making a list (per-frame readers).
    template <class F>
    void ForEachRoot(F&& f) const {
        for (GameObject* g : scenes_[activeIndex_]->roots) f(g);
        for (GameObject* g : scenes_[0]->roots) f(g);
    }
    bool building() const { return building_ > 0; }

    // The watched objects moved or destroyed since the last call (Transform::Watch),
    // by id, each once per change; `out` is swapped with the list.
    void TakeMovedObjects(std::vector<ObjectId>& out) {
        out.clear();
        out.swap(moved_);
    }

    size_t SequenceCount() const;

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class SceneManager;
    friend void Destroy(GameObject*);
    friend void Destroy(Component*);
    friend void DontDestroyOnLoad(GameObject*);

    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder : HolderBase {
        template <class... Args>
        explicit Holder(Args&&... a) : value(std::forward<Args>(a)...) {}
        T value;
    };

    struct SceneData {
        int handle = 0;
        int buildIndex = -1;
        std::string name;
        std::vector<GameObject*> roots;
    };
    struct Sequence {
        SequenceState state;
        ObjectId owner;
    };
    struct Hook {
        uint64_t token;
        StepHook step;
        std::function<void()> end;
        bool removed = false;  // a hook may remove itself while it runs
    };

    SceneData* FindScene(int handle);
    SceneData& Active() { return *scenes_[activeIndex_]; }
    GameObject* NewObject(std::string name, GameObject* parent, bool active);
    void AttachComponent(GameObject* go, std::unique_ptr<Component> c, uint8_t hooks);
    void SetObjectActive(GameObject* go, bool on);
    void PropagateActive(GameObject* go, bool parentActive);
    void Activate(Component* c);
    void Deactivate(Component* c);
    void SetComponentEnabled(Component* c, bool on);
    void Register(std::vector<Component*>& list, int32_t& slot, Component* c);
    void Unregister(std::vector<Component*>& list, int32_t& slot);
    void Compact(std::vector<Component*>& list, int32_t Component::*slot);
    void MarkDestroyed(GameObject* go);
    void MarkDestroyed(Component* c);
    void FlushDestroyed();
    void DestroyNow(GameObject* go);
    void ReleaseObject(GameObject* go);
    void Detach(GameObject* go);
    void AttachTo(GameObject* go, GameObject* parent);
    void SetSceneOf(GameObject* go, int handle);
    void ProcessSceneLoads();
    void ReplaceScene(int buildIndex);
    void MoveToPersistent(GameObject* go);

    CoroutineHandle StartSequence(Component* owner, Coroutine c);
    void StopSequence(uint64_t id);
    void StopSequencesOf(const Component* owner);
    void StopSequencesOn(const GameObject* go);
    void Cancel(Sequence& s);
    void ResumeSequences();
    bool SequenceRunning(uint64_t id) const;

    void RunFixedSteps();

    static inline Engine* current_ = nullptr;
    EngineConfig config_;
    std::unique_ptr<PrefsStore> prefs_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // owns every object
    std::vector<std::unique_ptr<SceneData>> scenes_;    // [0] = surviving scene
    size_t activeIndex_ = 1;
    int nextSceneHandle_ = 1;
    std::vector<std::pair<int, std::string>> sceneNames_;
    std::vector<std::pair<int, SceneManager::Builder>> builders_;
    int pendingLoad_ = -1;
    std::vector<std::shared_ptr<AsyncOperation>> asyncLoads_;
    int building_ = 0;

    std::vector<ObjectId> pendingAwake_;
    std::vector<ObjectId> pendingStart_;
    std::vector<Component*> updaters_, lateUpdaters_, fixedUpdaters_;
    bool listsDirty_ = false;
    std::vector<ObjectId> pendingDestroy_;

    std::vector<std::unique_ptr<Sequence>> sequences_;
    uint64_t nextSequenceId_ = 1;
    bool sequencesDirty_ = false;

    // A deque, so hooks added while the hooks run do not move the running one.
    std::vector<ObjectId> moved_;  // watched objects moved or destroyed
    std::deque<Hook> fixedHooks_, endHooks_;
    int runningHooks_ = 0;
    bool hooksRemoved_ = false;
    void PruneHooks();
    uint64_t nextHookToken_ = 1;
    std::vector<std::unique_ptr<HolderBase>> services_;
};

// The running engine; stopping the game through Fatal when none is running.
Engine& RunningEngine();

}  // namespace engine
