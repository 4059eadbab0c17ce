/*
 * Finds the cheapest drive between two points on a street grid and tracks a driver along it.
 * Locate puts each end at a junction or on a stretch; Route then runs a Dijkstra search over
 * junctions paired with a direction of travel and turns the chain of states into a polyline. A
 * RouteCursor needs Update on that polyline before PointAhead and Remaining reflect where the
 * driver is. The current StreetMap lives in an engine service, set and cleared as maps are enabled
 * and disabled.
 */
#include "streets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine.h"

namespace engine {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Directions of travel: east (+x), north (+z), west, south.
constexpr Vector3 kDirs[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
int Opposite(int d) { return (d + 2) % 4; }

Vector3 Flat(Vector3 v) {
    v.y = 0;
    return v;
}
float FlatDistance(const Vector3& a, const Vector3& b) { return Flat(a - b).Magnitude(); }

// The direction of the four nearest to a heading on the ground.
int Cardinal(const Vector3& h) {
    if (std::fabs(h.x) >= std::fabs(h.z)) return h.x >= 0 ? 0 : 2;
    return h.z >= 0 ? 1 : 3;
}

float TurnCost(int in, int out) {
    if (in == out) return 0;
    return in == Opposite(out) ? StreetGrid::kTurnRoundCost : StreetGrid::kTurnCost;
}

struct StreetMapState {
    Ref<StreetMap> current;
};

}  // namespace

StreetGrid StreetGrid::Regular(Vector2 min, Vector2 max, float spacing, float width) {
    StreetGrid g;
    g.width = width;
    // With a zero or negative spacing the loops below would not reach their end, so the grid stays
    // empty; the negated test turns away NaN too.
    if (!(spacing > 0)) return g;
    // The centimetre of slack keeps the last street when rounding in the repeated additions
    // carries x just past max.x.
    for (float x = min.x; x <= max.x + 0.01f; x += spacing) g.xs.push_back(x);
    for (float z = min.y; z <= max.y + 0.01f; z += spacing) g.zs.push_back(z);
    return g;
}

Vector3 StreetGrid::JunctionPoint(int j) const {
    const int nx = static_cast<int>(xs.size());
    return {xs[static_cast<size_t>(j % nx)], 0, zs[static_cast<size_t>(j / nx)]};
}

int StreetGrid::Neighbour(int j, int dir) const {
    const int nx = static_cast<int>(xs.size()), nz = static_cast<int>(zs.size());
    int i = j % nx, k = j / nx;
    switch (dir) {
        case 0: ++i; break;
        case 1: ++k; break;
        case 2: --i; break;
        default: --k; break;
    }
    // Checked on i and k before they are folded into one number, or a step off the east edge would
    // wrap onto the next row.
    if (i < 0 || k < 0 || i >= nx || k >= nz) return -1;
    return Junction(i, k);
}

// Needs a non-empty grid, since it reads the first and last lines. On a tie the strict comparisons
// keep the street found first, so one along z wins over one along x.
StreetGrid::Place StreetGrid::Locate(const Vector3& p) const {
    // The nearest centre line, each street running between its first and last crossing.
    float best = kInf;
    bool alongZ = true;
    int line = 0;
    float at = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const float z = std::clamp(p.z, zs.front(), zs.back());
        const float d = std::hypot(p.x - xs[i], p.z - z);
        if (d < best) best = d, alongZ = true, line = static_cast<int>(i), at = z;
    }
    for (size_t k = 0; k < zs.size(); ++k) {
        const float x = std::clamp(p.x, xs.front(), xs.back());
        const float d = std::hypot(p.z - zs[k], p.x - x);
        if (d < best) best = d, alongZ = false, line = static_cast<int>(k), at = x;
    }
    const std::vector<float>& cross = alongZ ? zs : xs;
    // The crossing at or before `at`, and the next one.
    const auto upper = std::upper_bound(cross.begin(), cross.end(), at);
    const int before = std::max(0, static_cast<int>(upper - cross.begin()) - 1);
    const int after = std::min(before + 1, static_cast<int>(cross.size()) - 1);
    auto junction = [&](int c) { return alongZ ? Junction(line, c) : Junction(c, line); };
    Place place;
    place.point = alongZ ? Vector3{xs[static_cast<size_t>(line)], 0, at} : Vector3{at, 0, zs[static_cast<size_t>(line)]};
    const float half = width / 2;
    // Within half a street width of a crossing counts as at the junction. With crossings at 0 and
    // 100 and width 14, 5 gives the first junction, 95 the second, and 50 the stretch between
    // them.
    if (at - cross[static_cast<size_t>(before)] <= half) {
        place.a = junction(before);
    } else if (cross[static_cast<size_t>(after)] - at <= half) {
        place.a = junction(after);
    } else {
        place.a = junction(before);
        place.b = junction(after);
        place.dir = alongZ ? 1 : 0;
    }
    return place;
}

