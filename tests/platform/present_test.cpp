// The frame view a host draws from and the one hit test its pointer goes through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ad_network.h"
#include "platform/minimap.h"
#include "platform/device.h"
#include "platform/present.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "tests/support/harness.h"
#include "tests/support/ui_object.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Takes two opposite corners as fractions of the parent: {0.1, 0.1} to {0.3, 0.3} on a 1000 x 500
// screen is the rect x 100, y 50, width 200, height 100. y grows upwards.
constexpr auto Ui = testing_support::UiObject;

// The order decides which canvas is drawn over which, the lower number first, whatever order the
// canvases were created in.
GameObject* CanvasRoot(const std::string& name, int order) {
    GameObject* g = GameObject::Create(name);
    g->AddComponent<RectTransform>();
    g->AddComponent<Canvas>()->sortOrder = order;
    return g;
}

struct Counted {
    int clicks = 0;
};

// The listener holds a reference to c, so the counter has to stay in place for as long as the
// button can be clicked. The caption fills the whole button and carries its name, which lets tests
// find a button by its text.
Button* CountedButton(const std::string& name, GameObject* parent, Vector2 a, Vector2 b, Counted& c) {
    GameObject* g = Ui(name, parent, a, b);
    g->AddComponent<Image>()->SetSprite("button");
    auto* btn = g->AddComponent<Button>();
    btn->onClick.AddListener([&c] { ++c.clicks; }, "count");
    auto* caption = Ui("Caption", g, {0, 0}, {1, 1})->AddComponent<Text>();
    caption->text = name;
    return btn;
}

// A screen of 1000 x 500: a menu canvas with two buttons, a panel over the right
// one, and an overlay canvas drawn first despite coming later in the tree.
struct Fixture {
    // Declared first, so that it exists before the constructor body creates scene objects and is
    // destroyed after the presenter.
    Harness h;
    Presenter presenter;
    Counted left, right, under;
    Button *leftButton = nullptr, *rightButton = nullptr, *underButton = nullptr;
    GameObject* panel = nullptr;

    Fixture() {
        GameObject* menu = CanvasRoot("Menu", 1);
        leftButton = CountedButton("Left", menu, {0.1f, 0.1f}, {0.3f, 0.3f}, left);
        rightButton = CountedButton("Right", menu, {0.6f, 0.1f}, {0.9f, 0.3f}, right);
        // Covers x 500 to 1000 and y 0 to 250, and so the whole right button at x 600 to 900, y 50
        // to 150. It comes after the buttons in the tree, which puts it on top of them.
        panel = Ui("Panel", menu, {0.5f, 0}, {1, 0.5f});
        panel->AddComponent<Image>()->SetColor({0.2f, 0.2f, 0.2f, 0.9f});
        GameObject* back = CanvasRoot("Backdrop", 0);
        underButton = CountedButton("Under", back, {0, 0}, {0.06f, 0.1f}, under);
        h.Frame();
    }
    const FrameView& Build() { return presenter.Build({1000, 500}); }
};

// Keeps the order of the quads, so the result also tells what is drawn over what.
std::vector<std::string> Texts(const FrameView& v) {
    std::vector<std::string> out;
    for (const UiQuad& q : v.ui)
        if (q.kind == UiKind::Text) out.emplace_back(q.text);
    return out;
}

}  // namespace

TEST(FrameView, UiQuadsComeInCanvasOrderWithTheirRects) {
    Fixture f;
    const FrameView& v = f.Build();
    // "Under" leads because its canvas has order 0, though it was created last; within the menu
    // canvas the order is that of the tree.
    EXPECT_EQ(Texts(v), (std::vector<std::string>{"Under", "Left", "Right"}));
    ASSERT_GE(v.ui.size(), 3u);
    EXPECT_EQ(v.ui[0].kind, UiKind::Button);
    // 0.06 of 1000 and 0.1 of 500. The button's image and button components make a single quad of
    // kind Button.
    EXPECT_EQ(v.ui[0].rect, (Rect{0, 0, 60, 50}));
    // The left button and its caption share its rect; the caption reaches it.
    const UiQuad* left = nullptr;
    for (const UiQuad& q : v.ui)
        if (q.kind == UiKind::Text && q.text == "Left") left = &q;
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->rect, (Rect{100, 50, 200, 100}));
    EXPECT_EQ(left->target, f.leftButton->Id());
    EXPECT_EQ(v.ui.back().kind, UiKind::Image);  // the panel, last in the tree, on top
    // The scale follows the height against 720, about 0.69 here; the width of 1000 has no part in
    // it.
    EXPECT_FLOAT_EQ(v.uiScale, 500.0f / 720.0f);
}

