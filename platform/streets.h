#pragma once
// A city laid out as a street grid: straight two-way streets along x and along z
// that cross at junctions, and the shortest way along them between two points as
// a bus drives it. A bus cannot turn on the spot, so the way starts in the
// direction it faces unless turning round is worth a long detour, and each turn
// counts a little against a way, so of two ways as long the one with fewer turns
// wins (an L rather than a staircase).
//
// A way is a polyline on the ground: where it starts, each junction where it
// turns, where it ends. RouteCursor follows a driver along one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "math.h"
#include "object.h"
#include "scene.h"

namespace engine {

class StreetGrid {
public:
    // Centre lines, ascending: the streets along z stand at these x, the streets
    // along x at these z. Each street runs from the first crossing line to the last.
    std::vector<float> xs, zs;
    float width = 14;  // kerb to kerb

    // What a way is charged for, in metres of driving.
    static constexpr float kTurnCost = 30;
    static constexpr float kTurnRoundCost = 2000;

    // Streets every `spacing` from `min` to `max` (x and z) in both directions.
    static StreetGrid Regular(Vector2 min, Vector2 max, float spacing, float width);
    bool empty() const { return xs.empty() || zs.empty(); }

    // The nearest point on a street's centre line (p itself on an empty grid).
    Vector3 Snap(const Vector3& p) const;
    // True when p lies on a street, within half its width plus `margin`.
    bool OnStreet(const Vector3& p, float margin = 0) const;

    // The way along the streets from `from`, facing `heading` (on the ground; zero
    // for any way), to `to`, into `out` (emptied first): `from`, the junctions where
    // it turns, `to`. False, with `out` empty, on an empty grid.
    bool Route(const Vector3& from, const Vector3& heading, const Vector3& to, std::vector<Vector3>& out) const;

private:
    // Where a point lies: at a junction, or on the stretch between two.
    struct Place {
        Vector3 point;     // on the centre line
        int a = -1, b = -1;  // junctions: a alone at a junction, else the stretch's ends
        int dir = 0;       // from a towards b
    };
    Place Locate(const Vector3& p) const;
    int Junction(int i, int k) const { return k * static_cast<int>(xs.size()) + i; }
    Vector3 JunctionPoint(int j) const;
    int Neighbour(int j, int dir) const;  // -1 at the grid's edge
    // Scratch for the search, kept between calls: routing allocates only once.
    mutable std::vector<float> cost_;
    mutable std::vector<int32_t> from_;
    mutable std::vector<uint8_t> done_;
    mutable std::vector<std::pair<float, int32_t>> heap_;
};

// How far along a way a driver has come: the stretch it is on and the distance
// along it, kept from frame to frame so a way that doubles back is followed in order.
struct RouteCursor {
    size_t segment = 0;
    float along = 0;    // metres from the stretch's start
    float offset = 0;   // metres from the way, sideways

    // Moves on to the place on the way nearest `p` at or after where it was.
    void Update(const std::vector<Vector3>& way, const Vector3& p);
    // The point `ahead` metres further along the way (its end at most).
    Vector3 PointAhead(const std::vector<Vector3>& way, float ahead) const;
    // Metres left to the way's end.
    float Remaining(const std::vector<Vector3>& way) const;
};

// The city's streets for whoever drives in them, one per engine: the last enabled.
class StreetMap : public Component {
public:
    ENGINE_COMPONENT(StreetMap)
    StreetGrid grid;

    static StreetMap* Current();
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
