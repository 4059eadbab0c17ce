/*
 * Gives the gameplay and menu scenes their visible shapes, colliders, lights and key bindings,
 * using colours and street measures read from looks.json. LoadLooks fills a LooksData;
 * DressGameplayScene and DressMenuScene take it from Content, find objects that already stand in
 * the scene, and hang renderers on them through Look and Part. The city is generated from the road
 * measures, so the streets, blocks, lamps and the StreetMap grid must be worked out from the same
 * spacing. Two components stay behind to react during play: StreetLamps follows the ambient light
 * and WeatherDress the skybox, through references collected while dressing. The scene's objects
 * must therefore exist before the dressing functions run.
 */
#include "scenes/looks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>

#include "gameplay/GameManager.h"
#include "platform/minimap.h"
#include "platform/physics.h"
#include "platform/present.h"
#include "platform/render.h"
#include "platform/streets.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "scenes/build.h"
#include "scenes/content.h"
#include "world/RouteGuide.h"
#include "world/SceneryLayers.h"

namespace scenes {

using namespace engine;
using nlohmann::json;

namespace {

constexpr Color kGlass{0.16f, 0.22f, 0.30f, 1};
constexpr Color kTyre{0.08f, 0.08f, 0.09f, 1};
constexpr Color kRoad{0.24f, 0.24f, 0.26f, 1};
constexpr Color kLine{0.95f, 0.88f, 0.55f, 1};
// Besides the blocks, this colours the houses when looks.json lists no building colours and,
// darkened, the wall round the city.
constexpr Color kPavement{0.62f, 0.60f, 0.56f, 1};
constexpr Color kTrunk{0.36f, 0.25f, 0.16f, 1};
constexpr Color kLampPost{0.3f, 0.32f, 0.34f, 1};

// Expects an array of at least three numbers and sets alpha to 1, so a fourth number is ignored. A
// short array or a wrong type throws a json exception, which LoadLooks turns into its error text.
Color ReadColor(const json& j) { return Color{j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), 1}; }

std::vector<Color> ReadColors(const json& j) {
    std::vector<Color> out;
    for (const auto& c : j) out.push_back(ReadColor(c));
    return out;
}

// Same city on every run: a small generator of our own, seeded per block.
struct Lcg {
    uint32_t s;
    float Next() {
        // Unsigned arithmetic wraps at 32 bits by definition, so a given seed yields the same
        // sequence on every platform.
        s = s * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24. The result
        // runs from 0 up to but not including 1, so scaling it and cutting it to an index stays
        // below the scale.
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
};

// Adds a new renderer on each call and replaces none, so one object can carry several shapes, as a
// tree carries trunk and crown. The returned pointer is the way to recolour one particular shape
// later.
ShapeRenderer* Look(GameObject* g, Shape shape, Vector3 size, Vector3 center, Color color, bool unlit = false) {
    auto* r = g->AddComponent<ShapeRenderer>();
    r->shape = shape;
    r->size = size;
    r->center = center;
    r->color = color;
    r->unlit = unlit;
    return r;
}

// Unlike Look, this makes a child object, so the part can have its own position, rotation and
// layer. The shape is centred on that child, and `at` is therefore the middle of the part, not its
// foot.
GameObject* Part(const std::string& name, GameObject* parent, Vector3 at, Shape shape, Vector3 size, Color color,
                 bool unlit = false) {
    GameObject* g = Obj(name, parent);
    g->transform().SetLocalPosition(at);
    Look(g, shape, size, {}, color, unlit);
    return g;
}

// A solid box in the object's frame: scenery the bus and the traffic cannot pass.
BoxCollider* Solid(GameObject* g, Vector3 size, Vector3 center) {
    auto* box = g->AddComponent<BoxCollider>();
    box->size = size;
    box->center = center;
    return box;
}

// The kerb stands this high to the physics, higher than it looks: a bus meets it
// as a wall and never climbs onto the pavement, where it could be shut in.
constexpr float kKerbWall = 1.2f;

// Scales brightness and leaves alpha alone. Each channel is capped at 1, so a factor above 1
// cannot overflow; 0.9 at a factor of 0.45 becomes 0.405.
Color Shade(Color c, float k) { return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a}; }

// Points a camera at a spot, as a camera operator would frame it.
void LookAt(Transform& t, Vector3 target) {
    const Vector3 d = target - t.position();
    // Yaw is measured from +z towards +x, hence x before z in atan2.
    const float yaw = std::atan2(d.x, d.z) * kRadToDeg;
    // A positive pitch looks down, so the sign is turned. From {13, 4.5, 13} to {0, 0.8, 0} the
    // drop is 3.7 over about 18.4 along the ground, which gives a pitch of about 11 degrees and a
    // yaw of -135.
    const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadToDeg;
    t.SetRotation(Quaternion::Euler(pitch, yaw, 0));
}

void Wheel(const std::string& name, GameObject* parent, Vector3 at, float diameter, float width) {
    GameObject* w = Obj(name, parent);
    w->transform().SetLocalPosition(at);
    w->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));  // the axle across the vehicle
    // The cylinder stands along its own y axis, so the width goes in the middle slot and the
    // rotation above lays it along x.
    Look(w, Shape::Cylinder, {diameter, width, diameter}, {}, kTyre);
}