TEST(FrameView, HiddenObjectsAndDisabledImagesAreNotDrawn) {
    Fixture f;
    // Two ways of hiding: the inactive object takes its child caption with it, while the panel
    // stays active and loses just its image component.
    f.rightButton->gameObject()->SetActive(false);
    f.panel->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(Texts(f.Build()), (std::vector<std::string>{"Under", "Left"}));
    // The images of buttons appear as kind Button, so once the panel's image is off no quad of
    // kind Image is left.
    for (const UiQuad& q : f.presenter.view().ui) EXPECT_NE(q.kind, UiKind::Image);
}

TEST(FrameView, ImagesCarryFillColourAndPicture) {
    Harness h;
    GameObject* root = CanvasRoot("HUD", 0);
    auto* gauge = Ui("Gauge", root, {0, 0.9f}, {0.5f, 1})->AddComponent<Image>();
    gauge->SetSprite("time_gauge");
    gauge->SetFillAmount(0.25f);
    gauge->SetColor({1, 0, 0, 1});
    h.Frame();
    Presenter p;
    const FrameView& v = p.Build({1280, 720});
    ASSERT_EQ(v.ui.size(), 1u);
    EXPECT_EQ(v.ui[0].picture, "time_gauge");
    EXPECT_FLOAT_EQ(v.ui[0].fill, 0.25f);
    EXPECT_EQ(v.ui[0].color, (Color{1, 0, 0, 1}));
    // The rect is the full 640 x 72 although the fill is 0.25: the fill travels as a number of its
    // own and does not shrink the rect to 160.
    EXPECT_EQ(v.ui[0].rect, (Rect{0, 648, 640, 72}));
}

TEST(HitTest, ThePointReachesTheTopmostThingUnderIt) {
    Fixture f;
    f.Build();
    struct Case {
        Vector2 point;
        HitKind kind;
        // Null where no button is expected; the loop then checks just the kind.
        Button* target;
    } cases[] = {
        {{150, 75}, HitKind::Button, f.leftButton},    // the caption reaches its button
        {{700, 75}, HitKind::Blocked, nullptr},        // the panel covers the right button
        {{10, 10}, HitKind::Button, f.underButton},    // the lower canvas, where nothing covers it
        {{400, 400}, HitKind::None, nullptr},          // bare screen
    };
    for (const Case& c : cases) {
        const Hit hit = f.presenter.HitTest(c.point);
        EXPECT_EQ(hit.kind, c.kind) << c.point.x << "," << c.point.y;
        if (c.target) {
            EXPECT_EQ(hit.target, c.target->Id());
        }
    }
}

TEST(HitTest, AClickPressesOnlyTheButtonLetGoOver) {
    Fixture f;
    f.Build();
    f.presenter.Click({150, 75});
    EXPECT_EQ(f.left.clicks, 1);
    // Down on the button, up off it: no click, as on a phone.
    f.presenter.PointerDown(0, {150, 75});
    f.presenter.PointerUp(0, {400, 400});
    EXPECT_EQ(f.left.clicks, 1);
    // Covered, the right button never fires; uncovered, it does.
    f.presenter.Click({700, 75});
    EXPECT_EQ(f.right.clicks, 0);
    f.panel->SetActive(false);
    // The view is a snapshot of the scene, so it is built again after the panel is hidden and
    // before the next click.
    f.Build();
    f.presenter.Click({700, 75});
    EXPECT_EQ(f.right.clicks, 1);
}

TEST(HitTest, AGreyedButtonShowsAndBlocksButDoesNotFire) {
    Fixture f;
    f.leftButton->interactable = false;
    // The button and its caption both have the button as target, so both quads must say that it is
    // not interactable.
    for (const UiQuad& q : f.Build().ui)
        if (q.target == f.leftButton->Id()) {
            EXPECT_FALSE(q.interactable) << q.text;  // drawn greyed
        }
    // Blocked rather than None: the greyed button still takes the tap, so it does not fall through
    // to whatever lies beneath.
    EXPECT_EQ(f.presenter.Click({150, 75}).kind, HitKind::Blocked);
    EXPECT_EQ(f.left.clicks, 0);
}

