#pragma once
// What the scenes look like: shapes and colours on the objects the builders made
// (the bus's body, windows, wheels and door; traffic cars; stops, fuel stations,
// passengers; the guidance arrows; the streets and buildings of the city; the
// garage and the avatar stage), and the cameras' framing. Read from
// content/looks.json. Each builder calls its Dress function once, at its end.
// Besides what a host draws, the city it lays out is solid where it looks solid
// (buildings, kerbs, trees, the wall round its edge) and carries the street grid
// that the guidance and the drivers find their way on.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/math.h"

namespace scenes {

struct Content;

struct BusLook {
    engine::Color body, stripe;
};

struct WeatherLook {
    engine::Color sky, fog, ground, trees;
};

struct LooksData {
    std::vector<BusLook> buses;  // one per bus; missing ones take the first
    float roadSpacing = 120, roadWidth = 14;
    engine::Vector2 roadMin{-600, -480}, roadMax{600, 720};  // x and z
    engine::Color ground{0.36f, 0.56f, 0.3f, 1};
    int buildingsPerSide = 3;
    float minHeight = 8, maxHeight = 40;
    std::vector<engine::Color> buildingColors, trafficColors, avatarColors;
    std::vector<WeatherLook> weathers;  // by weather index
};

// Reads looks.json; on failure false with a message naming the file.
bool LoadLooks(const std::filesystem::path& dir, LooksData& out, std::string& error);

void DressGameplayScene(const Content& content);
void DressMenuScene(const Content& content);

}  // namespace scenes