// A city bus 2.5 m wide, 3.2 m high and 12 m long, facing +z, on the object's origin.
void DressBus(GameObject* bus, const BusLook& look) {
    // The parts hang under one "Look" child and get no colliders here, so dressing a bus leaves
    // its physics alone.
    GameObject* body = Obj("Look", bus);
    Look(body, Shape::Box, {2.5f, 2.55f, 12}, {0, 1.8f, 0}, look.body);
    Part("Skirt", body, {0, 0.62f, 0}, Shape::Box, {2.46f, 0.5f, 11.9f}, Shade(look.body, 0.45f));
    // One box 2.54 wide through a body 2.5 wide shows 2 cm of glass on both sides. The stripe
    // below uses the same trick at 2.53. Making either as narrow as the body would put the faces
    // in one plane, where they flicker.
    Part("Windows", body, {0, 2.3f, -0.4f}, Shape::Box, {2.54f, 0.95f, 10.2f}, kGlass);
    Part("Windscreen", body, {0, 2.05f, 5.99f}, Shape::Box, {2.3f, 1.45f, 0.06f}, kGlass);
    Part("RearWindow", body, {0, 2.4f, -5.99f}, Shape::Box, {2.1f, 0.8f, 0.06f}, kGlass);
    Part("Stripe", body, {0, 1.45f, 0}, Shape::Box, {2.53f, 0.28f, 11.96f}, look.stripe);
    Part("Roof", body, {0, 3.12f, -0.5f}, Shape::Box, {1.9f, 0.22f, 7}, Shade(look.body, 0.85f));
    Part("Sign", body, {0, 2.92f, 6.0f}, Shape::Box, {1.7f, 0.32f, 0.06f}, {1, 0.62f, 0.1f, 1}, true);
    Part("LampLeft", body, {-0.9f, 0.95f, 6.0f}, Shape::Box, {0.45f, 0.22f, 0.06f}, {0.85f, 0.85f, 0.8f, 1});
    Part("LampRight", body, {0.9f, 0.95f, 6.0f}, Shape::Box, {0.45f, 0.22f, 0.06f}, {0.85f, 0.85f, 0.8f, 1});
    Part("TailLeft", body, {-1.0f, 1.0f, -6.0f}, Shape::Box, {0.3f, 0.4f, 0.06f}, {0.8f, 0.05f, 0.05f, 1}, true);
    Part("TailRight", body, {1.0f, 1.0f, -6.0f}, Shape::Box, {0.3f, 0.4f, 0.06f}, {0.8f, 0.05f, 0.05f, 1}, true);
    for (int side = -1; side <= 1; side += 2) {
        const float x = 1.12f * static_cast<float>(side);
        const char* s = side < 0 ? "Left" : "Right";
        // The centre height of 0.52 is half the 1.04 diameter, so the tyres just touch the ground
        // at y = 0. Change both together.
        Wheel(std::string("Front") + s, body, {x, 0.52f, 3.9f}, 1.04f, 0.42f);
        Wheel(std::string("Rear") + s, body, {x, 0.52f, -3.6f}, 1.04f, 0.42f);
    }
}

void DressCar(GameObject* car, Color color) {
    // Traffic shares the Trees layer with the blocks, houses and corner trees, so a draw distance
    // set for that layer also governs the car bodies.
    car->SetLayer(SceneryLayer::Trees);
    GameObject* look = Obj("Look", car);
    look->SetLayer(SceneryLayer::Trees);
    Look(look, Shape::Box, {1.8f, 0.75f, 4.2f}, {0, 0.72f, 0}, color);
    Part("Cabin", look, {0, 1.38f, -0.25f}, Shape::Box, {1.6f, 0.6f, 2.2f}, Shade(color, 0.55f))->SetLayer(SceneryLayer::Trees);
    for (int side = -1; side <= 1; side += 2)
        for (int end = -1; end <= 1; end += 2) {
            const std::string name = std::string(end > 0 ? "Front" : "Rear") + (side < 0 ? "Left" : "Right");
            // As on the bus, the height of 0.34 is half the diameter of 0.68, which rests the
            // wheel on the road.
            Wheel(name, look, {0.82f * static_cast<float>(side), 0.34f, 1.35f * static_cast<float>(end)}, 0.68f, 0.3f);
        }
}

// A stop: a coloured pad on the road, four glowing posts and a marker high above.
void DressStop(GameObject* stop, Color color) {
    // The level lists may hold empty entries, and the caller passes them on unchecked.
    if (!stop) return;
    GameObject* look = Obj("Look", stop);
    Look(look, Shape::Plane, {10, 0, 10}, {0, 0.05f, 0}, Shade(color, 0.7f));
    for (int i = 0; i < 4; ++i) {
        // The low bit of i picks the side in x and the next bit the side in z, so i = 0 to 3
        // visits the four corners, starting at {-4.8, -4.8}.
        const float x = i % 2 ? 4.8f : -4.8f, z = i / 2 ? 4.8f : -4.8f;
        Part("Post" + std::to_string(i + 1), look, {x, 1.5f, z}, Shape::Cylinder, {0.3f, 3, 0.3f}, color, true);
    }
    GameObject* sign = Part("Sign", look, {0, 7, 0}, Shape::Box, {1.6f, 1.6f, 1.6f}, color, true);
    sign->transform().SetLocalRotation(Quaternion::Euler(45, 0, 45));
}

// A station over the street: its posts stand by the kerbs and its pump beside
// one of them, clear of the traffic's lanes (see the solid frame in the builder).
void DressFuelStation(GameObject* station) {
    GameObject* look = Obj("Look", station);
    Look(look, Shape::Plane, {10, 0, 14}, {0, 0.04f, 0}, {0.55f, 0.5f, 0.45f, 1});
    // The underside is at 4.95 and the band below reaches down to 4.725, which leaves about 1.5
    // over the bus roof at 3.23. Lowering either eats into that gap.
    Part("Canopy", look, {0, 5.2f, 0}, Shape::Box, {13.6f, 0.5f, 14}, {0.9f, 0.9f, 0.92f, 1});
    Part("CanopyBand", look, {0, 4.85f, 0}, Shape::Box, {13.65f, 0.25f, 14.05f}, {0.85f, 0.12f, 0.1f, 1}, true);
    for (int i = 0; i < 4; ++i) {
        const float x = i % 2 ? 6.6f : -6.6f, z = i / 2 ? 6.5f : -6.5f;
        Part("Post" + std::to_string(i + 1), look, {x, 2.5f, z}, Shape::Cylinder, {0.35f, 5, 0.35f},
             {0.8f, 0.8f, 0.82f, 1});
    }
    Part("Pump", look, {6.1f, 0.9f, 0}, Shape::Box, {0.7f, 1.8f, 1.1f}, {0.85f, 0.15f, 0.12f, 1});
}

