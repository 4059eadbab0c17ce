// Every control of the menus and the level, laid out as a phone held sideways
// shows it (844x390 dp at three pixels to a dp) and as the desktop window does,
// with the top banner up: big enough for a thumb on the phone, on the screen, and
// never under the banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ad_network.h"
#include "platform/present.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "scenes/scenes.h"
#include "tests/support/game_scenes.h"
#include "tests/support/harness.h"

using namespace engine;
namespace sdk = engine::ads;

namespace {

struct Screen {
    const char* name;
    Vector2 pixels;
    float density;
    float thumbDp;   // the least a control measures each way; 0: no rule
    float bannerDp;  // the adaptive banner: 15% of the height, within 50 to 90 dp
};
// A thumb's pad is 7-9 mm; 40 dp is about 7 mm.
const Screen kScreens[] = {{"phone", {2532, 1170}, 3, 40, 58}, {"window", {1280, 720}, 1, 0, 90}};

bool IsControl(const GameObject* g) {
    // A slider no finger can move is a gauge (the garage's stat bars).
    const Slider* s = g->GetComponent<Slider>();
    return g->GetComponent<Button>() || (s && s->interactable) || g->GetComponent<InputField>() ||
           g->GetComponent<PedalControl>() || g->GetComponent<SteeringWheelControl>();
}

void Controls(GameObject* g, std::vector<GameObject*>& out) {
    if (IsControl(g)) out.push_back(g);
    for (int i = 0; i < g->transform().childCount(); ++i) Controls(g->transform().GetChild(i)->gameObject(), out);
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

// Each scene built and played a moment with the full-width banner the menus and
// the level show at the top; `check` gets every control in it, shown or not.
template <typename Check>
void EachSceneWithTheTopBanner(Check check) {
    using Build = void (*)(const scenes::Content&);
    for (const Build build : {Build{scenes::BuildLaunchScene}, Build{scenes::BuildMenuScene}, Build{scenes::BuildGameplayScene}}) {
        testing_support::Harness h;
        build(testing_support::GameContent());
        auto banner = sdk::AdNetwork::CreateBanner(sdk::TestUnitId(sdk::AdFormat::Banner),
                                                   sdk::AdSize::AnchoredAdaptive(sdk::AdSize::FullWidth),
                                                   sdk::AdPosition::Top);
        banner->LoadAd({});
        h.Run(0.5);
        std::vector<GameObject*> controls;
        for (GameObject* root : h.engine().Roots()) Controls(root, controls);
        ASSERT_GT(controls.size(), 0u);
        check(controls);
    }
}

}  // namespace

TEST(PhoneLayout, EveryControlIsThumbSizedOnTheScreenAndClearOfTheTopBanner) {
    EachSceneWithTheTopBanner([](const std::vector<GameObject*>& controls) {
        for (const Screen& s : kScreens) {
            SCOPED_TRACE(s.name);
            Presenter p;
            p.Build(s.pixels, s.density);
            const sdk::AdPresentation& ads = sdk::AdNetwork::Presentation();
            ASSERT_EQ(ads.bannerCount, 1);
            const Rect top = ads.banners[0].rect;
            EXPECT_EQ(top.width, s.pixels.x);
            EXPECT_EQ(top.height, s.bannerDp * s.density);
            for (GameObject* g : controls) {
                const Rect r = p.RectOf(*g);
                // A control parked wholly off the screen is one this layout does not use.
                if (r.xMax() <= 0 || r.x >= s.pixels.x || r.yMax() <= 0 || r.y >= s.pixels.y) continue;
                const std::string at = g->Path();
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= s.pixels.x + 0.5f && r.yMax() <= s.pixels.y + 0.5f)
                    << at << " is cut off";
                EXPECT_FALSE(Overlap(r, top)) << at << " lies under the banner";
                if (s.thumbDp > 0) {
                    EXPECT_GE(std::min(r.width, r.height) / s.density, s.thumbDp - 0.5f)
                        << at << " is " << r.width / s.density << "x" << r.height / s.density << " dp";
                }
            }
        }
    });
}

namespace {

// Which panel a control belongs to below `top`: the objects between are the layers
// a player opens and closes as a whole (names ending in "Panel").
bool OnOwnPanelBelow(const GameObject* g, const GameObject* top) {
    for (const Transform* t = g->transform().parent(); t && t->gameObject() != top; t = t->parent()) {
        const std::string& n = t->gameObject()->name();
        if (n.size() >= 5 && n.compare(n.size() - 5, 5, "Panel") == 0) return true;
    }
    return false;
}

const GameObject* CommonAncestor(const GameObject* a, const GameObject* b) {
    for (const Transform* x = &a->transform(); x; x = x->parent())
        for (const Transform* y = &b->transform(); y; y = y->parent())
            if (x == y) return x->gameObject();
    return nullptr;
}

const GameObject* ParentOf(const GameObject* g) {
    const Transform* t = g->transform().parent();
    return t ? t->gameObject() : nullptr;
}

bool IsAncestor(const GameObject* a, const GameObject* of) {
    for (const Transform* t = of->transform().parent(); t; t = t->parent())
        if (t->gameObject() == a) return true;
    return false;
}

}  // namespace

// Controls the game never shows together, so they may take each other's place.
bool Alternatives(const std::string& a, const std::string& b) {
    static const std::pair<const char*, const char*> kPairs[] = {
        // A locked bus shows its advert unlock in place of Play.
        {"Menu/Garage/PlayButton", "Menu/Garage/WatchAdUnlockButton"},
    };
    for (const auto& [x, y] : kPairs)
        if ((a == x && b == y) || (a == y && b == x)) return true;
    return false;
}

// Two controls on the same panel never lie on top of each other, where a finger
// would press one while aiming at the other. Controls in one place on purpose
// (one shown at a time, such as the sound on and off buttons) share the same rect.
TEST(PhoneLayout, ControlsOfOnePanelDoNotOverlap) {
    EachSceneWithTheTopBanner([](const std::vector<GameObject*>& controls) {
        for (const Screen& s : kScreens) {
            SCOPED_TRACE(s.name);
            Presenter p;
            p.Build(s.pixels, s.density);
            for (size_t i = 0; i < controls.size(); ++i)
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    const GameObject *a = controls[i], *b = controls[j];
                    if (IsAncestor(a, b) || IsAncestor(b, a)) continue;
                    // Side by side on one panel: one of them sits on it directly.
                    const GameObject* c = CommonAncestor(a, b);
                    if (!c || (ParentOf(a) != c && ParentOf(b) != c)) continue;
                    if (OnOwnPanelBelow(a, c) || OnOwnPanelBelow(b, c)) continue;
                    const Rect ra = p.RectOf(*a), rb = p.RectOf(*b);
                    const bool same = std::abs(ra.x - rb.x) < 0.5f && std::abs(ra.y - rb.y) < 0.5f &&
                                      std::abs(ra.width - rb.width) < 0.5f && std::abs(ra.height - rb.height) < 0.5f;
                    if (same || Alternatives(a->Path(), b->Path())) continue;
                    EXPECT_FALSE(Overlap(ra, rb)) << a->Path() << " and " << b->Path() << " overlap";
                }
        }
    });
}
