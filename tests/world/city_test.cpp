// The world population of the gameplay scene as content/city.json places it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/nav.h"
#include "platform/render.h"
#include "scenes/world_build.h"
#include "tests/support/game_level.h"
#include "world/WindEffectOnLeaves.h"

using namespace engine;
using testing_support::GameLevel;

namespace {
GameObject* Child(GameObject* g, int i) { return g->transform().GetChild(i)->gameObject(); }
}  // namespace

// The driving camera draws leaves and pedestrians to 200 m and trees to 300 m:
// from one spot, a tree 250 m off stands while its leaves are gone.
TEST(CityTest, SmallSceneryEndsSoonerThanTreesSeenFromTheDrivingCamera) {
    GameLevel level;
    level.h.Frame();
    auto* cam = GameLevel::Path("DrivingCamera")->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    GameObject* tree = GameLevel::Path("Trees/Row1/Tree01");
    GameObject* leaf = GameLevel::Path("Trees/Row1/Tree01/Leaf1");
    GameObject* walker = GameLevel::Path("Pedestrians/Pedestrian1");
    ASSERT_TRUE(tree && leaf && walker);
    // Compares plain distance with the layer's cull distance; nothing is rendered and the view
    // direction plays no part.
    auto drawnFrom = [&](Vector3 eye, GameObject* g) {
        return Vector3::Distance(eye, g->transform().position()) <= cam->CullDistance(g->layer());
    };
    const Vector3 treeAt = tree->transform().position();
    // Against limits of 200 m and 300 m, 150 is inside both, 250 lies between them and 320 is past
    // both. The eye is placed relative to the tree, so the 50 m margins at 150 and 250 leave room
    // for the leaf's own offset from it.
    const Vector3 near = treeAt + Vector3{150, 0, 0}, far = treeAt + Vector3{250, 0, 0}, beyond = treeAt + Vector3{320, 0, 0};
    EXPECT_TRUE(drawnFrom(near, tree));
    EXPECT_TRUE(drawnFrom(near, leaf));
    EXPECT_TRUE(drawnFrom(far, tree));
    EXPECT_FALSE(drawnFrom(far, leaf));
    EXPECT_FALSE(drawnFrom(beyond, tree));
    const Vector3 walkerAt = walker->transform().position();
    EXPECT_TRUE(drawnFrom(walkerAt + Vector3{0, 0, 190}, walker));
    EXPECT_FALSE(drawnFrom(walkerAt + Vector3{0, 0, 210}, walker));
    EXPECT_EQ(cam->CullDistance(0), cam->farClipPlane) << "the road and the buses go to the far plane";
}

TEST(CityTest, PedestriansWalkToTheirTargetsAndLeavesSway) {
    GameLevel level;
    GameObject* people = GameLevel::Path("Pedestrians");
    ASSERT_NE(people, nullptr);
    GameObject* leaf = GameLevel::Path("Trees/Row2/Tree05/Leaf2");
    ASSERT_NE(leaf, nullptr);
    // With the default sway of 0.5 sin(t) degrees, this samples near the peak, about 0.5 degrees.
    // The 30 s that follow end near ten pi, where the sway is close to zero, so the two rotations
    // differ by far more than the 0.05 degrees asked for.
    level.h.Run(1.5);
    const Quaternion swayed = leaf->transform().rotation();
    level.h.Run(30);
    int walkers = 0;
    for (int i = 0; i < people->transform().childCount(); ++i) {
        GameObject* g = Child(people, i);
        auto* agent = g->GetComponent<NavMeshAgent>();
        // The targets sit under the same parent as the walkers, so children without an agent are
        // skipped.
        if (!agent) continue;
        ++walkers;
        GameObject* target = GameLevel::Path(("Pedestrians/" + g->name() + "Target").c_str());
        ASSERT_NE(target, nullptr) << g->name();
        // An agent may halt anywhere within its stoppingDistance, so arrival is measured against
        // that, with 0.001 to spare for float rounding.
        EXPECT_LE(Vector3::Distance(g->transform().position(), target->transform().position()),
                  agent->stoppingDistance + 1e-3f)
            << g->name();
    }
    // Without this the loop would pass on a scene that had no agents at all.
    EXPECT_GE(walkers, 3);
    EXPECT_GT(Quaternion::Angle(leaf->transform().rotation(), swayed), 0.05f) << "still swaying";
}

// The world keys of city.json are optional; a value that would fill the city with
// objects or put them nowhere is refused with the file named.
TEST(CityContentTest, WorldKeysAreOptionalAndBadValuesAreRefused) {
    scenes::WorldData w;
    std::string error;
    ASSERT_TRUE(scenes::ReadWorld(nlohmann::json::object(), w, error)) << error;
    EXPECT_TRUE(w.releaseZones.empty() && w.pedestrians.empty() && w.treeRows.empty());

    // Each text is well-formed JSON, so the refusal has to come from ReadWorld. Covered are counts
    // that are too large, zero, negative or fractional, a negative speed, and numbers such as 1e39
    // that a double holds but a float, with its limit near 3.4e38, does not.
    const char* bad[] = {
        R"({"trees": {"rows": [{"from": [0, 0, 0], "to": [10, 0, 0], "trees": 100000}]}})",
        R"({"trees": {"rows": [{"from": [0, 0, 0], "to": [10, 0, 0], "trees": 0}]}})",
        R"({"trees": {"leavesPerTree": -1}})",
        R"({"trees": {"leavesPerTree": 2.5}})",
        R"({"trees": {"rows": [{"from": [0, 0, 0], "to": [10, 0, 0], "trees": 1e40}]}})",
        R"({"trees": {"wind": {"amplitude": 1e300}}})",
        R"({"pedestrians": [{"from": [0, 0, 0], "to": [5, 0, 0], "speed": -2}]})",
        R"({"trafficReleaseZones": [{"position": [0, 0, 1e39]}]})",
    };
    for (const char* text : bad) {
        scenes::WorldData out;
        error.clear();
        EXPECT_FALSE(scenes::ReadWorld(nlohmann::json::parse(text), out, error)) << text;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the error begins with the file name.
        EXPECT_EQ(error.rfind("city.json: ", 0), 0u) << error;
    }
}
