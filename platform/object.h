#pragma once
// Generational handles. Every scene object and component is registered under an
// id of (index, generation); a Ref reads empty once its target is destroyed, so
// anything kept past the current call (statics, listeners, callbacks) is safe.
#include <cstdint>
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

[[noreturn]] void FailEmptyRef(std::string_view what);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Object*>(p)->Id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : id_(o.Id()) {}

    T* get() const { return static_cast<T*>(ObjectRegistry::Resolve(id_)); }
    T* operator->() const {
        T* p = get();
        if (!p) FailEmptyRef("dereferenced an empty or destroyed reference");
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
