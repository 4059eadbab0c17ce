// The gameplay scene's world population: what the editor would have placed round
// the roads. Paths: "TrafficReleaseZones/Zone1", "Pedestrians/Pedestrian1" and
// "Pedestrians/Pedestrian1Target", "Trees/Row1/Tree01/Leaf1".
#include "scenes/world_build.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "scenes/build.h"
#include "scenes/content.h"
#include "world/NavmeshManager.h"
#include "world/SceneryLayers.h"
#include "world/TrafficAICollision.h"
#include "world/WindEffectOnLeaves.h"
#include "world/differentCameraFar.h"

namespace scenes {

using namespace engine;
using nlohmann::json;

namespace {

// Bounds that keep a typing slip from filling the city with objects.
constexpr int kMaxTreesPerRow = 200, kMaxLeavesPerTree = 16;

// A number as a float; one too large for a float reads as not a number, which the checks refuse.
float ToFloat(double v) { return std::fabs(v) < 1e30 ? static_cast<float>(v) : std::nanf(""); }
// A missing key gives the fallback, while a key holding text instead of a number makes get throw.
float Num(const json& j, const char* key, float otherwise) {
    return j.contains(key) ? ToFloat(j.at(key).get<double>()) : otherwise;
}
// A count; -1 (refused by the checks) for anything that is not a modest whole number.
int Count(const json& j) {
    // The range is tested before the cast, since converting an oversized double to int is
    // undefined. 2.5 is in range but fails the floor test and gives -1.
    const double v = j.get<double>();
    return v >= 0 && v <= 1e6 && v == std::floor(v) ? static_cast<int>(v) : -1;
}
// Needs at least three numbers, as at throws past the end; an oversized one arrives as NaN and is
// left for Finite to refuse.
Vector3 ReadPoint(const json& j) {
    return {ToFloat(j.at(0).get<double>()), ToFloat(j.at(1).get<double>()), ToFloat(j.at(2).get<double>())};
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// 7 gives "07", while 120 keeps its three digits.
std::string Two(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Visits g and all its descendants; a camera that already has the component gets no second one.
void AddCameraDistances(GameObject* g) {
    if (g->GetComponent<Camera>() && !g->GetComponent<differentCameraFar>()) g->AddComponent<differentCameraFar>();
    for (int i = 0; i < g->transform().childCount(); ++i) AddCameraDistances(g->transform().GetChild(i)->gameObject());
}

}  // namespace

// Fills a local WorldData and moves it to `out` only when every check passed, so a failure leaves
// `out` as it was. Values of the wrong JSON type throw from at and get; values out of bounds set
// `error` and return false. `error` must come in empty, because text already in it counts as a
// failure, and when several checks fail the last message is the one kept.
bool ReadWorld(const json& city, WorldData& out, std::string& error) {
    WorldData w;
    for (const auto& z : city.value("trafficReleaseZones", json::array())) {
        WorldData::Zone zone;
        zone.position = ReadPoint(z.at("position"));
        zone.yaw = Num(z, "yaw", 0);
        if (z.contains("size")) zone.size = ReadPoint(z.at("size"));
        w.releaseZones.push_back(zone);
    }
    for (const auto& p : city.value("pedestrians", json::array()))
        w.pedestrians.push_back({ReadPoint(p.at("from")), ReadPoint(p.at("to")), Num(p, "speed", 1.4f)});
    if (city.contains("trees")) {
        const auto& t = city.at("trees");
        if (t.contains("leavesPerTree")) w.leavesPerTree = Count(t.at("leavesPerTree"));
        if (t.contains("wind")) {
            const auto& wind = t.at("wind");
            w.swayAmplitude = Num(wind, "amplitude", w.swayAmplitude);
            w.swayFrequency = Num(wind, "frequency", w.swayFrequency);
            if (wind.contains("direction")) w.windDirection = ReadPoint(wind.at("direction"));
        }
        for (const auto& r : t.value("rows", json::array()))
            w.treeRows.push_back({ReadPoint(r.at("from")), ReadPoint(r.at("to")), Count(r.at("trees"))});
    }
    for (const auto& r : w.treeRows)
        if (r.trees < 1 || r.trees > kMaxTreesPerRow || !Finite(r.from) || !Finite(r.to))
            error = "city.json: a row of trees needs 1 to " + std::to_string(kMaxTreesPerRow) + " trees between two points";
    // The speed test is written as !(speed >= 0) so that NaN fails too; speed < 0 would let it
    // through.
    for (const auto& p : w.pedestrians)
        if (!Finite(p.from) || !Finite(p.to) || !(p.speed >= 0)) error = "city.json: a pedestrian needs two points and a speed";
    for (const auto& z : w.releaseZones)
        if (!Finite(z.position) || !Finite(z.size) || !std::isfinite(z.yaw))
            error = "city.json: a release zone needs a position and a size";
    if (!std::isfinite(w.swayAmplitude) || !std::isfinite(w.swayFrequency) || !Finite(w.windDirection))
        error = "city.json: the wind needs an amplitude, a frequency and a direction";
    if (w.leavesPerTree < 0 || w.leavesPerTree > kMaxLeavesPerTree)
        error = "city.json: leavesPerTree must be 0 to " + std::to_string(kMaxLeavesPerTree);
    if (!error.empty()) return false;
    out = std::move(w);
    return true;
}

// Relies on the bounds ReadWorld has checked for its counts and points. The camera pass comes
// last, so it reaches cameras already in the scene; one added after this call is not covered.
void BuildWorld(const Content& c) {
    const WorldData& w = c.world;

    // Traffic release zones, where the road loops turn off a block's side.
    GameObject* zones = Obj("TrafficReleaseZones");
    for (size_t i = 0; i < w.releaseZones.size(); ++i) {
        const auto& z = w.releaseZones[i];
        GameObject* g = Obj("Zone" + std::to_string(i + 1), zones);
        g->transform().SetPositionAndRotation(z.position, Quaternion::Euler(0, z.yaw, 0));
        auto* box = g->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = z.size;
        // Raised by half its height so the box stands on the zone's position: a height of 4 spans
        // 0 to 4 instead of -2 to 2.
        box->center = {0, z.size.y / 2, 0};
        g->AddComponent<TrafficAICollision>();
    }

    // Pedestrians walking along the pavements by the stops, each to its own target.
    GameObject* people = Obj("Pedestrians");
    for (size_t i = 0; i < w.pedestrians.size(); ++i) {
        const auto& p = w.pedestrians[i];
        GameObject* walker = Obj("Pedestrian" + std::to_string(i + 1), people);
        walker->SetLayer(SceneryLayer::Pedestrians);
        walker->transform().SetPosition(p.from);
        auto* agent = walker->AddComponent<NavMeshAgent>();
        agent->speed = p.speed;
        agent->stoppingDistance = 0.5f;
        // A sibling of the walker, not its child; as a child it would move along with the walker
        // and never be reached.
        GameObject* target = Obj("Pedestrian" + std::to_string(i + 1) + "Target", people);
        target->transform().SetPosition(p.to);
        auto* manager = walker->AddComponent<NavmeshManager>();
        manager->navmeshAgent = walker;
        manager->target = target;
    }

    // Rows of trees along the roads; each row sways its leaves.
    GameObject* trees = Obj("Trees");
    for (size_t r = 0; r < w.treeRows.size(); ++r) {
        const auto& row = w.treeRows[r];
        GameObject* rowObj = Obj("Row" + std::to_string(r + 1), trees);
        // One component serves the whole row: the leaves of all its trees are added to its list
        // below.
        auto* wind = rowObj->AddComponent<WindEffectOnLeaves>();
        wind->swayAmplitude = w.swayAmplitude;
        wind->swayFrequency = w.swayFrequency;
        wind->windDirection = w.windDirection;
        for (int t = 0; t < row.trees; ++t) {
            // Spaces the trees evenly with both ends included: 5 trees stand at 0, 0.25, 0.5, 0.75
            // and 1 of the way. A single tree stands at `from`, which also avoids dividing by
            // zero.
            const float f = row.trees > 1 ? static_cast<float>(t) / static_cast<float>(row.trees - 1) : 0.0f;
            GameObject* tree = Obj("Tree" + Two(t + 1), rowObj);
            tree->SetLayer(SceneryLayer::Trees);
            tree->transform().SetPosition(Vector3::Lerp(row.from, row.to, f));
            // The trunk is solid; the crown is out of a bus's reach.
            auto* trunk = tree->AddComponent<BoxCollider>();
            // Centred at half its height, the box reaches from the ground to 4.2, just under the
            // lowest leaf at 4.5.
            trunk->size = {0.45f, 4.2f, 0.45f};
            trunk->center = {0, 2.1f, 0};
            for (int l = 0; l < w.leavesPerTree; ++l) {
                GameObject* leaf = Obj("Leaf" + std::to_string(l + 1), tree);
                leaf->SetLayer(SceneryLayer::Leaves);
                // Round the crown, each turned its own way.
                const float around = 360.0f * static_cast<float>(l) / static_cast<float>(w.leavesPerTree) + 37.0f * t;
                // With 4 leaves per tree, the second leaf of the second tree is turned 90 + 37 =
                // 127 degrees and sits 1.2 out and 4.9 up. The 37 degrees per tree keep
                // neighbouring crowns from lining up.
                leaf->transform().SetLocalPosition(Quaternion::Euler(0, around, 0) * Vector3{1.2f, 4.5f + 0.4f * l, 0});
                leaf->transform().SetLocalRotation(Quaternion::Euler(0, around, 0));
                wind->leafObjects.push_back(leaf);
            }
        }
    }

    // Roots that belong to another scene handle are skipped, so their cameras are left as they
    // are.
    for (GameObject* root : Engine::Current()->Roots())
        if (root->sceneHandle() == SceneManager::GetActiveScene().handle) AddCameraDistances(root);
}

}  // namespace scenes