TEST(HitTest, APressedButtonLooksPressedWhileHeld) {
    Fixture f;
    f.Build();
    f.presenter.PointerDown(0, {150, 75});
    // Builds a new view on each call, since a quad keeps the pressed state it had when it was
    // built.
    auto pressed = [&] {
        for (const UiQuad& q : f.Build().ui)
            if (q.kind == UiKind::Button && q.target == f.leftButton->Id()) return q.pressed;
        return false;
    };
    EXPECT_TRUE(pressed());
    f.presenter.PointerUp(0, {150, 75});
    EXPECT_FALSE(pressed());
}

TEST(HitTest, PedalsAreHeldPerPointerAndLetGo) {
    Harness h;
    GameObject* root = CanvasRoot("HUD", 0);
    GameObject* gas = Ui("Gas", root, {0.8f, 0}, {1, 0.3f});
    gas->AddComponent<Image>();
    auto* pedal = gas->AddComponent<PedalControl>();
    GameObject* left = Ui("Left", root, {0, 0}, {0.2f, 0.3f});
    left->AddComponent<Image>();
    auto* steer = left->AddComponent<PedalControl>();
    h.Frame();
    Presenter p;
    p.Build({1000, 500});
    EXPECT_EQ(p.PointerDown(0, {900, 50}).kind, HitKind::Pedal);
    // A second pointer on the other control, like a second finger. The gas spans x 800 to 1000 and
    // the left control x 0 to 200, both up to y 150, so each pointer is on its own control.
    p.PointerDown(1, {100, 50});
    EXPECT_TRUE(pedal->pressed());
    EXPECT_TRUE(steer->pressed());
    p.PointerUp(1, {100, 50});
    // Letting go of pointer 1 must leave pointer 0's pedal down; ReleaseAll then frees it without
    // naming a pointer.
    EXPECT_TRUE(pedal->pressed());
    EXPECT_FALSE(steer->pressed());
    p.ReleaseAll();
    EXPECT_FALSE(pedal->pressed());
}

TEST(HitTest, SlidersFollowThePointerAndFieldsTakeTyping) {
    Harness h;
    GameObject* root = CanvasRoot("Settings", 0);
    auto* slider = Ui("Volume", root, {0.1f, 0.8f}, {0.9f, 0.9f})->AddComponent<Slider>();
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); }, "record");
    auto* field = Ui("Name", root, {0.1f, 0.4f}, {0.9f, 0.5f})->AddComponent<InputField>();
    std::string ended;
    field->onEndEdit.AddListener([&](const std::string& t) { ended = t; }, "record");
    h.Frame();
    Presenter p;
    p.Build({1000, 500});

    p.PointerDown(0, {500, 425});
    p.PointerMove(0, {900, 425});  // past the end: held at the maximum
    p.PointerUp(0, {900, 425});
    // The slider runs from x 100 to 900, so the press at 500 gives (500 - 100) / 800 = 0.5 and the
    // move to 900 gives 1. The release at the same spot reports nothing further.
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.0f}));

    EXPECT_FALSE(p.TypeText("x"));  // nothing focused yet
    // The field covers x 100 to 900 and y 200 to 250, so this lands inside it and gives it the
    // focus that typing needs.
    p.Click({500, 225});
    EXPECT_TRUE(p.editing());
    EXPECT_TRUE(p.TypeText("Zoë"));
    // In UTF-8 the last letter takes two bytes, so removing a single byte would leave broken text
    // behind.
    EXPECT_TRUE(p.Backspace());  // the whole ë, not half of it
    EXPECT_EQ(field->text(), "Zo");
    p.Build({1000, 500});
    p.Click({500, 10});  // a press elsewhere ends the edit
    EXPECT_FALSE(p.editing());
    // The listener hears the text once editing ends, with the backspace already applied.
    EXPECT_EQ(ended, "Zo");
}