// The guidance of each leg in its stop's colour: the arrow that floats ahead of
// the bus and the turn markings on the road, a shaft with its head turned aside.
void DressGuide(RouteGuide* guide, Color color) {
    guide->color = color;
    if (GameObject* a = guide->arrow.get()) Look(a, Shape::Arrow, {3.4f, 0.4f, 4.6f}, {}, color);
    for (auto& m : guide->turnArrows) {
        GameObject* mark = m.get();
        if (!mark) continue;
        // The shaft is 9 long and centred at -4.5, so it runs from z = -9 up to the mark's origin,
        // where the turned head begins.
        Look(mark, Shape::Plane, {1.8f, 0, 9}, {0, 0.05f, -4.5f}, color, true);
        // The head is the mark's first child, whose own rotation gives the direction of the turn.
        // A mark without children gets only the shaft.
        if (mark->transform().childCount() > 0)
            Look(mark->transform().GetChild(0)->gameObject(), Shape::Arrow, {4.4f, 0.02f, 5}, {0, 0.05f, 1.6f}, color,
                 true);
    }
}

// The world's rows of trees (a trunk, and a crown made of the leaves the wind
// sways) and its pedestrians, on the layers the cameras draw only so far.
void DressWorld(const LooksData& l, std::vector<Ref<ShapeRenderer>>& crowns) {
    if (GameObject* rows = GameObject::FindByPath("Trees"))
        for (int r = 0; r < rows->transform().childCount(); ++r) {
            Transform& row = *rows->transform().GetChild(r);
            for (int t = 0; t < row.childCount(); ++t) {
                GameObject* tree = row.GetChild(t)->gameObject();
                Look(tree, Shape::Cylinder, {0.45f, 4.2f, 0.45f}, {0, 2.1f, 0}, kTrunk);
                // Every child of a tree counts as a crown. Their renderers go into the shared list
                // so that WeatherDress can recolour the leaves; the trunk's renderer is left out
                // and keeps its colour.
                for (int k = 0; k < tree->transform().childCount(); ++k)
                    crowns.push_back(Look(tree->transform().GetChild(k)->gameObject(), Shape::Box, {2.2f, 1.6f, 2.2f},
                                          {-0.6f, 0, 0}, {0.2f, 0.48f, 0.22f, 1}));
            }
        }
    if (GameObject* people = GameObject::FindByPath("Pedestrians")) {
        size_t n = 0;
        for (int i = 0; i < people->transform().childCount(); ++i) {
            GameObject* walker = people->transform().GetChild(i)->gameObject();
            // The objects named "...Target" sit among the walkers but are not people, so they get
            // no figure.
            if (walker->name().ends_with("Target")) continue;
            // The counter moves only for real walkers, so skipped targets use up no colour:
            // walker, target, walker takes colours 0 and 1. The remainder starts the palette again
            // when it runs out, and the empty test keeps it from dividing by zero.
            const Color shirt = l.avatarColors.empty() ? Color{0.3f, 0.5f, 0.85f, 1}
                                                       : l.avatarColors[n++ % l.avatarColors.size()];
            Look(walker, Shape::Figure, {0.55f, 1.75f, 0.35f}, {0, 0.88f, 0}, shirt);
        }
    }
}

