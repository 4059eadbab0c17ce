/*
 * Runs an engine one frame at a time and checks the order of component hooks, the moment at which
 * destruction and scene changes take effect, and how transforms combine. Recorder components
 * append their hooks to the fixture's list through a global pointer, and a test empties the list
 * between steps, so a comparison covers what happened since the last Take. The comparisons are
 * exact: an extra, missing or reordered hook fails them. Tests that create objects need a Harness
 * first, because it holds the engine the objects live in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Set by the fixture for the length of a test, because a component has no other way to reach the
// fixture's list. Null between tests, and Note then drops the call.
std::vector<std::string>* g_calls = nullptr;

// Records every hook it receives as "name.Hook".
class Recorder : public Component {
public:
    ENGINE_COMPONENT(Recorder)
    std::string id;
    // Run after their hook has been noted, so whatever they cause appears in the list behind it.
    // Left empty, they are skipped.
    std::function<void(Recorder&)> onStart, onUpdate;
    explicit Recorder(std::string n) : id(std::move(n)) {}
    void Note(const char* hook) {
        if (g_calls) g_calls->push_back(id + "." + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// Owns the list that the recorders write to. A test's Harness is a local of the test body and is
// gone before TearDown runs, so hooks called while the engine shuts down still find a live list.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls = &calls; }
    void TearDown() override { g_calls = nullptr; }
    // Hands over the calls so far and leaves an empty list in the same member, so g_calls stays
    // valid and the next Take starts afresh.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(SceneTest, LifecycleOrderForActiveAndInactiveObjects) {
    Harness h;
    auto* a = GameObject::Create("a");
    a->AddComponent<Recorder>("a");
    auto* b = GameObject::Create("b", nullptr, /*active=*/false);
    b->AddComponent<Recorder>("b");
    EXPECT_TRUE(Take().empty()) << "hooks wait for the frame";

    h.Frame();
    EXPECT_EQ(Take(), (Calls{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));

    b->SetActive(true);  // first activation: awake and enable at once, start before its first update
    EXPECT_EQ(Take(), (Calls{"b.Awake", "b.OnEnable"}));
    h.Frame();
    // Waiting starts run ahead of the update loop, so b.Start comes before a.Update, and both
    // updates come before the first LateUpdate.
    EXPECT_EQ(Take(), (Calls{"b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));

    b->SetActive(false);
    b->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"b.OnDisable", "b.OnEnable"})) << "awake and start happen once";
    Destroy(a);
    EXPECT_TRUE(Take().empty());
    h.Frame();
    // The marked object gets no Update or LateUpdate in this frame; its two closing hooks follow
    // b.LateUpdate.
    EXPECT_EQ(Take(), (Calls{"b.Update", "b.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(SceneTest, ObjectsMadeDuringStartAreSetUpInTheSameFrame) {
    Harness h;
    auto* parent = GameObject::Create("p");
    auto* r = parent->AddComponent<Recorder>("p");
    // q comes into being while the start phase is already running. Its Awake, OnEnable and Start
    // must still fit in before p.Update, or q would miss its first update in this frame.
    r->onStart = [](Recorder&) { GameObject::Create("q")->AddComponent<Recorder>("q"); };
    h.Frame();
    EXPECT_EQ(Take(), (Calls{"p.Awake", "p.OnEnable", "p.Start", "q.Awake", "q.OnEnable", "q.Start", "p.Update",
                             "q.Update", "p.LateUpdate", "q.LateUpdate"}));
}

TEST_F(SceneTest, DisabledComponentIsAwakenedButNotEnabled) {
    Harness h;
    auto* go = GameObject::Create("c");
    // Awake depends on the object being active, the other hooks on the component being enabled as
    // well. Disabling it before the first frame separates the two.
    go->AddComponent<Recorder>("c")->SetEnabled(false);
    h.Frame();
    EXPECT_EQ(Take(), (Calls{"c.Awake"}));
    go->GetComponent<Recorder>()->SetEnabled(true);
    h.Frame();
    EXPECT_EQ(Take(), (Calls{"c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"}));
}

TEST_F(SceneTest, ShowingAndHidingPropagatesToActiveChildren) {
    Harness h;
    auto* root = GameObject::Create("root");
    auto* child = GameObject::Create("child", root);
    auto* hidden = GameObject::Create("hidden", root, false);
    auto* grand = GameObject::Create("grand", child);
    for (auto* g : {root, child, hidden, grand}) g->AddComponent<Recorder>(g->name());
    h.Frame();
    Take();

    root->SetActive(false);
    // Parents are told before their children. The object named hidden is absent because it was
    // never enabled and so has nothing to disable.
    EXPECT_EQ(Take(), (Calls{"root.OnDisable", "child.OnDisable", "grand.OnDisable"}));
    EXPECT_FALSE(grand->activeInHierarchy());
    EXPECT_TRUE(grand->activeSelf());
    EXPECT_EQ(GameObject::Find("grand"), nullptr) << "hidden objects are not found by name";
    // Unlike Find, a lookup by full path also reaches inactive objects.
    EXPECT_EQ(GameObject::FindByPath("root/child/grand"), grand);

    hidden->SetActive(true);  // parent still hidden: nothing is shown
    EXPECT_TRUE(Take().empty());
    root->SetActive(true);
    // The walk goes depth first, so grand comes before hidden, its parent's sibling. This is the
    // first time hidden is active in the hierarchy, hence its Awake; the others were awakened
    // earlier and get OnEnable alone.
    EXPECT_EQ(Take(), (Calls{"root.OnEnable", "child.OnEnable", "grand.OnEnable", "hidden.Awake", "hidden.OnEnable"}));
    EXPECT_EQ(GameObject::Find("root/child/grand"), grand);
}

TEST_F(SceneTest, DestroyIsMarkedAtOnceAndCarriedOutAtTheEndOfTheFrame) {
    Harness h;
    auto* victim = GameObject::Create("victim");
    auto* child = GameObject::Create("kid", victim);
    child->SetTag("Kid");
    victim->AddComponent<Recorder>("victim");
    GameObject::Create("other")->AddComponent<Recorder>("other");
    h.Frame();
    Take();

    Ref<GameObject> refVictim(victim);
    Ref<GameObject> refChild(child);
    Ref<Recorder> refComp(victim->GetComponent<Recorder>());
    // The handles must read empty from this call on, although the objects still exist until their
    // closing hooks have run at the end of the frame.
    Destroy(victim);
    EXPECT_FALSE(refVictim);
    EXPECT_FALSE(refChild) << "children go with their parent";
    EXPECT_FALSE(refComp);
    EXPECT_EQ(GameObject::Find("victim"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("Kid"), nullptr);
    EXPECT_TRUE(Take().empty()) << "hooks run at the end of the frame";
    h.Frame();
    EXPECT_EQ(Take(), (Calls{"other.Update", "other.LateUpdate", "victim.OnDisable", "victim.OnDestroy"}));
}

TEST_F(SceneTest, DestroyDuringUpdateSkipsTheVictimsUpdate) {
    Harness h;
    // The killer updates first and destroys the victim in the middle of the update loop.
    GameObject::Create("killer")->AddComponent<Recorder>("killer")->onUpdate = [](Recorder&) {
        // In the second frame the victim is gone and the lookup yields null, so Destroy has to
        // accept null for the killer's frame to go on.
        Destroy(GameObject::Find("victim"));
    };
    GameObject::Create("victim")->AddComponent<Recorder>("victim");
    h.Frame();
    EXPECT_EQ(Take(), (Calls{"killer.Awake", "killer.OnEnable", "victim.Awake", "victim.OnEnable", "killer.Start",
                             "victim.Start", "killer.Update", "killer.LateUpdate", "victim.OnDisable",
                             "victim.OnDestroy"}));
    h.Frame();
    EXPECT_EQ(Take(), (Calls{"killer.Update", "killer.LateUpdate"}));
}

TEST_F(SceneTest, WeakHandleReadsEmptyAndSlotReuseDoesNotRevive) {
    Harness h;
    auto* a = GameObject::Create("a");
    Ref<GameObject> ra(a);
    Destroy(a);
    h.Frame();
    auto* b = GameObject::Create("b");  // may reuse a's slot
    // If b has taken over a's slot, a handle that compared the slot alone would now lead to b.
    EXPECT_FALSE(ra);
    EXPECT_EQ(ra.get(), nullptr);
    EXPECT_TRUE(Ref<GameObject>(b));
}

TEST_F(SceneTest, ScenesReplaceAtTheNextFrameAndSurvivorsKeepState) {
    Harness h;
    int builds0 = 0, builds1 = 0;
    SceneManager::RegisterScene(0, "launch", [&] {
        ++builds0;
        GameObject::Create("Splash")->AddComponent<Recorder>("splash");
    });
    SceneManager::RegisterScene(1, "menu", [&] {
        ++builds1;
        GameObject::Create("Menu");
    });
    SceneManager::LoadScene(0);
    // The load is merely requested here; -1 is the index as long as no registered scene has been
    // built.
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, -1);
    h.Frame();
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);
    auto* keeper = GameObject::Create("Keeper");
    keeper->SetTag("Keep");
    DontDestroyOnLoad(keeper);
    Take();

    SceneManager::LoadScene(1);
    EXPECT_NE(GameObject::Find("Splash"), nullptr) << "the old scene stays until the next frame";
    h.Frame();
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    EXPECT_EQ(GameObject::Find("Splash"), nullptr);
    EXPECT_NE(GameObject::Find("Menu"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("Keep"), keeper);
    // There is no splash.Update in front: the old scene is taken down before the updates of the
    // frame that swaps it.
    EXPECT_EQ(Take(), (Calls{"splash.OnDisable", "splash.OnDestroy"}));

    // Reload of the current scene builds it anew.
    SceneManager::LoadScene(SceneManager::GetActiveScene().buildIndex);
    h.Frame();
    EXPECT_EQ(builds1, 2);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Keep").size(), 1u);
}

TEST_F(SceneTest, BackgroundLoadFinishesAfterARealTimeDelay) {
    Harness h(EngineConfig{.prefs = nullptr, .asyncLoadSeconds = 0.5});
    SceneManager::RegisterScene(2, "game", [] { GameObject::Create("Level"); });
    Time::SetTimeScale(0);  // a background load runs on real time
    auto op = SceneManager::LoadSceneAsync(2);
    // 0.45 s falls short of the 0.5 s set above; the further 0.1 s makes 0.55 s and completes the
    // load.
    h.Run(0.45);
    EXPECT_FALSE(op->isDone());
    EXPECT_GT(op->progress(), 0.5f);
    EXPECT_EQ(GameObject::Find("Level"), nullptr);
    h.Run(0.1);
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(GameObject::Find("Level"), nullptr);
}

TEST_F(SceneTest, BuilderWiresObjectsBeforeAnyAwake) {
    Harness h;
    SceneManager::RegisterScene(0, "s", [] {
        auto* panel = GameObject::Create("Panel", nullptr, false);
        auto* r = panel->AddComponent<Recorder>("panel");
        panel->SetActive(true);  // during building nothing is called yet
        // The id changes after SetActive, yet the list begins with wired.Awake. Had SetActive
        // awakened the object at once, as it does outside a builder, the first entry would be
        // panel.Awake.
        r->id = "wired";
    });
    SceneManager::LoadScene(0);
    h.Frame();
    EXPECT_EQ(Take(), (Calls{"wired.Awake", "wired.OnEnable", "wired.Start", "wired.Update", "wired.LateUpdate"}));
}

TEST(TransformTest, EulerAnglesApplyZThenXThenY) {
    Quaternion q = Quaternion::Euler(90, 90, 0);
    // x by 90 turns forward into down; y by 90 then turns down into down.
    Vector3 f = q * Vector3::Forward();
    EXPECT_NEAR(f.y, -1, 1e-5);
    Vector3 r = Quaternion::Euler(0, 90, 90) * Vector3::Right();
    // z by 90: right -> up; y by 90 leaves up.
    EXPECT_NEAR(r.y, 1, 1e-5);
    // The angles of one rotation are not unique, 350 and -10 degrees being the same turn, so the
    // round trip compares the rotations and not the numbers.
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{350, 0, 45}, Vector3{0, 270, 0}, Vector3{45, 180, 90}}) {
        Vector3 back = Quaternion::Euler(e).EulerAngles();
        EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), Quaternion::Euler(e)), 1e-2f)
            << e.x << "," << e.y << "," << e.z;
    }
}

TEST(TransformTest, ChildrenFollowTheirParentAndKeepWorldPoseOnReparent) {
    Harness h;
    auto* p = GameObject::Create("p");
    auto* c = GameObject::Create("c", p);
    p->transform().SetPositionAndRotation({10, 0, 0}, Quaternion::Euler(0, 90, 0));
    c->transform().SetLocalPosition({0, 0, 1});
    Vector3 w = c->transform().position();
    // The parent's quarter turn about y carries the child's local +z onto world +x, so x is 10 + 1
    // = 11 and z comes back to 0.
    EXPECT_NEAR(w.x, 11, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    // Detaching has to recompute the local values: keeping the local position (0, 0, 1) would make
    // the child jump to x = 0.
    c->transform().SetParent(nullptr);
    EXPECT_NEAR(c->transform().position().x, 11, 1e-5);
    EXPECT_NEAR(Quaternion::Angle(c->transform().rotation(), Quaternion::Euler(0, 90, 0)), 0, 1e-2);
    EXPECT_EQ(c->Path(), "c");
}
