#include "menus/dontDestryOnLoad.h"

void dontDestryOnLoad::Awake() {
    // A reloaded launch scene brings a fresh copy; the first one keeps the flags.
    if (instance) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
}

void dontDestryOnLoad::Start() { engine::DontDestroyOnLoad(gameObject()); }