void DressCity(const LooksData& l, GameObject* world, std::vector<Ref<ShapeRenderer>>& trees,
               Ref<ShapeRenderer>& groundLook) {
    const float cx = (l.roadMin.x + l.roadMax.x) / 2, cz = (l.roadMin.y + l.roadMax.y) / 2;
    // An existing ground object is reused, so whatever else it carries stays in place; a new one
    // is made only if World has none.
    GameObject* ground = world->transform().Find("Ground") ? world->transform().Find("Ground")->gameObject()
                                                          : Obj("Ground", world);
    // The renderer is handed back through the reference so that WeatherDress can repaint the
    // ground with the weather.
    groundLook = Look(ground, Shape::Plane, {4000, 0, 4000}, {cx, 0, cz}, l.ground);

    GameObject* streets = Obj("Streets", world);
    // Leaves at least 10 between neighbouring streets even when the data allows less: spacing 20
    // with width 15 becomes 25. PlaceStreetLamps repeats this formula, and the two must stay equal
    // or the lamps drift off the junctions.
    const float spacing = std::max(l.roadSpacing, l.roadWidth + 10);
    // The grid the guidance and the drivers find their way on.
    auto* map = streets->AddComponent<StreetMap>();
    // Takes the widened spacing, not the raw one from the data, so the grid used for finding the
    // way matches the roads drawn below.
    map->grid = StreetGrid::Regular(l.roadMin, l.roadMax, spacing, l.roadWidth);
    // One road width is added so that the outer streets meet in full corners; without it each
    // would stop half a width short.
    const float lenX = l.roadMax.x - l.roadMin.x + l.roadWidth, lenZ = l.roadMax.y - l.roadMin.y + l.roadWidth;
    int n = 0;
    // The 0.01 absorbs rounding from the repeated additions, which could otherwise drop the last
    // street. From 0 to 300 at spacing 100 this lays four roads, at 0, 100, 200 and 300.
    for (float x = l.roadMin.x; x <= l.roadMax.x + 0.01f; x += spacing) {
        GameObject* road = Obj("Road" + std::to_string(++n), streets);
        road->transform().SetLocalPosition({x, 0, cz});
        // Only the road surface is marked for the minimap; the centre line on the same object is
        // not.
        Look(road, Shape::Plane, {l.roadWidth, 0, lenZ}, {0, 0.02f, 0}, kRoad)->onMinimap = true;
        Look(road, Shape::Plane, {0.3f, 0, lenZ}, {0, 0.03f, 0}, kLine);
    }
    for (float z = l.roadMin.y; z <= l.roadMax.y + 0.01f; z += spacing) {
        GameObject* road = Obj("Road" + std::to_string(++n), streets);
        road->transform().SetLocalPosition({cx, 0, z});
        Look(road, Shape::Plane, {lenX, 0, l.roadWidth}, {0, 0.02f, 0}, kRoad)->onMinimap = true;
        Look(road, Shape::Plane, {lenX, 0, 0.3f}, {0, 0.03f, 0}, kLine);
    }

    // Blocks between the streets: a kerbed pavement, buildings along its sides and
    // a tree at each corner.
    GameObject* blocks = Obj("Blocks", world);
    const float inner = spacing - l.roadWidth;
    const int per = std::max(1, l.buildingsPerSide);
    // 4 is kept free at both ends of a side, where the corner trees stand. As the inner width is
    // at least 10, the slot stays above zero.
    const float slot = (inner - 8) / static_cast<float>(per);
    int b = 0;
    // There is one block fewer than streets in each direction, hence the test on the block's far
    // edge: four streets at 0 to 300 enclose three blocks.
    for (float x = l.roadMin.x; x + spacing <= l.roadMax.x + 0.01f; x += spacing)
        for (float z = l.roadMin.y; z + spacing <= l.roadMax.y + 0.01f; z += spacing) {
            GameObject* block = Obj("Block" + std::to_string(++b), blocks);
            block->SetLayer(SceneryLayer::Trees);
            block->transform().SetLocalPosition({x + spacing / 2, 0, z + spacing / 2});
            Look(block, Shape::Box, {inner, 0.15f, inner}, {0, 0.075f, 0}, kPavement);
            // The collider is taller than the 0.15 slab that is drawn, which makes the kerb a wall
            // to the physics.
            Solid(block, {inner, kKerbWall, inner}, {0, kKerbWall / 2, 0});
            // The seed depends on the block's number alone, and blocks are numbered along z first.
            // Adding a street in z therefore renumbers the later columns and changes their houses,
            // while a repeated run with the same data gives the same city.
            Lcg rng{static_cast<uint32_t>(b * 7919 + 17)};
            for (int side = 0; side < 4; ++side) {
                const Quaternion turn = Quaternion::Euler(0, 90.0f * static_cast<float>(side), 0);
                for (int k = 0; k < per; ++k) {
                    // The middle of slot k, measured from the block's centre. With an inner width
                    // of 88 and 4 houses, the slot is 20 and the houses stand at -30, -10, 10 and
                    // 30.
                    const float along = -inner / 2 + 4 + slot * (static_cast<float>(k) + 0.5f);
                    // A house fills 70 to 90 percent of its slot, so neighbours do not touch. The
                    // draws from rng come in a fixed order; an extra one here would change
                    // everything after it in the block.
                    const float w = slot * (0.7f + 0.2f * rng.Next());
                    const float d = 16 + 10 * rng.Next();
                    // Multiplying two draws favours low houses with a few tall ones. Between 10
                    // and 50, two draws of 0.5 give 10 + 40 * 0.25 = 20, not the midpoint of 30.
                    const float h = l.minHeight + (l.maxHeight - l.minHeight) * rng.Next() * rng.Next();
                    // Half the depth is taken off so that the street front lies 5 inside the kerb
                    // whatever the depth. The turn then carries the same layout to the other three
                    // sides.
                    const Vector3 at = turn * Vector3{along, 0, inner / 2 - 5 - d / 2};
                    // The draw becomes a whole number from 0 to 999 before the remainder picks a
                    // colour: 0.75 with 7 colours gives 750 % 7 = 1. With an empty palette no draw
                    // is made.
                    const Color c = l.buildingColors.empty()
                                        ? kPavement
                                        : l.buildingColors[static_cast<size_t>(rng.Next() * 1000) % l.buildingColors.size()];
                    GameObject* house = Obj("Building" + std::to_string(side * per + k + 1), block);
                    house->SetLayer(SceneryLayer::Trees);
                    house->transform().SetLocalPosition(at);
                    house->transform().SetLocalRotation(turn);
                    // The extra 0.15 stands the house on top of the pavement slab instead of on
                    // the ground beneath it.
                    Look(house, Shape::Box, {w, h, d}, {0, h / 2 + 0.15f, 0}, c);
                    Solid(house, {w, h, d}, {0, h / 2 + 0.15f, 0});
                    // A band of windows on the street side.
                    Look(house, Shape::Box, {w * 0.9f, std::max(1.0f, h - 4), 0.1f}, {0, h / 2 + 1.2f, d / 2 + 0.03f},
                         Shade(c, 0.55f));
                }
            }
            for (int corner = 0; corner < 4; ++corner) {
                const float tx = (corner % 2 ? 1 : -1) * (inner / 2 - 2.5f);
                const float tz = (corner / 2 ? 1 : -1) * (inner / 2 - 2.5f);
                GameObject* tree = Obj("Tree" + std::to_string(corner + 1), block);
                tree->SetLayer(SceneryLayer::Trees);
                tree->transform().SetLocalPosition({tx, 0.15f, tz});
                Look(tree, Shape::Cylinder, {0.4f, 2.4f, 0.4f}, {0, 1.2f, 0}, kTrunk);
                Solid(tree, {0.4f, 2.4f, 0.4f}, {0, 1.2f, 0});
                // This second renderer on the tree is the crown, and only it goes into the list,
                // so a change of weather recolours leaves and not trunks.
                trees.push_back(Look(tree, Shape::Box, {2.6f, 3.2f, 2.6f}, {0, 3.6f, 0}, {0.2f, 0.48f, 0.22f, 1}));
            }
        }

    // A low wall along the city's edge, beyond its outer streets: the grass outside
    // leads nowhere.
    const StreetGrid& grid = map->grid;
    // front() and back() below need at least one street in each direction.
    if (!grid.empty()) {
        GameObject* edges = Obj("Edges", world);
        // The wall is 1.2 thick and its middle lies 0.6 beyond the road, so its inner face falls
        // exactly on the road's edge. With the first street at 0 and a width of 12, the wall
        // covers -7.2 to -6.
        const float x0 = grid.xs.front() - l.roadWidth / 2 - 0.6f, x1 = grid.xs.back() + l.roadWidth / 2 + 0.6f;
        const float z0 = grid.zs.front() - l.roadWidth / 2 - 0.6f, z1 = grid.zs.back() + l.roadWidth / 2 + 0.6f;
        struct Side {
            const char* name;
            Vector3 at, size;
        };
        // The added 1.2 in length makes the walls overlap at the corners and leaves no gap. The
        // heights here are 0 because the drawn and the solid height are given separately below.
        const Side sides[] = {{"West", {x0, 0, (z0 + z1) / 2}, {1.2f, 0, z1 - z0 + 1.2f}},
                              {"East", {x1, 0, (z0 + z1) / 2}, {1.2f, 0, z1 - z0 + 1.2f}},
                              {"South", {(x0 + x1) / 2, 0, z0}, {x1 - x0 + 1.2f, 0, 1.2f}},
                              {"North", {(x0 + x1) / 2, 0, z1}, {x1 - x0 + 1.2f, 0, 1.2f}}};
        for (const Side& side : sides) {
            GameObject* wall = Obj(side.name, edges);
            wall->transform().SetLocalPosition(side.at);
            Look(wall, Shape::Box, {side.size.x, 0.8f, side.size.z}, {0, 0.4f, 0}, Shade(kPavement, 0.8f));
            Solid(wall, {side.size.x, kKerbWall, side.size.z}, {0, kKerbWall / 2, 0});
        }
    }
}

