/*
 * Compares the world pose a Transform reports with one worked out afresh by walking up its
 * parents. The test builds a chain of root, mid and leaf plus an unrelated object, reads the
 * leaf's pose and two stamps, applies one Change and then checks all four objects. Each Change
 * also says whether the leaf should end up elsewhere and whether its stamp should differ. The read
 * has to come before the change, or there would be no earlier pose that could go stale.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// The world pose worked out from the root, as if nothing were kept.
Vector3 FromRoot(const Transform& t, Vector3 p) {
    // Each level scales first, then turns, then shifts, from the object up to the root. The leaf's
    // origin at (1,1,1) becomes (2,1,0.5) through mid's scale before mid's rotation is applied.
    for (const Transform* at = &t; at; at = at->parent()) {
        const Vector3 s = at->localScale();
        p = at->localRotation() * Vector3{p.x * s.x, p.y * s.y, p.z * s.z} + at->localPosition();
    }
    return p;
}
Quaternion RotationFromRoot(const Transform& t) {
    Quaternion q = t.localRotation();
    // The parent's rotation goes on the left, and normalizing at each level keeps rounding errors
    // from building up along the chain.
    for (const Transform* at = t.parent(); at; at = at->parent()) q = (at->localRotation() * q).Normalized();
    return q;
}

struct Change {
    const char* name;
    std::function<void(GameObject* root, GameObject* mid, GameObject* leaf, GameObject* other)> apply;
    bool leafMoves;  // the leaf's world pose changes
    // Has to stay below leafMoves: members are initialized in the order they are declared, and
    // this default reads the one above.
    bool leafTouched = leafMoves;  // its stamp changes (a pose set again may not move)
};

// GoogleTest finds this through the argument's namespace and prints the row's name when a case
// fails.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class TransformCacheTest : public ::testing::TestWithParam<Change> {};

}  // namespace

// Every read after a change matches the pose worked out from the root, whichever
// link of the chain changed, even when the poses were read (and kept) just before.
TEST_P(TransformCacheTest, ReadsAfterAChangeMatchTheRootWalk) {
    Harness h;
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid", root);
    GameObject* leaf = GameObject::Create("leaf", mid);
    GameObject* other = GameObject::Create("other");
    root->transform().SetPositionAndRotation({5, 0, -3}, Quaternion::Euler(0, 30, 0));
    mid->transform().SetLocalPosition({0, 2, 4});
    mid->transform().SetLocalRotation(Quaternion::Euler(10, 0, 20));
    // An uneven scale above a turned leaf makes a wrong order of scaling and turning show in the
    // numbers.
    mid->transform().SetLocalScale({2, 1, 0.5f});
    leaf->transform().SetLocalPosition({1, 1, 1});
    leaf->transform().SetLocalRotation(Quaternion::Euler(0, -45, 0));
    other->transform().SetPositionAndRotation({-7, 1, 2}, Quaternion::Euler(0, 0, 90));

    const Vector3 before = leaf->transform().position();  // kept from here on
    const uint64_t leafStamp = leaf->transform().worldStamp(), otherStamp = other->transform().worldStamp();
    GetParam().apply(root, mid, leaf, other);

    for (GameObject* g : {root, mid, leaf, other}) {
        const Transform& t = g->transform();
        const Vector3 want = FromRoot(t, {}), got = t.position();
        EXPECT_NEAR(got.x, want.x, 1e-4) << g->name();
        EXPECT_NEAR(got.y, want.y, 1e-4) << g->name();
        EXPECT_NEAR(got.z, want.z, 1e-4) << g->name();
        EXPECT_LT(Quaternion::Angle(t.rotation(), RotationFromRoot(t)), 1e-2f) << g->name();
        // A point away from the origin brings the object's own rotation and scale into play, which
        // its position alone cannot show.
        const Vector3 p{0.5f, -2, 3}, wp = FromRoot(t, p), tp = t.TransformPoint(p);
        EXPECT_NEAR(tp.x, wp.x, 1e-4) << g->name();
        EXPECT_NEAR(tp.y, wp.y, 1e-4) << g->name();
        EXPECT_NEAR(tp.z, wp.z, 1e-4) << g->name();
        const Vector3 back = t.InverseTransformPoint(tp);
        EXPECT_NEAR(back.x, p.x, 1e-3) << g->name();
        EXPECT_NEAR(back.z, p.z, 1e-3) << g->name();
    }
    EXPECT_EQ(Vector3::Distance(before, leaf->transform().position()) > 1e-4f, GetParam().leafMoves);
    // This comes after all the reads above, so reading alone must not change the stamp; the
    // OnlyReads row expects it to be the same.
    EXPECT_EQ(leaf->transform().worldStamp() != leafStamp, GetParam().leafTouched);
    EXPECT_EQ(other->transform().worldStamp(), otherStamp) << "an unrelated object keeps its pose";
}

// Rows with one flag use it for both expectations. SetParent with false keeps the local pose, so
// the leaf lands somewhere else; without that argument the world pose is kept, which is why that
// row expects no move but a new stamp.
INSTANTIATE_TEST_SUITE_P(
    Changes, TransformCacheTest,
    ::testing::Values(
        Change{"RootMoved", [](auto* r, auto*, auto*, auto*) { r->transform().SetPosition({1, 2, 3}); }, true},
        Change{"RootTurned", [](auto* r, auto*, auto*, auto*) { r->transform().Rotate({0, 90, 0}); }, true},
        Change{"MidScaled", [](auto*, auto* m, auto*, auto*) { m->transform().SetLocalScale({1, 3, 1}); }, true},
        Change{"MidTranslated", [](auto*, auto* m, auto*, auto*) { m->transform().Translate({0, 0, 10}); }, true},
        Change{"LeafSetInTheWorld",
               [](auto*, auto*, auto* l, auto*) { l->transform().SetPositionAndRotation({9, 9, 9}, Quaternion::Euler(0, 10, 0)); },
               true},
        Change{"LeafMovedUnderAnother", [](auto*, auto*, auto* l, auto* o) { l->transform().SetParent(&o->transform(), false); },
               true},
        Change{"LeafMovedKeepingItsPose", [](auto*, auto*, auto* l, auto* o) { l->transform().SetParent(&o->transform()); },
               false, true},
        Change{"MidToTheRoot", [](auto*, auto* m, auto*, auto*) { m->transform().SetParent(nullptr, false); }, true},
        Change{"OnlyReads", [](auto* r, auto*, auto*, auto*) { (void)r->transform().forward(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });
