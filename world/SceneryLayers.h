#pragma once
// The object layers of the city's scenery that the cameras draw only so far
// (differentCameraFar holds the distances). Every other layer is drawn up to the far plane.
namespace SceneryLayer {
inline constexpr int Leaves = 8;        // leaves and other small scenery: 200 m
inline constexpr int Trees = 10;        // trees, buildings and the traffic: 300 m
inline constexpr int Pedestrians = 11;  // people on the pavements: 200 m
}  // namespace SceneryLayer
