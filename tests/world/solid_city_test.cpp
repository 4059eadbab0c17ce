// The city of the gameplay scene is solid where it looks solid, and nowhere a trap.
#include <gtest/gtest.h>

#include "platform/physics.h"
#include "platform/streets.h"
#include "tests/support/game_level.h"

using namespace engine;
using testing_support::GameContent;
using testing_support::GameLevel;

namespace {

// A bus's box, standing on the ground at `at`, heading `yaw`.
OrientedBox BusBox(Vector3 at, float yaw) {
    return OrientedBox::From(at + Vector3{0, 1.6f, 0}, Quaternion::Euler(0, yaw, 0), {1.25f, 1.6f, 6});
}

const StreetGrid& Grid() { return StreetMap::Current()->grid; }

// Only the city itself: the bus and the traffic out of the way.
void CityAlone(GameLevel& l) {
    l.gm->Bus()->SetActive(false);
    GameLevel::Path("Traffic")->SetActive(false);
}

}  // namespace

// Driven at a building, a body stops at its wall and ends outside it.
TEST(SolidCity, ABuildingStopsABody) {
    GameLevel l;
    GameObject* house = GameLevel::Path("World/Blocks/Block1/Building1");
    ASSERT_NE(house, nullptr);
    auto* wall = house->GetComponent<BoxCollider>();
    ASSERT_NE(wall, nullptr);
    // The building alone: its block's kerb, in front of it, would stop the body first.
    house->parent()->GetComponent<BoxCollider>()->SetEnabled(false);
    const OrientedBox b = wall->worldBox();
    // Ten metres out from the building's street face, running at it at 15 m/s.
    const Vector3 face = b.axis[2];
    GameObject* car = GameObject::Create("Runner");
    car->transform().SetPositionAndRotation(b.center + face * (b.half.z + 10) - Vector3{0, b.center.y, 0},
                                            Quaternion::Euler(0, std::atan2(-face.x, -face.z) * kRadToDeg, 0));
    auto* body = car->AddComponent<Rigidbody>();
    auto* box = car->AddComponent<BoxCollider>();
    box->size = {1.8f, 1.5f, 4};
    box->center = {0, 0.75f, 0};
    l.h.Frame();
    for (int i = 0; i < 120; ++i) {
        body->velocity = face * -15.0f;
        l.h.Frame();
    }
    EXPECT_FALSE(box->worldBox().Overlaps(OrientedBox::From(b.center, house->transform().rotation(),
                                                              b.half - Vector3{0.1f, 0.1f, 0.1f})));
    // It stands at the wall, not beyond it or short of it.
    const float out = Vector3::Dot(car->transform().position() - b.center, face);
    EXPECT_GT(out, b.half.z);
    EXPECT_LT(out, b.half.z + 6);
}

// No bus fits anywhere inside a block (its kerb keeps it on the streets), while
// along every street and at every junction a bus stands clear of everything solid.
TEST(SolidCity, NoGapInsideABlockAndTheStreetsAreClear) {
    GameLevel l;
    CityAlone(l);
    const StreetGrid& g = Grid();
    ASSERT_FALSE(g.empty());
    for (size_t i = 0; i + 1 < g.xs.size(); ++i)
        for (size_t k = 0; k + 1 < g.zs.size(); ++k) {
            // Points every 9 m between the kerbs, from just inside them.
            for (float x = g.xs[i] + g.width / 2 + 1; x < g.xs[i + 1] - g.width / 2; x += 9)
                for (float z = g.zs[k] + g.width / 2 + 1; z < g.zs[k + 1] - g.width / 2; z += 9)
                    ASSERT_TRUE(Physics::CheckBox(BusBox({x, 0, z}, (x + z) > 0 ? 0.0f : 90.0f)))
                        << "a bus fits inside the block at " << x << ", " << z;
        }
    for (float x : g.xs)
        for (float z = g.zs.front(); z <= g.zs.back(); z += 10)
            EXPECT_FALSE(Physics::CheckBox(BusBox({x, 0, z}, 0))) << "the street at " << x << ", " << z;
    for (float z : g.zs)
        for (float x = g.xs.front(); x <= g.xs.back(); x += 10)
            EXPECT_FALSE(Physics::CheckBox(BusBox({x, 0, z}, 90))) << "the street at " << x << ", " << z;
    // Beyond the outer streets a wall: the grass outside leads nowhere.
    EXPECT_TRUE(Physics::CheckBox(BusBox({g.xs.front() - g.width / 2 - 2, 0, 0}, 0)));
    EXPECT_TRUE(Physics::CheckBox(BusBox({0, 0, g.zs.back() + g.width / 2 + 2}, 90)));
}

// Every level starts, stops and finishes on a street, where a bus stands clear.
TEST(SolidCity, EveryLevelsStartStopsAndFinishAreOnTheStreets) {
    GameLevel l;
    CityAlone(l);
    const StreetGrid& g = Grid();
    const auto& levels = GameContent().levels;
    ASSERT_EQ(levels.size(), 40u);
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& d = levels[i];
        for (const scenes::Pose* p : {&d.start, &d.pickup, &d.pickupBusPose, &d.dropoff, &d.finish}) {
            EXPECT_TRUE(g.OnStreet(p->position)) << "level " << i + 1;
            EXPECT_FALSE(Physics::CheckBox(BusBox(p->position, p->yaw))) << "level " << i + 1;
        }
    }
    for (const scenes::Pose& s : GameContent().fuelStations) {
        EXPECT_TRUE(g.OnStreet(s.position));
        // A bus drives through the station between its posts.
        EXPECT_FALSE(Physics::CheckBox(BusBox(s.position, s.yaw)));
    }
}
