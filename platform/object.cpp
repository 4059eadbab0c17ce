/*
 * Hands out the ids behind weak handles and holds the fatal-error path. An Object registers itself
 * on construction and releases its slot on destruction; MarkDead may come between, after which
 * Resolve gives null while ResolveMarked still finds the memory. Each release changes the slot's
 * generation, so an old id cannot reach the slot's next owner.
 */
#include "object.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "log.h"

namespace engine {
namespace {
struct Slot {
    Object* ptr = nullptr;
    uint32_t generation = 1;
    bool alive = false;
};
struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 is the empty id
    std::vector<uint32_t> free;
    size_t live = 0;
};
Registry& R() {
    static Registry r;
    return r;
}
}  // namespace

Object::Object() : id_(ObjectRegistry::Register(this)) {}
Object::~Object() { ObjectRegistry::Release(id_); }
bool Object::IsAlive() const { return ObjectRegistry::Resolve(id_) != nullptr; }

ObjectId ObjectRegistry::Register(Object* obj) {
    auto& r = R();
    uint32_t index;
    if (!r.free.empty()) {
        index = r.free.back();
        r.free.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back(Slot{});
    }
    // Taken after the push_back above, which may move the slots.
    Slot& s = r.slots[index];
    s.ptr = obj;
    s.alive = true;
    ++r.live;
    return ObjectId{index, s.generation};
}

void ObjectRegistry::MarkDead(ObjectId id) {
    auto& r = R();
    if (id.index == 0 || id.index >= r.slots.size()) return;
    Slot& s = r.slots[id.index];
    // The alive test makes a second mark harmless, so `live` drops once per object.
    if (s.generation == id.generation && s.alive) {
        s.alive = false;
        --r.live;
    }
}

void ObjectRegistry::Release(ObjectId id) {
    auto& r = R();
    if (id.index == 0 || id.index >= r.slots.size()) return;
    Slot& s = r.slots[id.index];
    if (s.generation != id.generation) return;
    // An object marked dead earlier has already been taken off the count.
    if (s.alive) --r.live;
    s.ptr = nullptr;
    s.alive = false;
    // If id (5, 1) is released, slot 5 goes to generation 2 and the old id stops matching.
    // Wrapping skips 0, the generation of a default id.
    if (++s.generation == 0) s.generation = 1;
    r.free.push_back(id.index);
}

Object* ObjectRegistry::Resolve(ObjectId id) {
    auto& r = R();
    // Index 0 needs no test here, because slot 0 is never alive.
    if (id.index >= r.slots.size()) return nullptr;
    const Slot& s = r.slots[id.index];
    return (s.alive && s.generation == id.generation) ? s.ptr : nullptr;
}

Object* ObjectRegistry::ResolveMarked(ObjectId id) {
    auto& r = R();
    if (id.index == 0 || id.index >= r.slots.size()) return nullptr;
    const Slot& s = r.slots[id.index];
    return s.generation == id.generation ? s.ptr : nullptr;
}

size_t ObjectRegistry::LiveCount() { return R().live; }

namespace {
void ReportFatal(std::string_view what) {
    Debug::LogError(what);
    std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(what.size()), what.data());
}
FatalHandler& Handler() {
    static FatalHandler h = ReportFatal;
    return h;
}
}  // namespace

void Fatal(std::string_view what) {
    // A copy: the handler may install another while it runs.
    FatalHandler h = Handler();
    h(what);
    // Reached only if the handler returns; one that throws leaves by its exception.
    std::abort();
}

FatalHandler SetFatalHandler(FatalHandler handler) {
    FatalHandler old = std::move(Handler());
    Handler() = handler ? std::move(handler) : FatalHandler(ReportFatal);
    return old;
}

}  // namespace engine
