/*
 * Keeps a street route from the player's bus to one stop and presents it as a floating arrow, road
 * markings, a minimap line and a distance text. Each LateUpdate first runs Follow, which plans a
 * new way or moves the cursor along the current one, then refreshes metresLeft_ and pointing_. The
 * display steps read those results, so Follow has to come first. A new way also lays the markings
 * again, since they refer to points of way_ by index.
 */
#include "world/RouteGuide.h"

#include <cmath>
#include <string>

#include "platform/physics.h"
#include "platform/minimap.h"
#include "platform/time.h"
#include "platform/vehicle.h"

using namespace engine;

namespace {

Vector3 Flat(Vector3 v) {
    v.y = 0;
    return v;
}

// Unit vector on the ground, or zero when the points are within 0.1 mm of each other, which avoids
// a division by zero.
Vector3 Direction(const Vector3& from, const Vector3& to) {
    const Vector3 d = Flat(to - from);
    const float m = d.Magnitude();
    return m > 1e-4f ? d / m : Vector3{};
}

// Degrees from +z towards +x: (0,0,1) gives 0 and (1,0,0) gives 90.
float Yaw(const Vector3& d) { return std::atan2(d.x, d.z) * kRadToDeg; }

}  // namespace

// Emptying way_ makes the next Follow plan afresh, and -1 matches no rounded distance, so the text
// is written again.
void RouteGuide::OnEnable() {
    way_.clear();
    cursor_ = {};
    wrongWay_ = 0;
    reroutes_ = -1;
    shownMetres_ = -1;
    placed_ = false;
    pointing_ = {};
}

void RouteGuide::Reroute(const Vector3& from, const Vector3& heading) {
    StreetMap* map = StreetMap::Current();
    GameObject* stop = target.get();
    if (!map || !stop) return;
    map->grid.Route(from, heading, stop->transform().position(), way_);
    cursor_ = {};
    // Places the new cursor at once, because Follow reads the remaining distance from it in the
    // same frame.
    cursor_.Update(way_, from);
    wrongWay_ = 0;
    ++reroutes_;
    if (auto* route = GetComponent<MinimapRoute>()) {
        route->points.assign(way_.begin(), way_.end());
        route->color = color;
    }
    LayMarkings();
}

void RouteGuide::LayMarkings() {
    const StreetMap* map = StreetMap::Current();
    const float width = map ? map->grid.width : 14;
    laid_ = 0;
    markingAt_.clear();
    // The end points are left out: a turn needs a segment on both sides.
    for (size_t i = 1; i + 1 < way_.size() && laid_ < turnArrows.size(); ++i) {
        // A turn where the bus already stands needs no marking: the arrow shows it.
        if (Vector3::Distance(Flat(way_[i]), Flat(way_[0])) < width) continue;
        const Vector3 in = Direction(way_[i - 1], way_[i]), out = Direction(way_[i], way_[i + 1]);
        GameObject* mark = turnArrows[laid_].get();
        if (!mark) continue;
        // Heading +z (0,0,1) and leaving along +x (1,0,0) gives 1, a right turn.
        const bool right = in.z * out.x - in.x * out.z > 0;
        // With a width of 14 and markingBefore at 12, the marking lies 19 m before the junction's
        // centre.
        Vector3 at = Flat(way_[i]) - in * (width / 2 + markingBefore);
        mark->transform().SetPositionAndRotation(at, Quaternion::Euler(0, Yaw(in), 0));
        if (mark->transform().childCount() > 0)
            mark->transform().GetChild(0)->SetLocalRotation(Quaternion::Euler(0, right ? 90.0f : -90.0f, 0));
        markingAt_.push_back(i);
        ++laid_;
    }
}

bool RouteGuide::Follow() {
    VehicleController* bus = PlayerVehicle::Current();
    GameObject* stop = target.get();
    StreetMap* map = StreetMap::Current();
    if (!bus || !stop || !map || map->grid.empty()) return false;
    const Transform& bt = bus->transform();
    const Vector3 pos = bt.position();
    const Vector3 fwd = Direction({}, bt.forward());
    const Vector3 goal = stop->transform().position();

    // Also catches a target that has moved more than 1 m from the way's end.
    if (way_.size() < 2 || Vector3::Distance(Flat(way_.back()), Flat(goal)) > 1) {
        Reroute(pos, fwd);
    } else {
        cursor_.Update(way_, pos);
        const bool outside = cursor_.offset > map->grid.width / 2 + leaveMargin;
        const Vector3 along = Direction(way_[cursor_.segment], way_[cursor_.segment + 1]);
        const Rigidbody* body = bus->GetComponent<Rigidbody>();
        // Signed speed along the nose, so a bus that is standing or reversing never counts as
        // driving against the way.
        const float forwards = body ? Vector3::Dot(body->velocity, fwd) : 0;
        // Facing against the way and driving on: a U-turn or a wrong street.
        const bool against = Vector3::Dot(fwd, along) < -0.5f && forwards > 2;
        // Must build up without a break; one frame of not going against the way resets it.
        wrongWay_ = against ? wrongWay_ + Time::DeltaTime() : 0;
        if (outside || wrongWay_ > wrongWaySeconds) Reroute(pos, fwd);
    }
    if (way_.size() < 2) return false;
    metresLeft_ = cursor_.Remaining(way_);

    Vector3 aim = cursor_.PointAhead(way_, lookAhead);
    if (Vector3::Distance(Flat(pos), Flat(goal)) < lookAhead) aim = goal;
    // When the bus is right on the aim point, the last direction is kept.
    if (const Vector3 d = Direction(pos, aim); d.SqrMagnitude() > 0) pointing_ = d;
    return true;
}

void RouteGuide::LateUpdate() {
    const bool following = Follow();
    GameObject* a = arrow.get();
    if (a && a->activeSelf() != following) a->SetActive(following);
    // Makes the arrow snap to its heading when it next appears, instead of swinging from an old
    // one.
    if (!following) placed_ = false;
    for (size_t k = 0; k < turnArrows.size(); ++k) {
        GameObject* mark = turnArrows[k].get();
        if (!mark) continue;
        // Shown until the bus has passed its junction.
        const bool shown = following && k < laid_ && cursor_.segment < markingAt_[k];
        if (mark->activeSelf() != shown) mark->SetActive(shown);
    }
    if (!following) return;

    if (a) {
        const Transform& bt = PlayerVehicle::Current()->transform();
        const Vector3 fwd = Direction({}, bt.forward());
        Transform& t = a->transform();
        const float want = Yaw(pointing_);
        // The arrow swings to a new direction quickly but not in one frame.
        const float now = yaw_;
        // Exponential easing keeps the swing equally fast at any frame rate: about 15% of the
        // remaining angle per frame at 60 fps.
        const float k = 1 - std::exp(-10 * Time::DeltaTime());
        yaw_ = placed_ ? now + DeltaAngle(now, want) * k : want;
        placed_ = true;
        t.SetPositionAndRotation(Flat(bt.position()) + fwd * arrowAhead + Vector3{0, arrowHeight, 0},
                                 Quaternion::Euler(-arrowTilt, yaw_, 0));
    }
    if (Text* text = distanceText.get()) {
        // Rounds to the nearest ten, so 347 shows as 350, and the text changes only when that
        // figure does.
        const int metres = static_cast<int>(std::lround(metresLeft_ / 10)) * 10;
        if (metres != shownMetres_) {
            shownMetres_ = metres;
            text->text = std::to_string(metres) + " m";
        }
    }
}