Vector3 StreetGrid::Snap(const Vector3& p) const {
    if (empty()) return p;
    Vector3 s = Locate(p).point;
    s.y = p.y;
    return s;
}

bool StreetGrid::OnStreet(const Vector3& p, float margin) const {
    if (empty()) return false;
    return FlatDistance(p, Locate(p).point) <= width / 2 + margin;
}

// Writes the mutable scratch buffers though it is const, so two threads must not route on the same
// grid at once.
bool StreetGrid::Route(const Vector3& from, const Vector3& heading, const Vector3& to, std::vector<Vector3>& out) const {
    out.clear();
    if (empty()) return false;
    const Place g = Locate(to);
    Place s = Locate(from);
    const Vector3 h = Flat(heading);
    const bool anyWay = h.SqrMagnitude() < 1e-6f;
    const int startDir = anyWay ? -1 : Cardinal(h);
    // A bus is longer than a junction is wide: standing in one, it cannot turn
    // there, only go on across it (or turn round). So it starts on the stretch ahead.
    const bool inGoal = s.b < 0 && g.b < 0 && s.a == g.a;
    // inGoal is settled before this step, since moving s onto the stretch ahead would hide that
    // start and goal share a junction.
    if (s.b < 0 && startDir >= 0) {
        if (const int n = Neighbour(s.a, startDir); n >= 0) {
            // Keeps Locate's rule that a is the lower-numbered junction and dir is 0 or 1, so
            // going west or south swaps the ends.
            if (startDir < 2) {
                s.b = n;
                s.dir = startDir;
            } else {
                s.b = s.a;
                s.a = n;
                s.dir = Opposite(startDir);
            }
        }
    }
    // A heading square to the stretch gives a dot product of 0 and counts as facing both ways, so
    // neither end is charged for turning round.
    auto facing = [&](int dir) { return anyWay || Vector3::Dot(h, kDirs[dir]) >= 0; };

    const size_t states = xs.size() * zs.size() * 4;
    cost_.assign(states, kInf);
    from_.assign(states, -1);
    done_.assign(states, 0);
    heap_.clear();
    const auto later = std::greater<std::pair<float, int32_t>>();
    auto push = [&](int32_t state, float c, int32_t prev) {
        if (!(c < cost_[static_cast<size_t>(state)])) return;
        cost_[static_cast<size_t>(state)] = c;
        from_[static_cast<size_t>(state)] = prev;
        heap_.emplace_back(c, state);
        std::push_heap(heap_.begin(), heap_.end(), later);
    };

    // A state is a junction and the direction the bus goes as it crosses it.
    if (s.b < 0) {
        for (int d = 0; d < 4; ++d)
            if (anyWay || d == startDir) push(s.a * 4 + d, 0, -1);
    } else {
        push(s.b * 4 + s.dir, FlatDistance(s.point, JunctionPoint(s.b)) + (facing(s.dir) ? 0 : kTurnRoundCost), -1);
        const int back = Opposite(s.dir);
        push(s.a * 4 + back, FlatDistance(s.point, JunctionPoint(s.a)) + (facing(back) ? 0 : kTurnRoundCost), -1);
    }
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        const auto [c, state] = heap_.back();
        heap_.pop_back();
        // An improved state is pushed again rather than updated in the heap, so its older, dearer
        // entries surface later and are dropped here.
        if (done_[static_cast<size_t>(state)]) continue;
        done_[static_cast<size_t>(state)] = 1;
        const int j = state / 4, in = state % 4;
        for (int d = 0; d < 4; ++d) {
            const int n = Neighbour(j, d);
            if (n < 0) continue;
            push(n * 4 + d, c + FlatDistance(JunctionPoint(j), JunctionPoint(n)) + TurnCost(in, d), state);
        }
    }

    // The cheapest way into the goal, and the direction it arrives in.
    float best = kInf;
    int32_t last = -1;
    int finalDir = -1;
    bool direct = false;
    if (inGoal) {
        best = 0;
        direct = true;
    } else if (s.b >= 0 && s.a == g.a && s.b == g.b) {
        // Start and goal share a stretch. A goal 50 m behind costs 2050 directly, while circling a
        // 100 m block from 75 round to 25 costs 350 of driving and four turns, 470 in all, and
        // wins.
        const int d = Vector3::Dot(g.point - s.point, kDirs[s.dir]) >= 0 ? s.dir : Opposite(s.dir);
        best = FlatDistance(s.point, g.point) + (facing(d) ? 0 : kTurnRoundCost);
        direct = true;
    }
    auto consider = [&](int j, int into, float extra) {
        for (int d = 0; d < 4; ++d) {
            // A goal at a junction has no direction to arrive in, so into is -1 and no last turn
            // is charged; unreached states stay infinite and cannot win.
            const float c = cost_[static_cast<size_t>(j * 4 + d)] + (into < 0 ? 0 : TurnCost(d, into)) + extra;
            if (c < best) {
                best = c;
                last = j * 4 + d;
                finalDir = into;
                direct = false;
            }
        }
    };
    if (g.b < 0) {
        consider(g.a, -1, 0);
    } else {
        consider(g.a, g.dir, FlatDistance(JunctionPoint(g.a), g.point));
        consider(g.b, Opposite(g.dir), FlatDistance(JunctionPoint(g.b), g.point));
    }
    if (!direct && last < 0) return false;

    out.push_back(from);
    if (!direct) {
        // Back from the last state to the first, then each junction where the way turns.
        size_t first = heap_.size();
        // The search has drained heap_, so the buffer is reused to hold the chain of states and
        // cut back afterwards.
        for (int32_t st = last; st >= 0; st = from_[static_cast<size_t>(st)]) heap_.emplace_back(0.0f, st);
        std::reverse(heap_.begin() + static_cast<std::ptrdiff_t>(first), heap_.end());
        for (size_t i = first; i < heap_.size(); ++i) {
            const int st = heap_[i].second, in = st % 4;
            // A junction is kept only where the way leaves it in another direction than it came;
            // the last one is compared with the direction into the goal.
            const int next = i + 1 < heap_.size() ? heap_[i + 1].second % 4 : (finalDir < 0 ? in : finalDir);
            if (next == in) continue;
            Vector3 p = JunctionPoint(st / 4);
            p.y = from.y;
            if (FlatDistance(p, out.back()) > 1) out.push_back(p);
        }
        heap_.resize(first);
    }
    if (out.size() > 1 && FlatDistance(out.back(), to) <= 1) out.pop_back();
    out.push_back(to);
    return true;
}