// What changes when the scene's ambient is dark (a night level): the street
// lights come on, and the HUD's words that stand on the view itself, dark by day,
// turn light so they read against a night sky. Looked at only when it changes.
class StreetLamps : public Component {
public:
    ENGINE_COMPONENT(StreetLamps)
    std::vector<Ref<Light>> lights;
    std::vector<Ref<ShapeRenderer>> heads;
    // Filled by DressGameplayScene, since the HUD lies outside the objects that PlaceStreetLamps
    // builds.
    std::vector<Ref<Text>> words;
    static constexpr float kDark = 0.35f;  // mean ambient below which the lamps come on

    void Update() override {
        const Color a = RenderSettings::ambientSkyColor();
        // Takes the plain mean of the three channels: an ambient of {0.3, 0.3, 0.4} averages 0.33
        // and counts as night.
        const int lit = (a.r + a.g + a.b) / 3 < kDark ? 1 : 0;
        if (lit == lit_) return;
        lit_ = lit;
        for (auto& l : lights)
            if (Light* light = l.get()) light->intensity = lit ? 1.6f : 0.0f;
        for (auto& h : heads)
            if (ShapeRenderer* r = h.get()) r->color = lit ? Color{1, 0.93f, 0.7f, 1} : Color{0.55f, 0.56f, 0.58f, 1};
        for (auto& w : words)
            if (Text* t = w.get()) t->color = lit ? Color{0.95f, 0.95f, 0.9f, 1} : Color::Black();
    }

private:
    // Neither 0 nor 1, so the first Update always applies a state, by day as well as by night.
    int lit_ = -1;
};

// A lamp post at each junction, on the pavement of the block towards the middle
// of the city, along from the corner (a turning bus swings its nose out over the
// corner itself), its arm reaching out over the road. The post is solid.
void PlaceStreetLamps(const LooksData& l, GameObject* world) {
    GameObject* root = Obj("StreetLights", world);
    auto* lamps = root->AddComponent<StreetLamps>();
    // Must equal the spacing in DressCity, so that each lamp belongs to a junction that was really
    // drawn.
    const float spacing = std::max(l.roadSpacing, l.roadWidth + 10);
    const float cx = (l.roadMin.x + l.roadMax.x) / 2, cz = (l.roadMin.y + l.roadMax.y) / 2;
    const float kerb = l.roadWidth / 2 + 2.2f;  // from the road's middle to the post, well back from the kerb
    const float along = l.roadWidth / 2 + 12;   // from the junction's middle: past where a turning bus swings out
    constexpr float kPostHeight = 6.5f;
    int n = 0;
    for (float x = l.roadMin.x; x <= l.roadMax.x + 0.01f; x += spacing)
        for (float z = l.roadMin.y; z <= l.roadMax.y + 0.01f; z += spacing) {
            // Points from the junction towards the middle of the city, so lamps on the outer
            // streets stand on a block and not outside the edge wall. A street exactly on the
            // middle line counts as the far side.
            const float sx = x < cx ? 1.0f : -1.0f, sz = z < cz ? 1.0f : -1.0f;
            GameObject* lamp = Obj("Lamp" + std::to_string(++n), root);
            lamp->transform().SetLocalPosition({x + sx * kerb, 0, z + sz * along});
            // The arm reaches across the road the post stands beside.
            lamp->transform().SetLocalRotation(Quaternion::Euler(0, sx > 0 ? -90.0f : 90.0f, 0));
            Look(lamp, Shape::Cylinder, {0.22f, kPostHeight, 0.22f}, {0, kPostHeight / 2, 0}, kLampPost);
            Look(lamp, Shape::Box, {0.12f, 0.12f, 3.2f}, {0, kPostHeight - 0.1f, 1.5f}, kLampPost);
            auto* post = lamp->AddComponent<BoxCollider>();
            post->size = {0.3f, kPostHeight, 0.3f};
            post->center = {0, kPostHeight / 2, 0};
            // The arm points back at the road, so a head 3.0 along it hangs 0.8 inside the road's
            // edge, whatever the road's width: kerb is half the width plus 2.2.
            GameObject* head = Part("Head", lamp, {0, kPostHeight - 0.25f, 3.0f}, Shape::Box, {0.5f, 0.18f, 0.8f},
                                    Color{0.55f, 0.56f, 0.58f, 1}, true);
            lamps->heads.push_back(head->GetComponent<ShapeRenderer>());
            auto* light = head->AddComponent<Light>();
            light->type = LightType::Point;
            light->color = {1, 0.85f, 0.6f, 1};
            // Starts dark; StreetLamps sets the real intensity at its first Update.
            light->intensity = 0;
            lamps->lights.push_back(light);
        }
}

