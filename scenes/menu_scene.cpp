#include "scenes/scenes.h"

namespace scenes {

// Filled in with the scene's objects.
void BuildMenuScene(const Content&) {}

}  // namespace scenes