TEST(FrameView, ShapesLightsAndTheCameraFromTheScene) {
    Harness h;
    GameObject* bus = GameObject::Create("Bus");
    bus->transform().SetPosition({10, 0, 5});
    bus->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    bus->transform().SetLocalScale({2, 2, 2});
    auto* body = bus->AddComponent<ShapeRenderer>();
    body->size = {2.5f, 3, 12};
    body->center = {0, 1.5f, 0};
    body->color = {1, 0.8f, 0, 1};
    GameObject* wheel = GameObject::Create("Wheel", bus);
    wheel->transform().SetLocalPosition({0, 0, 4});
    wheel->AddComponent<ShapeRenderer>()->shape = Shape::Cylinder;
    // The last argument creates the object inactive. Its shape is therefore missing below: three
    // renderers, two drawables.
    GameObject* hidden = GameObject::Create("Hidden", bus, false);
    hidden->AddComponent<ShapeRenderer>();
    GameObject* cam = GameObject::Create("Cam");
    cam->transform().SetPosition({0, 3, -9});
    cam->AddComponent<Camera>()->fieldOfView = 50;
    GameObject* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>()->intensity = 0.5f;
    h.Frame();

    Presenter p;
    const FrameView& v = p.Build({1280, 720});
    ASSERT_EQ(v.drawables.size(), 2u);
    const Drawable& d = v.drawables[0];
    // The size is given in the object's own units and multiplied by its scale of 2: {2.5, 3, 12}
    // becomes {5, 6, 24}. The centre's 1.5 becomes 3 in the same way.
    EXPECT_EQ(d.size, (Vector3{5, 6, 24}));
    EXPECT_NEAR(d.position.y, 3, 1e-4);  // the centre offset scales with the object
    EXPECT_EQ(d.color, (Color{1, 0.8f, 0, 1}));
    // The wheel 4 m ahead of a bus turned to face +x, twice the size: 8 m along x.
    EXPECT_NEAR(v.drawables[1].position.x, 18, 1e-3);
    EXPECT_NEAR(v.drawables[1].position.z, 5, 1e-3);
    EXPECT_EQ(v.drawables[1].shape, Shape::Cylinder);
    ASSERT_TRUE(v.camera.valid);
    EXPECT_EQ(v.camera.position, (Vector3{0, 3, -9}));
    EXPECT_FLOAT_EQ(v.camera.fieldOfView, 50);
    ASSERT_EQ(v.lights.size(), 1u);
    EXPECT_FLOAT_EQ(v.lights[0].intensity, 0.5f);
}

TEST(FrameView, TheEngineSoundFollowsTheControllerAndTheVolume) {
    Harness h;
    GameObject* bus = GameObject::Create("Bus");
    auto* vc = bus->AddComponent<VehicleController>();
    h.Frame();
    // Makes this the vehicle whose engine is heard. The sound is still off afterwards, because the
    // engine has not been started.
    PlayerVehicle::Set(vc);
    Presenter p;
    EXPECT_FALSE(p.Build({100, 100}).engineSound.running);
    vc->StartEngine();
    // At top speed pitch and volume both reach the controller's maximum, which gives exact values
    // to compare.
    vc->SetSpeed(vc->topSpeed);
    // A copy, not a reference, so that these values stay put when Build is called again below.
    EngineSoundView s = p.Build({100, 100}).engineSound;
    EXPECT_TRUE(s.running);
    EXPECT_FLOAT_EQ(s.pitch, vc->maxEngineSoundPitch);
    EXPECT_FLOAT_EQ(s.volume, vc->maxEngineSoundVolume);
    // The listener's volume scales the engine's, so 0 silences it although the engine is still
    // running.
    AudioListener::SetVolume(0);
    EXPECT_FLOAT_EQ(p.Build({100, 100}).engineSound.volume, 0);
}

TEST(HostRequests, OpenedAddressesWaitForTheHostAndDrainOnce) {
    Harness h;
    Application::OpenURL("https://example.com/a");
    Application::OpenURL("mailto:x@example.com");
    std::vector<std::string> got;
    HostRequests::Get().openURL.Drain(got);
    EXPECT_EQ(got, (std::vector<std::string>{"https://example.com/a", "mailto:x@example.com"}));
    // The vector still holds two addresses when it is passed in and is empty afterwards: Drain
    // replaces its content instead of adding to it, and the queue has nothing left to give.
    HostRequests::Get().openURL.Drain(got);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(Application::OpenedURLs().size(), 2u);  // what tests read stays
}