// Follows the weather the game picked (by its skybox): fog, ground and leaves.
class WeatherDress : public Component {
public:
    ENGINE_COMPONENT(WeatherDress)
    std::vector<MaterialPtr> skies;  // by weather index, as the game's
    // Paired with skies by index, so both lists must keep the same order. Where one is longer, its
    // surplus entries are not used.
    std::vector<WeatherLook> looks;
    Ref<ShapeRenderer> ground;
    std::vector<Ref<ShapeRenderer>> trees;

    void Update() override {
        const MaterialPtr sky = RenderSettings::skybox();
        // Compares the material itself, not its colour, so the repainting below runs only when
        // another sky is set.
        if (sky == shown_) return;
        shown_ = sky;
        for (size_t i = 0; i < skies.size() && i < looks.size(); ++i) {
            // A sky that is not in the list leaves the fog, ground and leaves as they were. The
            // loop does not stop at a match, so if a material is listed twice the later entry
            // wins.
            if (skies[i] != sky) continue;
            RenderSettings::SetFog(true);
            RenderSettings::SetFogColor(looks[i].fog);
            if (ShapeRenderer* g = ground.get()) g->color = looks[i].ground;
            for (auto& t : trees)
                if (ShapeRenderer* r = t.get()) r->color = looks[i].trees;
        }
    }

private:
    MaterialPtr shown_;
};

// Gives null both when the path leads nowhere and when the object lacks the component, so callers
// need only one test.
template <class T>
T* Find(const char* path) {
    GameObject* g = GameObject::FindByPath(path);
    return g ? g->GetComponent<T>() : nullptr;
}

const BusLook& BusLookFor(const LooksData& l, size_t i) {
    // Static because the function returns a reference, which must outlive the call.
    static const BusLook kPlain{{0.9f, 0.9f, 0.9f, 1}, {0.2f, 0.2f, 0.2f, 1}};
    if (l.buses.empty()) return kPlain;
    // A bus beyond the list takes the first look: with three looks, index 5 gets look 0.
    return l.buses[i < l.buses.size() ? i : 0];
}

// A missing object is skipped silently, so a level whose HUD lacks a button still binds the rest.
// The second list holds the keys for the opposite direction of a control that works both ways.
void Keys(GameObject* g, std::vector<std::string> keys, std::vector<std::string> back = {}) {
    if (!g) return;
    auto* k = g->AddComponent<KeyBinding>();
    k->keys = std::move(keys);
    k->keysBack = std::move(back);
}

// The keyboard works the controls the level's screen shows.
void BindKeys(GameManager* gm) {
    for (auto& entry : gm->controllableButtonsToAssign) {
        GameObject* g = entry.get();
        if (!g) continue;
        // Controls are recognised by exact object name, so renaming one in the scene leaves it
        // without keys. The wheel is a single control and takes right and left as its two
        // directions, whereas the arrow buttons get one direction each.
        const std::string& n = g->name();
        if (n == "Gas") Keys(g, {"Up", "W"});
        else if (n == "Brake") Keys(g, {"Down", "S"});
        else if (n == "Left") Keys(g, {"Left", "A"});
        else if (n == "Right") Keys(g, {"Right", "D"});
        else if (n == "Handbrake") Keys(g, {"Space"});
        else if (n == "SteeringWheel") Keys(g, {"Right", "D"}, {"Left", "A"});
    }
    Keys(GameObject::FindByPath("HUD/Dashboard/HornButton"), {"H"});
    Keys(GameObject::FindByPath("HUD/Dashboard/HeadLightButton"), {"L"});
    Keys(GameObject::FindByPath("HUD/PauseButton"), {"Escape"});
    Keys(GameObject::FindByPath("HUD/PausePanel/ResumeButton"), {"Escape"});
    for (const char* path : {"HUD/StartButton", "HUD/LoadUnloadPanel/LoadButton", "HUD/LoadUnloadPanel/UnloadButton",
                             "HUD/StartObjectivePanel/OkButton", "HUD/PickupObjectivePanel/OkButton",
                             "HUD/DropoffObjectivePanel/OkButton", "HUD/LevelCompletePanel/Inner/NextButton"})
        Keys(GameObject::FindByPath(path), {"Enter"});
}

}  // namespace

