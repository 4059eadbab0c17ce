#pragma once
// State that belongs to one engine (the audio, device and render models, the
// intent bridge, a game class's static flags and events): each static facade reads
// the running engine's copy, made on first use, so nothing outlives its engine and
// one test never sees what the last one left.
#include "engine.h"

namespace engine {

// The running engine's T; the fatal path when no engine is running.
template <class T>
T& PerEngine() {
    return RunningEngine().GetOrAddService<T>();
}

// The same, or null when no engine is running (facades that may be called before one).
template <class T>
T* PerEngineIfRunning() {
    Engine* e = Engine::Current();
    return e ? &e->GetOrAddService<T>() : nullptr;
}

}  // namespace engine