TEST(HostRequests, ARunNobodyDrainsKeepsOnlyTheNewest) {
    Harness h;
    for (int i = 0; i < 1000; ++i) Application::OpenURL("https://example.com/" + std::to_string(i));
    EXPECT_EQ(HostRequests::Get().openURL.size(), RequestQueue<std::string>::kMax);
    // A thousand addresses go in and 64 stay, those numbered 936 to 999: the oldest are dropped,
    // so the last one opened is still at the back.
    EXPECT_EQ(Application::OpenedURLs().size(), 64u);
    EXPECT_EQ(Application::OpenedURLs().back(), "https://example.com/999");
}

TEST(HostRequests, OneShotsCarryTheirVolumeAndTheNullHostDrainsThem) {
    Harness h;
    auto* src = GameObject::Create("Sfx")->AddComponent<AudioSource>();
    src->volume = 0.5f;
    h.Frame();
    AudioListener::SetVolume(0.5f);
    auto clip = AudioClip::Create("Coin", 1);
    src->PlayOneShot(clip, 1);
    ASSERT_EQ(HostRequests::Get().oneShots.size(), 1u);
    // Stands in for a host that plays nothing: its frame takes the waiting requests and counts
    // them, so the queue does not grow without a real one.
    NullHost host;
    host.Frame();
    EXPECT_EQ(host.soundsPlayed(), 1u);
    EXPECT_EQ(HostRequests::Get().oneShots.size(), 0u);
    src->mute = true;
    src->PlayOneShot(clip, 1);
    std::vector<SoundRequest> got;
    HostRequests::Get().oneShots.Drain(got);
    // A muted source still makes a request, with volume 0, instead of leaving it out.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].volume, 0);
}

TEST(KeyBindings, AKeyWorksTheTopmostShownControlBoundToIt) {
    Harness h;
    GameObject* hud = CanvasRoot("HUD", 0);
    Counted pause, resume;
    // Pause lies in the top right corner, clear of the panel in the middle. Which button gets
    // Escape is thus a matter of drawing order, not of one covering the other.
    Button* pauseButton = CountedButton("Pause", hud, {0.9f, 0.9f}, {1, 1}, pause);
    pauseButton->gameObject()->AddComponent<KeyBinding>()->keys = {"Escape"};
    GameObject* panel = Ui("PausePanel", hud, {0.2f, 0.2f}, {0.8f, 0.8f});
    Button* resumeButton = CountedButton("Resume", panel, {0.1f, 0.1f}, {0.4f, 0.3f}, resume);
    resumeButton->gameObject()->AddComponent<KeyBinding>()->keys = {"Escape"};
    GameObject* gas = Ui("Gas", hud, {0.8f, 0}, {1, 0.3f});
    auto* pedal = gas->AddComponent<PedalControl>();
    gas->AddComponent<KeyBinding>()->keys = {"Up", "W"};
    h.Frame();
    Presenter p;

    p.Build({1000, 500});
    EXPECT_TRUE(p.KeyDown("Escape"));  // the panel's button is on top
    EXPECT_EQ(resume.clicks, 1);
    EXPECT_EQ(pause.clicks, 0);
    // Hiding the panel also hides the Resume button inside it, and the same key then falls to
    // Pause.
    panel->SetActive(false);
    p.Build({1000, 500});
    p.KeyDown("Escape");
    EXPECT_EQ(pause.clicks, 1);

    EXPECT_TRUE(p.KeyDown("W"));
    EXPECT_TRUE(pedal->pressed());
    // The gas pedal is the last object in the tree, so its quad is the last one in the view.
    EXPECT_TRUE(p.Build({1000, 500}).ui.back().pressed) << "the held pedal looks held";
    p.KeyUp("W");
    EXPECT_FALSE(pedal->pressed());
    EXPECT_FALSE(p.KeyDown("Q"));  // bound to nothing
    gas->SetActive(false);
    p.Build({1000, 500});
    EXPECT_FALSE(p.KeyDown("Up")) << "a hidden control answers no key";
}

// ---- The ad network's layers ------------------------------------------------

namespace {

namespace sdk = engine::ads;

// A game screen of one button across the whole screen, with the ad network's
// layers brought up over it: a banner at the bottom, an interstitial the player
// has to close, and (when asked) the privacy form waiting for an answer.
struct AdFixture {
    Harness h;
    Presenter presenter;
    Counted game;
    std::shared_ptr<sdk::FullScreenAd> ad;
    std::shared_ptr<sdk::BannerView> banner;

    explicit AdFixture(bool form) {
        sdk::AdNetworkConfig& net = sdk::AdNetwork::Config();
        // Hold on both settings keeps the ad up and the form unanswered until a test acts on them.
        // They are set before anything is loaded or shown.
        net.policy = sdk::ShowPolicy::Hold;
        net.answer = sdk::ConsentAnswer::Hold;
        // Fills the screen, so a tap that gets past the ad layers always lands on this button and
        // shows in its counter.
        CountedButton("Play", CanvasRoot("Game", 0), {0, 0}, {1, 1}, game);
        sdk::AdNetwork::Initialize([](const sdk::InitializationStatus*) {});
        banner = sdk::AdNetwork::CreateBanner(sdk::TestUnitId(sdk::AdFormat::Banner), sdk::AdSize::Banner(),
                                              sdk::AdPosition::Bottom);
        banner->LoadAd({});
        sdk::AdNetwork::Load(sdk::AdFormat::Interstitial, sdk::TestUnitId(sdk::AdFormat::Interstitial), {},
                             [this](std::shared_ptr<sdk::FullScreenAd> a, std::optional<sdk::AdError>) {
                                 // Keeps the ad alive as long as the fixture. The pointer can be
                                 // empty when loading fails, hence the check before Show. The
                                 // callback holds this, so the fixture must stay where it was
                                 // built.
                                 ad = a;
                                 if (ad) ad->Show();
                             });
        if (form) sdk::Consent::ShowPrivacyOptionsForm({});
        h.Run(1.5);  // loaded, shown, and past the second the Close control appears
    }
    // The ad quads of the view, and where a quad with these words sits.
    static int Find(const FrameView& v, UiKind kind, const Rect& r) {
        // Searches from the first ad quad on and returns the first match, or -1. The numbers are
        // compared without tolerance, so callers must write their rects with the same arithmetic
        // as the layout.
        for (size_t i = v.adQuadsFrom; i < v.ui.size(); ++i)
            if (v.ui[i].kind == kind && v.ui[i].rect.x == r.x && v.ui[i].rect.y == r.y &&
                v.ui[i].rect.width == r.width && v.ui[i].rect.height == r.height)
                return static_cast<int>(i);
        return -1;
    }
};

}  // namespace

TEST(AdLayers, ComeAfterTheGameUiInLayerOrderAtTheirRectsForTheWindow) {
    // Two windows of different shape tell fixed sizes from relative ones: the banner stays 320
    // wide and moves from x 480 to x 262, while the form's card grows and shrinks with the window.
    for (const Vector2 screen : {Vector2{1280, 720}, Vector2{844, 390}}) {
        SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
        AdFixture f(true);
        const FrameView& v = f.presenter.Build(screen);
        ASSERT_GT(v.adQuadsFrom, 0u);
        // None of the quads before adQuadsFrom may carry the ad's text, so the boundary really
        // separates the game from the ads.
        for (size_t i = 0; i < v.adQuadsFrom; ++i) EXPECT_EQ(v.ui[i].text.find("Test ad"), std::string_view::npos);

        const float w = screen.x, h = screen.y;
        const int bannerAt = AdFixture::Find(v, UiKind::Image, {(w - 320) / 2, 0, 320, 50});
        const int darkAt = AdFixture::Find(v, UiKind::Image, {0, 0, w, h});
        // A square of 64 set 8 in from the right and top edges: w - 72 + 64 = w - 8.
        const int closeAt = AdFixture::Find(v, UiKind::Button, {w - 72, h - 72, 64, 64});
        const int cardAt = AdFixture::Find(v, UiKind::Image, {w * 0.2f, h * 0.25f, w * 0.6f, h * 0.5f});
        const int acceptAt = AdFixture::Find(v, UiKind::Button, {w * 0.25f, h * 0.3f, w * 0.22f, h * 0.1f});
        // The indices must rise from banner to ad to Close to form, which is the order of drawing.
        // A quad that was not found is -1 and breaks that chain.
        ASSERT_GE(bannerAt, 0);
        EXPECT_EQ(v.ui[static_cast<size_t>(bannerAt) + 1].text, "Test ad 320x50");
        EXPECT_LT(bannerAt, darkAt);
        // Nearly opaque and nearly black, so the game hardly shows through the full-screen ad.
        EXPECT_GT(v.ui[static_cast<size_t>(darkAt)].color.a, 0.9f);
        EXPECT_LT(v.ui[static_cast<size_t>(darkAt)].color.r, 0.1f);
        EXPECT_LT(darkAt, closeAt);
        EXPECT_LT(closeAt, cardAt);
        EXPECT_LT(cardAt, acceptAt);
        EXPECT_EQ(v.ui[static_cast<size_t>(acceptAt) + 1].text, "Consent");
    }
}

