// The follow camera and the cut-scene cameras keep the bus in sight: scenery
// between them and the bus pulls them in, and they never stand inside it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// The box is centred on `at`, so a wall 10 high placed at y = 5 stands on the ground. With `body`
// set it gets a kinematic Rigidbody, which makes Sees() count it as traffic, not scenery.
GameObject* Wall(const char* name, Vector3 at, Vector3 size, float yaw = 0, bool body = false) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
    g->AddComponent<BoxCollider>()->size = size;
    if (body) g->AddComponent<Rigidbody>()->isKinematic = true;
    return g;
}

// A bus at the origin facing +z, with the game's camera behind it.
struct Scene {
    Harness h;
    GameObject* bus;
    Rigidbody* rb;
    VehicleController* vc;
    FollowCamera* cam;

    Scene() {
        bus = GameObject::Create("Bus");
        rb = bus->AddComponent<Rigidbody>();
        rb->mass = 12000;
        rb->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
        auto* shell = bus->AddComponent<BoxCollider>();
        shell->size = {2.5f, 3.2f, 12};
        // Half the height, so the shell spans y from 0 to 3.2 and the bus's origin lies at its
        // underside. Along z it reaches from -6 to 6.
        shell->center = {0, 1.6f, 0};
        vc = bus->AddComponent<VehicleController>();
        vc->StartEngine();
        cam = GameObject::Create("Camera")->AddComponent<FollowCamera>();
        // With 15 m of distance the unblocked arm is at least 15 long, so the near faces in
        // WallCase, 7 to 12 m back, cut it short. Changing these values means checking those cases
        // again.
        cam->distance = 15;
        cam->height = 6;
        cam->pitch = 12;
        cam->SetTarget(vc);
    }
    Vector3 camAt() const { return cam->transform().position(); }
    // The straight line from a pivot pivotHeight above the bus to a camera `distance` back and
    // `height` up.
    float fullArm() const { return std::hypot(cam->distance, cam->height - cam->pivotHeight); }
    // Nothing solid around the camera, and nothing but bodies between it and the bus's roof.
    ::testing::AssertionResult Sees() const {
        if (Physics::CheckBox(OrientedBox::From(camAt(), Quaternion::Identity(), {0.2f, 0.2f, 0.2f}), rb))
            return ::testing::AssertionFailure() << "the camera stands inside scenery";
        const Vector3 roof = bus->transform().position() + Vector3{0, cam->pivotHeight, 0};
        RaycastHit hit;
        const Vector3 d = roof - camAt();
        // The reach is the length of d, so nothing beyond the roof counts. The nearest hit
        // decides: a collider with a body is let through, one without fails.
        if (Physics::Raycast(camAt(), d, d.Magnitude(), hit, rb) && !hit.collider->attachedRigidbody())
            return ::testing::AssertionFailure() << hit.collider->gameObject()->name() << " hides the bus";
        return ::testing::AssertionSuccess();
    }
    // Degrees about y, 0 looking along +z and 90 along +x, the same sense as Quaternion::Euler, in
    // the range -180 to 180.
    float viewYaw() const {
        const Vector3 f = cam->transform().forward();
        return std::atan2(f.x, f.z) * kRadToDeg;
    }
};

struct WallCase {
    const char* name;
    Vector3 at, size;
    float yaw;
    float maxArm;  // the arm is no longer than this: up to the near face, less the clearance (m)
};
class CameraWallTest : public ::testing::TestWithParam<WallCase> {};

TEST_P(CameraWallTest, SceneryBetweenCameraAndBusPullsTheCameraInFrontOfIt) {
    const WallCase c = GetParam();
    Scene s;
    Wall(c.name, c.at, c.size, c.yaw);
    // The wall exists before the camera's first frame, so the arm has no earlier full length to
    // come in from.
    s.h.Frames(2);
    EXPECT_TRUE(s.Sees());
    EXPECT_LE(s.cam->armLength(), c.maxArm);
    EXPECT_GT(s.cam->armLength(), 1.0f) << "still behind the bus, not on it";
    // A knock shakes it, but not into the wall.
    for (int i = 0; i < 20; ++i) {
        // Knocked again on each pass, so the shake gets no time to die away while Sees() is
        // checked.
        s.vc->onBump.Invoke(20);
        s.h.Frame();
        ASSERT_TRUE(s.Sees()) << "frame " << i;
    }
}

// Behind the bus the near faces lie at z = -12, about -10.5, -9.7 and -7. The second is 14 - 3 /
// cos 30, as the turned wall is thicker along z. The bounds for the three square walls sit 0.15 to
// 0.3 below those distances, and the angled one keeps a looser bound.
INSTANTIATE_TEST_SUITE_P(
    Walls, CameraWallTest,
    ::testing::Values(WallCase{"BuildingBehind", {0, 5, -16}, {40, 10, 8}, 0, 11.85f},
                      WallCase{"BuildingAtAnAngle", {0, 5, -14}, {40, 10, 6}, 30, 11.85f},
                      WallCase{"TreeTrunk", {0, 4, -10}, {0.6f, 8, 0.6f}, 0, 9.45f},
                      WallCase{"JustBehindTheBus", {0, 5, -8}, {40, 10, 2}, 0, 6.7f}),
    [](const ::testing::TestParamInfo<WallCase>& i) { return std::string(i.param.name); });

