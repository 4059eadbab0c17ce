// The way along a street grid, and following it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/streets.h"

using namespace engine;

namespace {

// Streets every 120 m from -240 to 240 both ways, 14 m wide: a 4 by 4 block city.
StreetGrid City() { return StreetGrid::Regular({-240, -240}, {240, 240}, 120, 14); }

float Length(const std::vector<Vector3>& way) {
    float l = 0;
    for (size_t i = 1; i < way.size(); ++i) l += Vector3::Distance(way[i - 1], way[i]);
    return l;
}

void ExpectWay(const std::vector<Vector3>& got, const std::vector<Vector3>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 0.01f) << "point " << i;
        EXPECT_NEAR(got[i].z, want[i].z, 0.01f) << "point " << i;
    }
}

struct WayCase {
    const char* name;
    Vector3 from, heading, to;
    std::vector<Vector3> way;
};
void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }

class StreetWay : public ::testing::TestWithParam<WayCase> {};

TEST_P(StreetWay, IsTheShortestWayAsABusDrivesIt) {
    const WayCase& c = GetParam();
    std::vector<Vector3> way;
    ASSERT_TRUE(City().Route(c.from, c.heading, c.to, way));
    ExpectWay(way, c.way);
}

INSTANTIATE_TEST_SUITE_P(
    Trips, StreetWay,
    ::testing::Values(
        // Up one street and along another: one turn, never a staircase of them.
        WayCase{"an L", {-120, 0, -200}, {0, 0, 1}, {60, 0, 120}, {{-120, 0, -200}, {-120, 0, 120}, {60, 0, 120}}},
        // Straight on along the street it faces.
        WayCase{"straight on", {0, 0, -200}, {0, 0, 1}, {0, 0, 180}, {{0, 0, -200}, {0, 0, 180}}},
        // After a wrong turn past the junction where the way turned: on to the next
        // junction and back round, never a U-turn.
        WayCase{"after a wrong turn",
                {-120, 0, 170},
                {0, 0, 1},
                {60, 0, 120},
                {{-120, 0, 170}, {-120, 0, 240}, {0, 0, 240}, {0, 0, 120}, {60, 0, 120}}},
        // Standing in a junction the bus cannot turn in its own length: it goes on
        // across and comes back round.
        WayCase{"from a junction",
                {120, 0, 0},
                {1, 0, 0},
                {120, 0, -100},
                {{120, 0, 0}, {240, 0, 0}, {240, 0, -120}, {120, 0, -120}, {120, 0, -100}}},
        WayCase{"from a junction, with no heading to keep", {120, 0, 0}, {}, {120, 0, -100}, {{120, 0, 0}, {120, 0, -100}}}));

// Facing away from a stop just behind: round the block, not a U-turn on the street.
TEST(StreetGrid, GoesRoundTheBlockRatherThanTurnOnTheSpot) {
    std::vector<Vector3> way;
    ASSERT_TRUE(City().Route({0, 0, 60}, {0, 0, 1}, {0, 0, 20}, way));
    ASSERT_GE(way.size(), 3u);
    EXPECT_NEAR(way[1].z, 120, 0.01f);  // on the way it faces first
    EXPECT_EQ(way.back(), (Vector3{0, 0, 20}));
    EXPECT_NEAR(Length(way), 60 + 120 + 120 + 120 + 20, 0.01f);
    // With no heading to keep, the stop is just there.
    ASSERT_TRUE(City().Route({0, 0, 60}, {}, {0, 0, 20}, way));
    EXPECT_NEAR(Length(way), 40, 0.01f);
}

TEST(StreetGrid, SnapsToTheNearestCentreLineAndKnowsTheKerbs) {
    const StreetGrid g = City();
    EXPECT_EQ(g.Snap({-117, 0, 50}), (Vector3{-120, 0, 50}));
    EXPECT_EQ(g.Snap({40, 0, 123}), (Vector3{40, 0, 120}));
    EXPECT_TRUE(g.OnStreet({-114, 0, 50}));
    EXPECT_FALSE(g.OnStreet({-100, 0, 50}));  // inside a block
    EXPECT_FALSE(g.OnStreet({300, 0, 0}));    // outside the city
    std::vector<Vector3> way;
    EXPECT_FALSE(StreetGrid{}.Route({}, {}, {10, 0, 10}, way));
    EXPECT_TRUE(way.empty());
}

TEST(RouteCursor, FollowsTheWayInOrderAndMeasuresWhatIsLeft) {
    const std::vector<Vector3> way{{0, 0, 0}, {0, 0, 100}, {50, 0, 100}};
    RouteCursor c;
    c.Update(way, {2, 0, 40});
    EXPECT_EQ(c.segment, 0u);
    EXPECT_NEAR(c.along, 40, 1e-3f);
    EXPECT_NEAR(c.offset, 2, 1e-3f);
    EXPECT_NEAR(c.Remaining(way), 110, 1e-3f);
    const Vector3 ahead = c.PointAhead(way, 70);  // round the corner
    EXPECT_NEAR(ahead.x, 10, 1e-3f);
    EXPECT_NEAR(ahead.z, 100, 1e-3f);
    c.Update(way, {30, 0, 98});
    EXPECT_EQ(c.segment, 1u);
    EXPECT_NEAR(c.Remaining(way), 20, 1e-3f);
    // It never goes back to a stretch already driven.
    c.Update(way, {0, 0, 10});
    EXPECT_EQ(c.segment, 1u);
    EXPECT_EQ(c.PointAhead(way, 500), (Vector3{50, 0, 100}));
    EXPECT_NEAR(Length(way), 150, 1e-3f);
}

}  // namespace
