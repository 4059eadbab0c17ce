// The UI is laid out in the part of the screen the shown banners leave free, and
// a phone-sized screen takes the compact anchors.
#include <gtest/gtest.h>

#include "platform/ad_network.h"
#include "platform/present.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

using namespace engine;
namespace sdk = engine::ads;

namespace {

// A canvas painted over the whole screen with one button along its top edge.
struct Screen {
    GameObject* canvas = GameObject::Create("UI");
    Button* top = nullptr;
    Screen() {
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<Image>();
        GameObject* b = GameObject::Create("Top", canvas);
        auto* r = b->AddComponent<RectTransform>();
        r->anchorMin = {0.8f, 0.9f};
        r->anchorMax = {1, 1};
        r->hasCompactAnchors = true;
        r->compactAnchorMin = {0.6f, 0.8f};
        b->AddComponent<Image>();
        top = b->AddComponent<Button>();
    }
    static Rect QuadOf(const FrameView& v, ObjectId id) {
        for (const UiQuad& q : v.ui)
            if (q.target == id && q.kind == UiKind::Button) return q.rect;
        return {};
    }
};

}  // namespace

TEST(SafeArea, EachBannerIsClearedAlongTheEdgeThatCostsTheLeastRoom) {
    using sdk::AdPosition;
    using sdk::AdSize;
    struct Case {
        const char* what;
        AdSize size;
        AdPosition at;
        Vector2 screen;
        float density;
        Rect safe;
    } cases[] = {
        // 15% of 390 dp is 58 dp.
        {"adaptive on a phone", AdSize::AnchoredAdaptive(AdSize::FullWidth), AdPosition::Top, {844, 390}, 1, {0, 0, 844, 332}},
        {"adaptive at three pixels to a dp", AdSize::AnchoredAdaptive(AdSize::FullWidth), AdPosition::Top, {2532, 1170}, 3,
         {0, 0, 2532, 996}},
        // 15% of 720 is over the most, 90 dp.
        {"adaptive on a window", AdSize::AnchoredAdaptive(AdSize::FullWidth), AdPosition::Top, {1280, 720}, 1, {0, 0, 1280, 630}},
        {"a banner in the top right corner", AdSize::Banner(), AdPosition::TopRight, {1280, 720}, 1, {0, 0, 1280, 670}},
        {"a medium rectangle beside a phone's short height", AdSize::MediumRectangle(), AdPosition::BottomLeft, {844, 390}, 1,
         {300, 0, 544, 390}},
        {"a bottom banner", AdSize::Banner(), AdPosition::Bottom, {1280, 720}, 1, {0, 50, 1280, 670}},
        {"a banner in the middle touches no edge", AdSize::Banner(), AdPosition::Center, {1280, 720}, 1, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::Harness h;
        Screen s;
        auto banner = sdk::AdNetwork::CreateBanner(sdk::TestUnitId(sdk::AdFormat::Banner), c.size, c.at);
        banner->LoadAd({});
        h.Run(0.5);
        Presenter p;
        const FrameView& v = p.Build(c.screen, c.density);
        EXPECT_EQ(v.safeArea, c.safe);
        // The canvas still paints the whole screen; the button sits in the safe area's corner.
        EXPECT_EQ(v.ui.front().rect, (Rect{0, 0, c.screen.x, c.screen.y}));
        const Rect b = Screen::QuadOf(v, s.top->Id());
        EXPECT_FLOAT_EQ(b.xMax(), c.safe.xMax());
        EXPECT_FLOAT_EQ(b.yMax(), c.safe.yMax());
        EXPECT_EQ(p.RectOf(*s.top->gameObject()), b);
        // A tap at the screen's top right corner reaches the banner or the canvas, never the button.
        if (c.safe.yMax() < c.screen.y) {
            EXPECT_NE(p.HitTest({c.screen.x - 1, c.screen.y - 1}).target, s.top->Id());
        }
    }
}

TEST(SafeArea, AShortScreenTakesTheCompactAnchors) {
    struct Case {
        Vector2 screen;
        float density;
        bool compact;
    } cases[] = {{{844, 390}, 1, true}, {{2532, 1170}, 3, true}, {{1280, 720}, 1, false}, {{2560, 1440}, 2, false},
                 {{390, 844}, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " at " << c.density);
        testing_support::Harness h;
        Screen s;
        h.Frame();
        Presenter p;
        const FrameView& v = p.Build(c.screen, c.density);
        EXPECT_EQ(v.compact, c.compact);
        const Rect b = Screen::QuadOf(v, s.top->Id());
        EXPECT_FLOAT_EQ(b.x, c.screen.x * (c.compact ? 0.6f : 0.8f));
    }
}

TEST(SafeArea, ABannerHoldsItsRoomFromItsRequestUntilItIsHidden) {
    testing_support::Harness h;
    Screen s;
    auto banner = sdk::AdNetwork::CreateBanner(sdk::TestUnitId(sdk::AdFormat::Banner),
                                               sdk::AdSize::AnchoredAdaptive(sdk::AdSize::FullWidth), sdk::AdPosition::Top);
    banner->LoadAd({});
    h.Frame();
    Presenter p;
    const Rect below{0, 0, 844, 332};
    // Still loading: nothing drawn yet, but the button already sits where it will stay.
    EXPECT_EQ(sdk::AdNetwork::Presentation().bannerCount, 0);
    EXPECT_EQ(p.Build({844, 390}).safeArea, below);
    h.Run(0.5);
    EXPECT_EQ(sdk::AdNetwork::Presentation().bannerCount, 1);
    EXPECT_EQ(p.Build({844, 390}).safeArea, below);
    // Out of sight under a full-screen ad, it keeps its room for its return.
    banner->HideKeepingRoom();
    EXPECT_EQ(sdk::AdNetwork::Presentation().bannerCount, 0);
    EXPECT_EQ(p.Build({844, 390}).safeArea, below);
    banner->Show();
    EXPECT_EQ(sdk::AdNetwork::Presentation().bannerCount, 1);
    banner->Hide();
    EXPECT_EQ(p.Build({844, 390}).safeArea, (Rect{0, 0, 844, 390}));
}

// The medium rectangle comes with a dialog: the dialog lies whole and centred in
// the room beside it, the screen under the dialog stays where it was; with nothing
// covering the screen, the screen itself keeps clear of it.
TEST(SafeArea, ADialogLiesBesideTheMediumRectangleAndTheScreenUnderItStaysPut) {
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "a screen marked to keep clear of every banner" : "a modal panel");
        testing_support::Harness h;
        Screen s;
        GameObject* dialog = GameObject::Create("Dialog", s.canvas);
        auto* rt = dialog->AddComponent<RectTransform>();
        rt->anchorMin = {0.1f, 0.1f};
        rt->anchorMax = {0.9f, 0.9f};
        if (marked) rt->clearOfAllBanners = true;
        else dialog->AddComponent<Image>()->SetSprite("panel");
        GameObject* ok = GameObject::Create("Ok", dialog);
        auto* okRect = ok->AddComponent<RectTransform>();
        okRect->anchorMin = {0.4f, 0.1f};
        okRect->anchorMax = {0.6f, 0.3f};
        ok->AddComponent<Image>();
        Button* okButton = ok->AddComponent<Button>();
        h.Frame();
        Presenter p;
        const Vector2 screen{844, 390};
        const Rect topBefore = Screen::QuadOf(p.Build(screen), s.top->Id());

        auto mrec = sdk::AdNetwork::CreateBanner(sdk::TestUnitId(sdk::AdFormat::Banner), sdk::AdSize::MediumRectangle(),
                                                 sdk::AdPosition::BottomLeft);
        mrec->LoadAd({});
        h.Run(0.5);
        const FrameView& v = p.Build(screen);
        const Rect beside{300, 0, 544, 390};
        EXPECT_EQ(v.safeArea, (Rect{0, 0, 844, 390}));
        EXPECT_EQ(v.modalArea, beside);
        EXPECT_EQ(Screen::QuadOf(v, s.top->Id()), topBefore);
        const Rect d = p.RectOf(*dialog);
        // Whole and centred in the room beside the rectangle.
        EXPECT_NEAR(d.x + d.width / 2, beside.x + beside.width / 2, 0.01f);
        EXPECT_NEAR(d.width, 0.8f * beside.width, 0.01f);
        EXPECT_NEAR(d.height, 0.8f * 390, 0.01f);
        const Rect okAt = Screen::QuadOf(v, okButton->Id());
        EXPECT_EQ(p.RectOf(*ok), okAt);
        EXPECT_GE(okAt.x, beside.x);
        // A tap on the dialog's button reaches it.
        EXPECT_EQ(p.HitTest({okAt.x + okAt.width / 2, okAt.y + okAt.height / 2}).target, okButton->Id());

        // The dialog gone and the rectangle still up: the screen keeps clear of it.
        dialog->SetActive(false);
        const FrameView& w = p.Build(screen);
        EXPECT_EQ(w.safeArea, beside);
        EXPECT_FLOAT_EQ(Screen::QuadOf(w, s.top->Id()).xMax(), 844);
        EXPECT_GE(Screen::QuadOf(w, s.top->Id()).x, 300 + 0.6f * 544 - 0.01f);
    }
}
