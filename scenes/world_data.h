#pragma once
// The city's world population from content/city.json: traffic release zones,
// pedestrians and the rows of trees along the roads, with the wind in their leaves.
#include <vector>

#include "platform/math.h"

namespace scenes {

struct WorldData {
    struct Zone {
        engine::Vector3 position;
        float yaw = 0;
        engine::Vector3 size{12, 4, 12};
    };
    struct Walker {
        engine::Vector3 from, to;
        float speed = 1.4f;  // m/s
    };
    struct TreeRow {
        engine::Vector3 from, to;  // the first and the last tree
        int trees = 0;
    };
    std::vector<Zone> releaseZones;
    std::vector<Walker> pedestrians;
    std::vector<TreeRow> treeRows;
    int leavesPerTree = 3;
    float swayAmplitude = 0.5f, swayFrequency = 1;
    engine::Vector3 windDirection{1, 0, 0};
};

}  // namespace scenes
