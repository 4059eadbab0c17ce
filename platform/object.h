#pragma once
// Generational handles. Every scene object and component is registered under an
// id of (index, generation); a Ref reads empty once its target is destroyed, so
// anything kept past the current call (statics, listeners, callbacks) is safe.
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

namespace engine {

struct ObjectId {
    uint32_t index = 0;  // 0 = empty
    uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr explicit operator bool() const { return index != 0; }
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId Id() const { return id_; }
    // False from the moment it is destroyed (before it is carried out).
    bool IsAlive() const;

protected:
    Object();

private:
    ObjectId id_;
};

class ObjectRegistry {
public:
    static ObjectId Register(Object* obj);
    // Destroy marked: handles read empty from now on; the memory stays.
    static void MarkDead(ObjectId id);
    // Memory released: the slot may be reused with a new generation.
    static void Release(ObjectId id);
    // The live object, or null once marked dead or released.
    static Object* Resolve(ObjectId id);
    // The object until it is released, even if marked dead (engine use).
    static Object* ResolveMarked(ObjectId id);
    static size_t LiveCount();
};

// The one way the runtime stops the game, kept for states it cannot go on from
// (no engine running, a second engine, an empty reference dereferenced). The
// handler runs first: a host reports the message, a test throws to catch it. When
// the handler returns, the process aborts. Errors the game can go on from are
// logged with Debug::LogError and the call returns empty instead.
using FatalHandler = std::function<void(std::string_view what)>;
[[noreturn]] void Fatal(std::string_view what);
// Installs `handler` (empty restores the default: log and print to stderr); returns the previous one.
FatalHandler SetFatalHandler(FatalHandler handler);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Object*>(p)->Id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : id_(o.Id()) {}

    T* get() const { return static_cast<T*>(ObjectRegistry::Resolve(id_)); }
    // There is no object to hand back for an empty handle and the caller uses it at
    // once, so this stays on the fatal path: test the handle, or use get(), wherever
    // the target may be gone.
    T* operator->() const {
        T* p = get();
        if (!p) Fatal("dereferenced an empty or destroyed reference");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(const T* p) const { return get() == p; }

    // Downcast by the target's real type; empty if it is not a U.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

private:
    ObjectId id_{};
};

// Shows or hides an object through a handle or a pointer that may be empty; an
// empty one is skipped, as a scene that leaves an optional object out expects.
template <class T>
void Show(const Ref<T>& obj, bool on) {
    if (T* o = obj.get()) o->SetActive(on);
}
template <class T>
void Show(T* obj, bool on) {
    if (obj) obj->SetActive(on);
}

}  // namespace engine