TEST(FollowCamera, WithTheWayClearTheArmIsFullAndEasesOutAgainAfterAWall) {
    Scene s;
    s.h.Frame();
    EXPECT_NEAR(s.cam->armLength(), s.fullArm(), 1e-3f);
    // The near face is at z = -9, hence an arm below 10.
    GameObject* wall = Wall("Wall", {0, 5, -10}, {40, 10, 2});
    s.h.Frame();
    const float pulled = s.cam->armLength();
    EXPECT_LT(pulled, 10);
    wall->SetActive(false);
    s.h.Frame();
    // At least 5 m of arm is missing here, so a camera that snapped back would break this bound in
    // its first frame.
    EXPECT_LT(s.cam->armLength(), pulled + 2) << "no jump back out";
    s.h.Run(2);
    EXPECT_NEAR(s.cam->armLength(), s.fullArm(), 0.05f);
}

TEST(FollowCamera, TrafficPassingBehindDoesNotPullItIn) {
    Scene s;
    // The yaw of 90 lays the car's 4.2 m length along z, from -13.1 to -8.9, inside the camera's
    // distance.
    Wall("Car", {0, 1, -11}, {4.2f, 1.5f, 1.8f}, 90, true);
    s.h.Frames(2);
    EXPECT_NEAR(s.cam->armLength(), s.fullArm(), 1e-3f);
}

TEST(FollowCamera, SwingsRoundAfterTheHeadingInsteadOfSnapping) {
    Scene s;
    s.h.Frame();
    s.bus->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    s.h.Frame();
    EXPECT_LT(s.viewYaw(), 30);
    s.h.Run(1);
    EXPECT_NEAR(s.viewYaw(), 90, 2);
}

TEST(FollowCamera, LooksALittleIntoATurn) {
    for (float steer : {1.0f, -1.0f}) {
        Scene s;
        s.vc->gasInput = 1;
        s.vc->steerInput = steer;
        s.h.Run(6);
        ASSERT_GT(std::fabs(s.rb->angularVelocity.y), 10) << "turning";
        const Vector3 f = s.bus->transform().forward();
        const float heading = std::atan2(f.x, f.z) * kRadToDeg;
        // Wraps the difference into -180 to 180, since the bus may have turned through any
        // heading. A view of -170 and a heading of 170 give -340 + 540 = 200, then 20. Multiplying
        // by steer below makes the lead positive for both turns.
        float lead = std::fmod(s.viewYaw() - heading + 540.0f, 360.0f) - 180;
        EXPECT_GT(lead * steer, 2) << "steer " << steer;
        EXPECT_LT(lead * steer, 20) << "steer " << steer;
        EXPECT_TRUE(s.Sees());
    }
}

TEST(FollowCamera, AKnockShakesItBrieflyAndItSettlesBackWhereItWas) {
    Scene s;
    s.h.Frames(2);
    const Vector3 rest = s.camAt();
    s.vc->onBump.Invoke(8);
    float most = 0;
    for (int i = 0; i < 12; ++i) {
        s.h.Frame();
        // Keeps the largest offset over the frames, because a single frame may catch the shake
        // near its rest point.
        most = std::max(most, Vector3::Distance(s.camAt(), rest));
    }
    EXPECT_GT(most, 0.05f);
    EXPECT_LE(most, s.cam->maxShake + 1e-3f);
    s.h.Run(0.5);
    EXPECT_LT(Vector3::Distance(s.camAt(), rest), 1e-3f);
}

TEST(ClearViewCamera, SceneryBetweenItAndTheBusPullsItTowardsTheBus) {
    Scene s;
    GameObject* shot = GameObject::Create("BoardingCamera", s.bus);
    shot->transform().SetLocalPosition({8, 3, 4});
    auto* view = shot->AddComponent<ClearViewCamera>();
    view->pivot = {0, 1.6f, 1};
    s.h.Frame();
    const float open = view->armLength();
    // The bus stands unturned at the origin, so local and world positions agree and the open arm
    // is about 8.66.
    EXPECT_NEAR(open, Vector3::Distance({8, 3, 4}, {0, 1.6f, 1}), 1e-3f);
    // The shop fills x from 6 to 12, so the camera's own place at x = 8 is now inside it.
    Wall("Shopfront", {9, 5, 0}, {6, 10, 40});
    s.h.Frame();
    const Vector3 at = shot->transform().position();
    EXPECT_LT(at.x, 6 - 0.5f) << "in front of the shop's wall";
    EXPECT_FALSE(Physics::CheckBox(OrientedBox::From(at, Quaternion::Identity(), {0.2f, 0.2f, 0.2f}), s.rb));
    // Two metres along the line from the pivot is about x = 1.85, already outside the bus's side
    // at 1.25.
    EXPECT_GT(view->armLength(), 2);
}

}  // namespace
