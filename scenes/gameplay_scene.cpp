#include "scenes/scenes.h"

namespace scenes {

// Filled in with the scene's objects.
void BuildGameplayScene(const Content&) {}

}  // namespace scenes
