// The physics world finds contacts through a grid on the ground and keeps boxes
// between steps; these tests hold it to what checking every pair would find.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// A small fixed generator, so every run builds the same city.
struct Lcg {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    float In(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

BoxCollider* AddBox(GameObject* g, Vector3 size, bool trigger) {
    auto* box = g->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return box;
}

Rigidbody* AddBody(GameObject* g) {
    auto* rb = g->AddComponent<Rigidbody>();
    rb->isKinematic = true;  // moved by the test alone
    rb->useGravity = false;
    return rb;
}

std::vector<BoxCollider*> AllBoxes(const std::vector<GameObject*>& objects) {
    std::vector<BoxCollider*> out;
    for (GameObject* g : objects)
        if (g->IsAlive() && g->activeInHierarchy())
            if (auto* b = g->GetComponent<BoxCollider>()) out.push_back(b);
    return out;
}

// The box from the transform itself, so that nothing kept by the world is trusted
// (the test's objects are not scaled).
OrientedBox BoxOf(const BoxCollider* b) {
    const Transform& t = b->transform();
    return OrientedBox::From(t.TransformPoint(b->center), t.rotation(), b->size * 0.5f);
}

// Trigger pairs by checking every two colliders.
size_t PairsByHand(const std::vector<BoxCollider*>& boxes) {
    size_t n = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            BoxCollider* a = boxes[i];
            BoxCollider* b = boxes[j];
            if (!a->isTrigger && !b->isTrigger) continue;
            Rigidbody* ra = a->attachedRigidbody();
            Rigidbody* rb = b->attachedRigidbody();
            if ((!ra && !rb) || ra == rb) continue;
            n += BoxOf(a).Overlaps(BoxOf(b));
        }
    return n;
}

bool SolidByHand(const std::vector<BoxCollider*>& boxes, const OrientedBox& probe) {
    for (BoxCollider* b : boxes)
        if (!b->isTrigger && BoxOf(b).Overlaps(probe)) return true;
    return false;
}

}  // namespace

// A grid city of stop zones in rows, a few huge volumes and kerbs, with cars
// teleported about, zones moved and resized and colliders passed between bodies,
// frame after frame: the pairs and the box queries are those a check of every pair finds.
TEST(BroadPhaseTest, FindsWhatCheckingEveryPairFinds) {
    Harness h;
    Lcg rng{7};
    std::vector<GameObject*> objects, cars, zones;
    for (int i = 0; i < 240; ++i) {  // rows on one x, the case a sweep along x handles worst
        GameObject* z = GameObject::Create("Zone" + std::to_string(i));
        z->transform().SetPosition({16.0f * (i % 6) - 40, 0, 9.0f * (i / 6) - 180});
        AddBox(z, {rng.In(1, 20), 4, rng.In(1, 20)}, true);
        zones.push_back(z);
    }
    for (Vector3 size : {Vector3{3000, 10, 4}, Vector3{4, 10, 2500}, Vector3{600, 2, 600}}) {  // wider than the grid keeps in cells
        GameObject* big = GameObject::Create("Big");
        AddBox(big, size, true);
        zones.push_back(big);
    }
    for (int i = 0; i < 40; ++i) {
        GameObject* kerb = GameObject::Create("Kerb" + std::to_string(i));
        kerb->transform().SetPositionAndRotation({rng.In(-60, 60), 0, rng.In(-200, 200)}, Quaternion::Euler(0, rng.In(0, 360), 0));
        AddBox(kerb, {rng.In(1, 30), 1, 1}, false);
        objects.push_back(kerb);
    }
    for (int i = 0; i < 60; ++i) {
        GameObject* car = GameObject::Create("Car" + std::to_string(i));
        AddBody(car);
        AddBox(car, {1.8f, 1.5f, 4.2f}, false);
        GameObject* zone = GameObject::Create("Zone", car);  // as traffic carries its zone
        zone->transform().SetLocalPosition({0, 0, 1});
        AddBox(zone, {2.6f, 2, 6}, true);
        cars.push_back(car);
        objects.push_back(zone);
    }
    objects.insert(objects.end(), zones.begin(), zones.end());
    objects.insert(objects.end(), cars.begin(), cars.end());

    size_t seen = 0;
    for (int frame = 0; frame < 60; ++frame) {
        for (GameObject* car : cars)
            if (rng.Next() < 0.5f)
                car->transform().SetPositionAndRotation({rng.In(-70, 70), 0, rng.In(-200, 200)},
                                                        Quaternion::Euler(0, rng.In(0, 360), 0));
        zones[static_cast<size_t>(rng.In(0, 240))]->transform().SetPosition({rng.In(-60, 60), 0, rng.In(-200, 200)});
        zones[static_cast<size_t>(rng.In(0, 240))]->GetComponent<BoxCollider>()->size = {rng.In(1, 40), 4, rng.In(1, 40)};
        if (frame % 10 == 3) zones[5]->SetActive(!zones[5]->activeSelf());
        if (frame % 15 == 7) {  // a car's zone moves to another car, keeping its pose
            Transform& from = cars[static_cast<size_t>(frame) % cars.size()]->transform();
            if (from.childCount() > 0)
                from.GetChild(0)->SetParent(&cars[(static_cast<size_t>(frame) + 1) % cars.size()]->transform());
        }
        h.Frame();
        const auto boxes = AllBoxes(objects);
        const size_t want = PairsByHand(boxes);
        ASSERT_EQ(Physics::TriggerPairCount(), want) << "frame " << frame;
        seen += want;
        for (int q = 0; q < 10; ++q) {
            const OrientedBox probe = OrientedBox::From({rng.In(-80, 80), 0.5f, rng.In(-210, 210)},
                                                        Quaternion::Euler(0, rng.In(0, 360), 0), {rng.In(0.5f, 8), 1, rng.In(0.5f, 8)});
            ASSERT_EQ(Physics::CheckBox(probe), SolidByHand(boxes, probe)) << "frame " << frame << " probe " << q;
        }
    }
    EXPECT_GT(seen, 300u) << "the city was busy";
}

// A body crossing volumes of every size, from thinner than a cell to wider than the
// cells hold, on and off cell borders, meets each exactly once, going in and out.
TEST(BroadPhaseTest, OneEnterAndOneExitWhateverTheVolumesSize) {
    Harness h;
    struct Count : Component {
        int enters = 0, exits = 0;
        void OnTriggerEnter(Collider*) override { ++enters; }
        void OnTriggerExit(Collider*) override { ++exits; }
    };
    const Vector3 sizes[] = {{4, 4, 0.5f}, {15.9f, 4, 15.9f}, {16, 4, 16}, {33, 4, 70}, {3000, 4, 10}, {6, 4, 1500}};
    std::vector<Count*> counts;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        GameObject* z = GameObject::Create("Zone" + std::to_string(i));
        z->transform().SetPosition({i % 2 ? 1.5f : 0.0f, 0, 2000.0f * static_cast<float>(i)});
        AddBox(z, sizes[i], true);
        counts.push_back(z->AddComponent<Count>());
    }
    GameObject* car = GameObject::Create("Car");
    car->transform().SetPosition({0, 0, -1000});
    AddBody(car);
    AddBox(car, {1.8f, 1.5f, 4.2f}, false);  // astride the cell border at x = 0
    for (int f = 0; f < 6000; ++f) {
        car->transform().Translate({0, 0, 2.2f});
        h.Frame();
    }
    ASSERT_GT(car->transform().position().z, 12000);
    for (size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i]->enters, 1) << "zone " << i;
        EXPECT_EQ(counts[i]->exits, 1) << "zone " << i;
    }
}
