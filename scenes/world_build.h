#pragma once
// Reading and building the city's world population (scenes/world_build.cpp).
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "scenes/world_data.h"

namespace scenes {

struct Content;

// Reads the world keys of city.json (each optional); false with a message on a bad value.
bool ReadWorld(const nlohmann::json& city, WorldData& out, std::string& error);
// Places the release zones, pedestrians and trees, and gives every camera of the
// scene its draw distances. Call once the scene's cameras exist.
void BuildWorld(const Content& c);

}  // namespace scenes
