#pragma once
// State that the game's classes hold in statics (flags, events) but that must
// start fresh with every engine, so one test never sees what the last one left:
// the static reads the running engine's copy, made on first use.
#include "engine.h"
#include "object.h"

namespace engine {

template <class T>
T& PerEngine() {
    Engine* e = Engine::Current();
    if (!e) FailEmptyRef("no engine is running");
    return e->GetOrAddService<T>();
}

}  // namespace engine