// ---- Following a way ----

namespace {
struct Stretch {
    Vector3 a, dir;
    float length = 0;
};
Stretch StretchOf(const std::vector<Vector3>& way, size_t s) {
    Stretch st;
    st.a = Flat(way[s]);
    const Vector3 d = Flat(way[s + 1]) - st.a;
    st.length = d.Magnitude();
    st.dir = st.length > 1e-6f ? d / st.length : Vector3{};
    return st;
}
}  // namespace

void RouteCursor::Update(const std::vector<Vector3>& way, const Vector3& p) {
    if (way.size() < 2) {
        segment = 0;
        along = 0;
        offset = way.empty() ? 0 : FlatDistance(p, way[0]);
        return;
    }
    if (segment + 1 >= way.size()) segment = way.size() - 2;
    float best = kInf;
    for (size_t s = segment; s + 1 < way.size(); ++s) {
        const Stretch st = StretchOf(way, s);
        const float t = std::clamp(Vector3::Dot(Flat(p) - st.a, st.dir), 0.0f, st.length);
        const float d = FlatDistance(p, st.a + st.dir * t);
        // An earlier stretch wins unless a later one is more than a millimetre nearer, so where a
        // way doubles back over itself the cursor does not jump to the return leg.
        if (d < best - 1e-3f) {
            best = d;
            segment = s;
            along = t;
        }
    }
    offset = best;
}

Vector3 RouteCursor::PointAhead(const std::vector<Vector3>& way, float ahead) const {
    if (way.empty()) return {};
    if (way.size() < 2) return way[0];
    size_t s = std::min(segment, way.size() - 2);
    // A negative ahead counts as zero. With stretches of 100 and 50, along 80 and ahead 30, t is
    // 110, which leaves 10 on the second stretch.
    float t = along + std::max(0.0f, ahead);
    for (;; ++s) {
        const Stretch st = StretchOf(way, s);
        if (t <= st.length || s + 2 >= way.size()) return st.a + st.dir * std::min(t, st.length);
        t -= st.length;
    }
}

float RouteCursor::Remaining(const std::vector<Vector3>& way) const {
    if (way.size() < 2) return 0;
    const size_t from = std::min(segment, way.size() - 2);
    // Starting at minus along takes off the part already driven: stretches of 100 and 50 with
    // along 80 leave 70.
    float left = -along;
    for (size_t s = from; s + 1 < way.size(); ++s) left += StretchOf(way, s).length;
    return std::max(0.0f, left);
}

// ---- The engine's map ----

StreetMap* StreetMap::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetOrAddService<StreetMapState>().current.get() : nullptr;
}

void StreetMap::OnEnable() {
    if (Engine* e = Engine::Current()) e->GetOrAddService<StreetMapState>().current = this;
}

void StreetMap::OnDisable() {
    // A map that has since been replaced leaves the newer one in place; the earlier map is not
    // brought back when the current one goes.
    if (Engine* e = Engine::Current(); e && Current() == this) e->GetOrAddService<StreetMapState>().current = nullptr;
}

}  // namespace engine
