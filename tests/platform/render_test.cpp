/*
 * Checks the state that cameras, render settings, animators and particle systems report, without
 * drawing anything. The usual path is to create objects, run a frame so that components become
 * enabled, then change something and query again. The choice of the active camera is tested from a
 * table: each row makes one change to the same scene of two cameras. Every test has its own
 * Harness, and the engine state starts afresh with it, so tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/engine.h"
#include "platform/render.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

// Two cameras, A at the root and B under a rig, both enabled in the first frame (A first).
enum class Then { Nothing, ReenableA, ReenableB, HideRig, DisableB, DestroyB, HideBoth };
// The expected camera is a letter because the cameras exist only inside the test body, which turns
// it into a pointer.
struct ActiveCase {
    const char* name;
    float depthA, depthB;
    Then then;
    char expect;  // 'A', 'B' or '-' for none
};
// gtest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const ActiveCase& c, std::ostream* os) { *os << c.name; }
class CameraActiveTest : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(CameraActiveTest, HighestDepthThenMostRecentlyEnabledAmongShownCameras) {
    const ActiveCase c = GetParam();
    Harness h;
    auto* a = GameObject::Create("A")->AddComponent<Camera>();
    auto* rig = GameObject::Create("Rig");
    // B sits under the rig so that a case can hide it through its parent while B itself stays
    // active.
    auto* b = GameObject::Create("B", rig)->AddComponent<Camera>();
    a->depth = c.depthA;
    b->depth = c.depthB;
    h.Frame();
    switch (c.then) {
        case Then::Nothing: break;
        case Then::ReenableA:
            // Switching off and on within one frame makes A the most recently enabled. At depths 1
            // and 1 that wins the tie, while B re-enabled at depth 2 still loses to A at 3.
            a->SetEnabled(false);
            a->SetEnabled(true);
            break;
        case Then::ReenableB:
            b->SetEnabled(false);
            b->SetEnabled(true);
            break;
        case Then::HideRig: rig->SetActive(false); break;
        case Then::DisableB: b->SetEnabled(false); break;
        case Then::DestroyB: Destroy(b->gameObject()); break;  // same frame: marked, not yet carried out
        case Then::HideBoth:
            a->gameObject()->SetActive(false);
            rig->SetActive(false);
            break;
    }
    Camera* want = c.expect == 'A' ? a : c.expect == 'B' ? b : nullptr;
    // The answer has to be right at once, without waiting for a frame, and must not change when
    // one runs.
    EXPECT_EQ(Camera::Active(), want);
    h.Frame();
    EXPECT_EQ(Camera::Active(), want) << "next frame (a destroy is carried out by now)";
}
INSTANTIATE_TEST_SUITE_P(Cases, CameraActiveTest,
                         ::testing::Values(ActiveCase{"HigherDepth", 0, 2, Then::Nothing, 'B'},
                                           ActiveCase{"DepthBeatsRecency", 3, 2, Then::ReenableB, 'A'},
                                           ActiveCase{"TieGoesToTheLaterEnabled", 1, 1, Then::Nothing, 'B'},
                                           ActiveCase{"TieAfterReenabling", 1, 1, Then::ReenableA, 'A'},
                                           ActiveCase{"HiddenParent", 0, 2, Then::HideRig, 'A'},
                                           ActiveCase{"Disabled", 0, 2, Then::DisableB, 'A'},
                                           ActiveCase{"Destroyed", 0, 2, Then::DestroyB, 'A'},
                                           ActiveCase{"NoneShown", 0, 2, Then::HideBoth, '-'}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraTest, MainIsTheFirstShownTaggedCamera) {
    Harness h;
    auto* overview = GameObject::Create("Overview")->AddComponent<Camera>();
    overview->depth = 5;  // not tagged: depth does not matter for main
    auto* cab = GameObject::Create("Cab");
    cab->SetTag("MainCamera");
    auto* cabCam = cab->AddComponent<Camera>();
    auto* chase = GameObject::Create("Chase");
    chase->SetTag("MainCamera");
    auto* chaseCam = chase->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr) << "not enabled before the first frame";
    h.Frame();
    EXPECT_EQ(Camera::main(), cabCam);
    cab->SetActive(false);
    EXPECT_EQ(Camera::main(), chaseCam);
    chaseCam->SetEnabled(false);
    // No tagged camera is shown any more, and main does not fall back on the untagged one,
    // although Active still finds it.
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::Active(), overview);
}

TEST(CameraTest, LayerCullDistanceFallsBackToTheFarClipPlane) {
    Harness h;
    auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    cam->farClipPlane = 500;
    cam->layerCullDistances[8] = 120;   // street props
    cam->layerCullDistances[9] = 2000;  // beyond the far plane
    struct {
        int layer;
        float distance;
    } cases[] = {{0, 500}, {8, 120}, {9, 500}, {31, 500}, {32, 500}, {-1, 500}};
    // The result is the smaller of the layer's distance and the far plane: 120 stays 120, and 2000
    // is cut to 500. Layers without a distance get 500, and so do 32 and -1, which lie outside the
    // layer range and must not index the array.
    for (auto c : cases) EXPECT_EQ(cam->CullDistance(c.layer), c.distance) << "layer " << c.layer;
}

TEST(RenderSettingsTest, StateIsFreshForEachEngine) {
    // Kept outside the block because the first engine ends at its closing brace, before the next
    // one starts. These are the defaults the second engine must show again.
    Color ambient0, fog0;
    {
        Harness h;
        ambient0 = RenderSettings::ambientSkyColor();
        fog0 = RenderSettings::fogColor();
        RenderSettings::SetSkybox(Material::Create("Sunset"));
        RenderSettings::SetAmbientLight({1, 0, 0, 1});
        RenderSettings::SetFog(true);
        RenderSettings::SetFogColor(Color::Black());
        EXPECT_EQ(RenderSettings::ambientSkyColor(), (Color{1, 0, 0, 1})) << "one colour, two names";
        EXPECT_EQ(RenderSettings::skybox()->name, "Sunset");
        // Gives the first engine an active camera, without which the last check would prove
        // nothing.
        GameObject::Create("Cam")->AddComponent<Camera>();
        h.Frame();
        ASSERT_NE(Camera::Active(), nullptr);
    }
    Harness next;
    EXPECT_EQ(RenderSettings::skybox(), nullptr);
    EXPECT_EQ(RenderSettings::ambientSkyColor(), ambient0);
    EXPECT_FALSE(RenderSettings::fog());
    EXPECT_EQ(RenderSettings::fogColor(), fog0);
    EXPECT_EQ(Camera::Active(), nullptr) << "no camera carried over from the last engine";
}

TEST(AnimatorTest, ParametersAreByNameAndTriggersStayUntilReset) {
    Harness h;
    auto* anim = GameObject::Create("Door")->AddComponent<Animator>();
    EXPECT_FALSE(anim->GetBool("Open"));
    anim->SetBool("Open", true);
    anim->SetTrigger("Bell");
    anim->SetTrigger("Kneel");
    EXPECT_FALSE(anim->GetBool("open")) << "names are case-sensitive";
    EXPECT_FALSE(anim->GetTrigger("Open")) << "bools and triggers are apart";
    // Time alone does not use up a trigger: Bell is still set after three frames, and resetting it
    // leaves Kneel set.
    h.Frames(3);
    EXPECT_TRUE(anim->GetTrigger("Bell"));
    anim->ResetTrigger("Bell");
    EXPECT_FALSE(anim->GetTrigger("Bell"));
    EXPECT_TRUE(anim->GetTrigger("Kneel"));
    anim->Play("Closing");
    EXPECT_EQ(anim->currentState(), "Closing");
}

TEST(ParticleSystemTest, HidingStopsEmissionForGood) {
    Harness h;
    auto* exhaust = GameObject::Create("Exhaust");
    auto* smoke = exhaust->AddComponent<ParticleSystem>();
    h.Frame();
    smoke->Play();
    EXPECT_TRUE(smoke->isPlaying());
    exhaust->SetActive(false);
    EXPECT_FALSE(smoke->isPlaying());
    // A Play while hidden is dropped, not remembered, so showing the object again below does not
    // start it.
    smoke->Play();
    EXPECT_FALSE(smoke->isPlaying()) << "cannot start while hidden";
    exhaust->SetActive(true);
    EXPECT_FALSE(smoke->isPlaying()) << "does not resume by itself";
    smoke->Play();
    smoke->Stop();
    EXPECT_FALSE(smoke->isPlaying());
}
