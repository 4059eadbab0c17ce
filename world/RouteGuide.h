#pragma once
// Guidance to one stop, on the level's route object of its leg (to the pick-up, the
// drop-off or the finish), so it shows while that leg does. It works out the way
// along the streets from the bus to the stop, and again whenever the bus leaves it
// (a wrong turn, a detour, a U-turn); it floats an arrow ahead of the bus pointing
// along the way, lays an arrow on the road before each junction where the way
// turns, draws the way on the minimap and writes the metres left on the screen.
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/streets.h"
#include "platform/ui.h"

class RouteGuide : public engine::Component {
public:
    ENGINE_COMPONENT(RouteGuide)
    engine::Ref<engine::GameObject> target;  // the stop
    engine::Color color = engine::Color::White();
    engine::Ref<engine::GameObject> arrow;    // floats ahead of the bus, pointing along +z
    std::vector<engine::Ref<engine::GameObject>> turnArrows;  // markings laid before the turns, in order
    engine::Ref<engine::Text> distanceText;   // "350 m"

    // Where the arrow floats: this far ahead of the bus's centre, this high, its
    // nose raised this many degrees so that its face turns to the camera behind.
    float arrowAhead = 12, arrowHeight = 5, arrowTilt = 35;
    // The arrow points at the way this far on from the bus (or at the stop, if
    // nearer): about a bus's turning radius, so that it swings into a turn just
    // where a bus should start to turn, not sooner.
    float lookAhead = 16;
    // A bus this far outside the street's kerbs, or going against the way this long,
    // has left it.
    float leaveMargin = 4, wrongWaySeconds = 1.5f;
    // Markings lie this far before the junction's edge.
    float markingBefore = 12;

    const std::vector<engine::Vector3>& way() const { return way_; }
    // Where the arrow points, on the ground (unit length; zero before the first way).
    engine::Vector3 pointing() const { return pointing_; }
    float metresLeft() const { return metresLeft_; }
    int reroutes() const { return reroutes_; }

    void OnEnable() override;
    void LateUpdate() override;

private:
    bool Follow();
    void Reroute(const engine::Vector3& from, const engine::Vector3& heading);
    void LayMarkings();
    std::vector<engine::Vector3> way_;
    engine::RouteCursor cursor_;
    engine::Vector3 pointing_;
    float metresLeft_ = 0, wrongWay_ = 0;
    int reroutes_ = -1;  // the first way is no re-route
    int shownMetres_ = -1;
    bool placed_ = false;
    float yaw_ = 0;  // the arrow's heading as shown  // the arrow has been put ahead of the bus since it was shown
    size_t laid_ = 0;        // markings in use
    std::vector<size_t> markingAt_;  // the way's point each marking belongs to
};