// Returns false with a message in error when the file cannot be read, is not JSON, lacks a field
// or describes an unusable street grid.
bool LoadLooks(const std::filesystem::path& dir, LooksData& out, std::string& error) {
    const std::filesystem::path file = dir / "looks.json";
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    // With exceptions off, bad syntax yields a discarded value, tested next. Missing fields and
    // wrong types still throw, which is what the try block is for.
    const json j = json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        error = file.string() + " is not valid JSON";
        return false;
    }
    try {
        // Filled aside and moved to out only after the checks, so a failed load leaves the
        // caller's data untouched.
        LooksData l;
        for (const auto& b : j.at("buses")) l.buses.push_back({ReadColor(b.at("body")), ReadColor(b.at("stripe"))});
        const auto& r = j.at("roads");
        l.roadSpacing = r.at("spacing").get<float>();
        l.roadWidth = r.at("width").get<float>();
        l.roadMin = {r.at("min").at(0).get<float>(), r.at("min").at(1).get<float>()};
        l.roadMax = {r.at("max").at(0).get<float>(), r.at("max").at(1).get<float>()};
        l.ground = ReadColor(j.at("ground"));
        const auto& b = j.at("buildings");
        // Clamped instead of refused: 0 becomes 1, which keeps the division into slots valid, and
        // 20 becomes 8.
        l.buildingsPerSide = std::clamp(b.at("perSide").get<int>(), 1, 8);
        l.minHeight = b.at("minHeight").get<float>();
        l.maxHeight = b.at("maxHeight").get<float>();
        l.buildingColors = ReadColors(b.at("colors"));
        l.trafficColors = ReadColors(j.at("trafficColors"));
        l.avatarColors = ReadColors(j.at("avatars"));
        for (const auto& w : j.at("weathers"))
            l.weathers.push_back(
                {ReadColor(w.at("sky")), ReadColor(w.at("fog")), ReadColor(w.at("ground")), ReadColor(w.at("trees"))});
        // A street grid must be a grid: far too many streets would be a typo, not a city.
        if (!(l.roadSpacing >= 20 && l.roadWidth > 0 && l.roadWidth < l.roadSpacing) ||
            (l.roadMax.x - l.roadMin.x) / l.roadSpacing > 64 || (l.roadMax.y - l.roadMin.y) / l.roadSpacing > 64) {
            error = file.string() + ": roads must be a grid of at most 64 streets each way, wider apart than they are wide";
            return false;
        }
        out = std::move(l);
    } catch (const json::exception& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    return true;
}

// Does nothing if GameManager or World is missing. Call it once per built scene: the helpers add
// renderers and objects without removing earlier ones, so a second call would double them.
void DressGameplayScene(const Content& c) {
    const LooksData& l = c.looks;
    auto* gm = Find<GameManager>("GameManager");
    GameObject* world = GameObject::FindByPath("World");
    if (!gm || !world) return;

    for (size_t i = 0; i < gm->carToPlay.size(); ++i) {
        GameObject* bus = gm->carToPlay[i].get();
        if (!bus) continue;
        DressBus(bus, BusLookFor(l, i));
        if (i < gm->carRightDoorOnEachLevel.size())
            if (GameObject* door = gm->carRightDoorOnEachLevel[i].get())
                Look(door, Shape::Box, {0.08f, 2.3f, 1.3f}, {-0.12f, 1.65f, 0}, {0.22f, 0.3f, 0.36f, 1});
        if (i < gm->HeadLights.size())
            if (GameObject* lamps = gm->HeadLights[i].get())
                Look(lamps, Shape::Box, {2.2f, 0.26f, 0.08f}, {0, -0.05f, 0.04f}, {1, 0.97f, 0.8f, 1}, true);
        // The cut-scene cameras look at the door and the bus's side.
        const Vector3 centre = bus->transform().TransformPoint({0, 1.6f, 1});
        // The lists are indexed by bus and may be shorter than carToPlay or hold empty entries,
        // hence a test for both.
        for (auto* list : {&gm->carAnimationCamera, &gm->SecondTriggerAnimCamera, &gm->levelCompleteCameras})
            if (i < list->size())
                if (GameObject* cam = (*list)[i].get()) LookAt(cam->transform(), centre);
    }

    // Indexed by leg: the first, second and third stop, and the guidance that leads to each, share
    // one colour.
    const Color stopColors[] = {{0.2f, 0.9f, 0.3f, 1}, {0.2f, 0.6f, 1, 1}, {1, 0.78f, 0.1f, 1}};
    for (size_t i = 0; i < gm->levels.size(); ++i) {
        if (i < gm->arrowPrintsOnEachLevel.size())
            if (GameObject* route = gm->arrowPrintsOnEachLevel[i].get())
                for (int leg = 0; leg < route->transform().childCount() && leg < 3; ++leg)
                    if (auto* guide = route->transform().GetChild(leg)->gameObject()->GetComponent<RouteGuide>())
                        DressGuide(guide, stopColors[leg]);
        if (i < gm->firstTriggerCube.size()) DressStop(gm->firstTriggerCube[i].get(), stopColors[0]);
        if (i < gm->secondTriggerCube.size()) DressStop(gm->secondTriggerCube[i].get(), stopColors[1]);
        if (i < gm->thirdTriggerCube.size()) DressStop(gm->thirdTriggerCube[i].get(), stopColors[2]);
        if (i < gm->characterOnEachLevel.size())
            if (GameObject* p = gm->characterOnEachLevel[i].get())
                Look(p, Shape::Figure, {0.55f, 1.8f, 0.35f}, {0, 0.9f, 0}, {0.85f, 0.3f, 0.25f, 1});
        if (i < gm->ObjectsOnSecondTriger.size())
            if (GameObject* crowd = gm->ObjectsOnSecondTriger[i].get())
                for (int k = 0; k < 3; ++k) {
                    const Color shirt = k == 0 ? Color{0.3f, 0.5f, 0.85f, 1} : k == 1 ? Color{0.9f, 0.7f, 0.2f, 1}
                                                                                 : Color{0.4f, 0.7f, 0.4f, 1};
                    // The three stand in a row at z = -1.5, 0 and 1.5, with heights of 1.75, 1.65
                    // and 1.55 so that they do not look alike.
                    Part("Person" + std::to_string(k + 1), crowd, {0, 0.9f, -1.5f + 1.5f * static_cast<float>(k)},
                         Shape::Figure, {0.55f, 1.75f - 0.1f * static_cast<float>(k), 0.35f}, shirt);
                }
    }
    if (GameObject* stations = GameObject::FindByPath("FuelStations"))
        for (int i = 0; i < stations->transform().childCount(); ++i)
            DressFuelStation(stations->transform().GetChild(i)->gameObject());
    if (GameObject* traffic = GameObject::FindByPath("Traffic")) {
        int n = 0;
        for (int i = 0; i < traffic->transform().childCount(); ++i) {
            GameObject* car = traffic->transform().GetChild(i)->gameObject();
            // Other children of Traffic are passed over before the colour counter moves, so they
            // use up no colour.
            if (!car->GetComponent<TrafficCar>()) continue;
            const Color col = l.trafficColors.empty() ? Color{0.8f, 0.2f, 0.2f, 1}
                                                      : l.trafficColors[static_cast<size_t>(n++) % l.trafficColors.size()];
            DressCar(car, col);
        }
    }

    BindKeys(gm);
    auto* dress = world->AddComponent<WeatherDress>();
    DressCity(l, world, dress->trees, dress->ground);
    PlaceStreetLamps(l, world);
    // Has to follow PlaceStreetLamps, which creates this object; looked up earlier, it would be
    // null and the HUD's words would stay dark at night.
    if (auto* night = Find<StreetLamps>("World/StreetLights"))
        for (const char* path : {"HUD/LevelNumber", "HUD/Timer/Clock", "HUD/Fuel/Label", "HUD/Dashboard/HornLabel",
                                 "HUD/Dashboard/HeadLightLabel"})
            if (auto* t = Find<Text>(path)) night->words.push_back(t);
    // Adds the crowns of the world's own trees to the list that DressCity began, so one change of
    // weather recolours both kinds.
    DressWorld(l, dress->trees);
    dress->looks = l.weathers;
    // Tints the sky materials themselves. A sky beyond the list of weathers keeps its own colour.
    for (size_t i = 0; i < gm->skyBoxes.size(); ++i)
        if (gm->skyBoxes[i] && i < l.weathers.size()) gm->skyBoxes[i]->color = l.weathers[i].sky;
    dress->skies = gm->skyBoxes;

    // The follow camera sits high behind the bus and looks down on the road ahead;
    // far scenery and traffic fade into the fog rather than being drawn to the horizon.
    if (GameObject* cam = gm->drivingCamera.get()) {
        if (auto* follow = cam->GetComponent<FollowCamera>()) {
            follow->distance = 15;
            follow->height = 6;
            follow->pitch = 12;
        }
        // Per-layer distances come from the camera's differentCameraFar.
        if (auto* camera = cam->GetComponent<Camera>()) camera->farClipPlane = 600;
    }
}

