#pragma once
// Scene listings: every object of a scene by path, whether it is shown, its
// components, and what each button calls, so a scenario writer can find paths.
#include <functional>
#include <iosfwd>
#include <optional>

namespace app {

// Prints the objects of the running engine's active scene, then those kept
// across loads, one line each, depth first in sibling order.
void PrintSceneTree(std::ostream& out);

// Builds the scene with `buildIndex` (every registered scene when empty), each
// in a fresh engine with a fresh store, loads it, ticks one frame and prints its
// tree. `registerScenes` registers the scenes with the engine it is called in.
// Returns 1 when `buildIndex` is not a registered scene.
int ListScenes(std::optional<int> buildIndex, const std::function<void()>& registerScenes, std::ostream& out,
               std::ostream& err);

}  // namespace app
