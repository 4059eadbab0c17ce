// The route guidance of day level 1, as a player sees it: the arrow ahead of the
// bus, the way on the minimap, the turn markings and the metres left.
#include <gtest/gtest.h>

#include "platform/present.h"
#include "platform/vehicle.h"
#include "tests/support/game_level.h"
#include "world/RouteGuide.h"

using namespace engine;
using testing_support::GameLevel;

namespace {

struct Leg {
    GameObject* route;  // the level's route object, its legs as children
    RouteGuide* Shown(int k) {
        for (int i = 0; i < route->transform().childCount(); ++i)
            route->transform().GetChild(i)->gameObject()->SetActive(i == k);
        return route->transform().GetChild(k)->gameObject()->GetComponent<RouteGuide>();
    }
};

const Drawable* ArrowDrawn(const FrameView& v) {
    for (const Drawable& d : v.drawables)
        if (d.shape == Shape::Arrow && d.position.y > 2) return &d;
    return nullptr;
}

void PlaceBus(GameObject* bus, Vector3 at, float yaw) {
    bus->transform().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
}

}  // namespace

// Green to the pick-up, blue to the drop-off, gold to the finish: the arrow and the
// way on the minimap take the colour of the stop they lead to.
TEST(RouteGuide, TheArrowAndTheWayTakeTheColourOfTheNextStop) {
    GameLevel l;
    Leg leg{l.gm->arrowPrintsOnEachLevel[0].get()};
    GameObject* stops[3] = {l.gm->firstTriggerCube[0].get(), l.gm->secondTriggerCube[0].get(),
                            l.gm->thirdTriggerCube[0].get()};
    const Color want[3] = {{0.2f, 0.9f, 0.3f, 1}, {0.2f, 0.6f, 1, 1}, {1, 0.78f, 0.1f, 1}};
    Presenter p;
    for (int k = 0; k < 3; ++k) {
        RouteGuide* guide = leg.Shown(k);
        ASSERT_NE(guide, nullptr);
        EXPECT_EQ(guide->target.get(), stops[k]);
        l.h.Frame();
        const FrameView& v = p.Build({1280, 720});
        const Drawable* arrow = ArrowDrawn(v);
        ASSERT_NE(arrow, nullptr) << "leg " << k;
        EXPECT_EQ(arrow->color, want[k]) << "leg " << k;
        EXPECT_EQ(v.minimap.routeColor, want[k]) << "leg " << k;
        ASSERT_GE(v.mapRoute.size(), 2u);
        EXPECT_LT(Vector3::Distance(v.mapRoute.back(), stops[k]->transform().position()), 0.01f);
    }
}

// The drop-off of level 1 from its pick-up is an L: up the street, one turn at the
// junction, marked on the road before it. Driven straight past that junction, the
// way is worked out again from where the bus is and never asks for a U-turn.
TEST(RouteGuide, AnLShapedTripAndAWrongTurn) {
    GameLevel l;
    GameObject* bus = l.gm->Bus();
    PlaceBus(bus, {-120, 0, -110}, 0);  // leaving the pick-up, heading north
    RouteGuide* guide = Leg{l.gm->arrowPrintsOnEachLevel[0].get()}.Shown(1);
    l.h.Frame();
    ASSERT_EQ(guide->way().size(), 3u);
    EXPECT_NEAR(guide->way()[1].x, -120, 0.01f);
    EXPECT_NEAR(guide->way()[1].z, 0, 0.01f);
    EXPECT_NEAR(guide->metresLeft(), 110 + 130, 0.5f);
    EXPECT_EQ(GameLevel::Path("HUD/MiniMap/Distance")->GetComponent<Text>()->text, "240 m");
    EXPECT_EQ(guide->reroutes(), 0);
    // The arrow points up the street; the turn is marked on the road before the junction.
    EXPECT_GT(guide->pointing().z, 0.99f);
    GameObject* mark = GameLevel::Path("Levels/Level01/Route/ToDropoff/Turn1");
    ASSERT_TRUE(mark && mark->activeInHierarchy());
    EXPECT_NEAR(mark->transform().position().x, -120, 0.01f);
    EXPECT_LT(mark->transform().position().z, -7);
    EXPECT_GT(mark->transform().position().z, -40);
    // Close to the junction the arrow swings into the turn (west, to the left).
    PlaceBus(bus, {-120, 0, -8}, 0);
    l.h.Frames(30);
    EXPECT_LT(guide->pointing().x, -0.5f);
    EXPECT_EQ(guide->reroutes(), 0);

    // Straight on past the junction instead.
    PlaceBus(bus, {-120, 0, 40}, 0);
    l.h.Frame();
    EXPECT_EQ(guide->reroutes(), 1);
    const std::vector<Vector3> way = guide->way();
    ASSERT_GE(way.size(), 3u);
    EXPECT_NEAR(way[1].z, 120, 0.01f) << "on to the next junction, not turning round";
    EXPECT_LT(Vector3::Distance(way.back(), l.gm->secondTriggerCube[0]->transform().position()), 0.01f);
    EXPECT_GT(guide->pointing().z, 0.9f);
    EXPECT_FALSE(mark->activeInHierarchy() && mark->transform().position().z < 0) << "the old marking is gone";
}