// Each part of the menu is dressed only if its path is found, so a menu without a garage or an
// avatar stage still gets the rest.
void DressMenuScene(const Content& c) {
    const LooksData& l = c.looks;
    // The stage and the showroom are lit from over the camera's shoulder, wherever
    // it has turned to.
    auto lampOn = [](Transform* camera) {
        if (!camera) return;
        // The lamp is a child of the camera, and its rotation of 25 down and 30 aside is relative
        // to it, so the light turns along with the view.
        GameObject* lamp = Obj("Lamp", camera->gameObject());
        lamp->transform().SetLocalRotation(Quaternion::Euler(25, 30, 0));
        lamp->AddComponent<Light>()->intensity = 1.1f;
    };
    RenderSettings::SetAmbientSkyColor(Color::White());
    // The avatar stage of the main menu: a disc and the chosen driver on it.
    if (GameObject* stage = GameObject::FindByPath("Menu/MainMenu/AvatarStage")) {
        Part("Floor", stage, {0, -0.15f, 0}, Shape::Cylinder, {3.2f, 0.3f, 3.2f}, {0.85f, 0.8f, 0.7f, 1});
        lampOn(stage->transform().Find("Camera"));
        if (Transform* avatars = stage->transform().Find("Avatars"))
            for (int i = 0; i < avatars->childCount(); ++i) {
                // The driver's place among its siblings picks the colour, so reordering the
                // avatars changes who wears what.
                const Color col = l.avatarColors.empty() ? Color{0.8f, 0.4f, 0.3f, 1}
                                                         : l.avatarColors[static_cast<size_t>(i) % l.avatarColors.size()];
                Look(avatars->GetChild(i)->gameObject(), Shape::Figure, {0.6f, 1.8f, 0.4f}, {0, 0.9f, 0}, col);
            }
    }
    // The garage's showroom: each bus on a turntable, a camera on its front corner.
    if (GameObject* showroom = GameObject::FindByPath("Menu/Garage/Showroom")) {
        Part("Turntable", showroom, {0, -0.1f, 0}, Shape::Cylinder, {15, 0.2f, 15}, {0.55f, 0.56f, 0.6f, 1});
        Part("Floor", showroom, {0, -0.2f, 0}, Shape::Plane, {200, 0, 200}, {0.3f, 0.32f, 0.36f, 1});
        for (int i = 0; i < showroom->transform().childCount(); ++i) {
            GameObject* g = showroom->transform().GetChild(i)->gameObject();
            const std::string& name = g->name();
            // The turntable and floor added above are children of the showroom too, and this test
            // on the name skips them. At least one character must follow "Bus".
            if (name.size() < 4 || name.compare(0, 3, "Bus") != 0) continue;
            // "Bus2" gives 2. A name without a number after the prefix gives 0, and an index
            // outside the list falls back to the first look in BusLookFor.
            const size_t index = static_cast<size_t>(std::atoi(name.c_str() + 3));
            DressBus(g, BusLookFor(l, index));
        }
        GameObject* cam = Obj("Camera", showroom);
        // Position and target are world coordinates, so the framing holds for a showroom that
        // stands at the world's origin; moving the showroom means moving both.
        cam->transform().SetPosition({13, 4.5f, 13});
        LookAt(cam->transform(), {0, 0.8f, 0});
        cam->AddComponent<Camera>()->fieldOfView = 40;
        lampOn(&cam->transform());
    }
}

}  // namespace scenes