TEST(AdLayers, TheTopmostModalLayerTakesTheTapAndABannerTapClicksIt) {
    AdFixture f(false);
    int bannerClicks = 0;
    f.banner->OnAdClicked.AddListener([&] { ++bannerClicks; });
    const Vector2 screen{844, 390};
    f.presenter.Build(screen);
    ASSERT_NE(sdk::AdNetwork::ShownAd(), nullptr);

    // The game's button lies under the ad: neither a tap nor its key reaches it.
    EXPECT_EQ(f.presenter.Click({400, 200}).kind, HitKind::Ad);
    // The banner covers x 262 to 582 and y 0 to 50, so {272, 10} lies on it. Both layers answer
    // with kind Ad, which is why the click count has to tell them apart.
    EXPECT_EQ(f.presenter.Click({(844 - 320) / 2 + 10, 10}).kind, HitKind::Ad);
    // A frame passes before the counters are read, so a click delivered later than the tap itself
    // would be seen too.
    f.h.Frame();
    EXPECT_EQ(f.game.clicks, 0);
    EXPECT_EQ(bannerClicks, 0) << "the full-screen ad covers the banner";

    // Close, where the window's corner puts it.
    f.presenter.Build(screen);
    // The centre of the Close control, which spans x 772 to 836 and y 318 to 382 in this window.
    f.presenter.Click({844 - 40, 390 - 40});
    f.h.Frame();
    EXPECT_EQ(sdk::AdNetwork::ShownAd(), nullptr);

    // Now the banner takes the taps on it, the game the rest.
    f.presenter.Build(screen);
    EXPECT_EQ(f.presenter.Click({(844 - 320) / 2 + 10, 10}).kind, HitKind::Ad);
    EXPECT_EQ(f.presenter.Click({400, 200}).kind, HitKind::Button);
    f.h.Frame();
    EXPECT_EQ(bannerClicks, 1);
    EXPECT_EQ(f.game.clicks, 1);
}

// The minimap follows a turn of what it follows within its turn time, not in one
// frame; north up, it stays put and the followed object's heading is drawn instead.
TEST(MinimapView, TurnsSmoothlyWithItsTargetOrKeepsNorthUp) {
    testing_support::Harness h;
    GameObject* bus = GameObject::Create("Bus");
    GameObject* view = GameObject::Create("View");
    auto* map = view->AddComponent<MinimapView>();
    map->SetTarget(bus);
    h.Frame();
    EXPECT_EQ(map->heading(), 0.0f);
    bus->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    h.Frame();
    // One frame after a quarter turn the heading has begun to move but is still far from 90, which
    // rules out both a jump and a standstill.
    EXPECT_GT(map->heading(), 1.0f);
    EXPECT_LT(map->heading(), 30.0f);
    h.Run(map->turnSeconds * 2);
    EXPECT_NEAR(map->heading(), 90.0f, 3.0f);
    // Across north the short way round.
    bus->transform().SetRotation(Quaternion::Euler(0, -60, 0));
    h.Run(2);
    EXPECT_NEAR(map->heading(), 300.0f, 1.0f);
    map->northUp = true;
    // No frame runs after the switch, so the heading must read 0 at once, without turning there.
    EXPECT_EQ(map->heading(), 0.0f);
}
