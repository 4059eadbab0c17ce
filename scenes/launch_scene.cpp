#include "scenes/scenes.h"

namespace scenes {

// Filled in with the scene's objects.
void BuildLaunchScene(const Content&) {}

}  // namespace scenes
