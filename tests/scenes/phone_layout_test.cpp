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
    return g->GetComponent<Button>() || g->GetComponent<Slider>() || g->GetComponent<InputField>() ||
           g->GetComponent<PedalControl>() || g->GetComponent<SteeringWheelControl>();
}

void Controls(GameObject* g, std::vector<GameObject*>& out) {
    if (IsControl(g)) out.push_back(g);
    for (int i = 0; i < g->transform().childCount(); ++i) Controls(g->transform().GetChild(i)->gameObject(), out);
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

}  // namespace

TEST(PhoneLayout, EveryControlIsThumbSizedOnTheScreenAndClearOfTheTopBanner) {
    using Build = void (*)(const scenes::Content&);
    for (const Build build : {Build{scenes::BuildLaunchScene}, Build{scenes::BuildMenuScene}, Build{scenes::BuildGameplayScene}}) {
        testing_support::Harness h;
        build(testing_support::GameContent());
        // The full-width banner the menus and the level show at the top.
        auto banner = sdk::AdNetwork::CreateBanner(sdk::TestUnitId(sdk::AdFormat::Banner),
                                                   sdk::AdSize::AnchoredAdaptive(sdk::AdSize::FullWidth),
                                                   sdk::AdPosition::Top);
        banner->LoadAd({});
        h.Run(0.5);
        std::vector<GameObject*> controls;
        for (GameObject* root : h.engine().Roots()) Controls(root, controls);
        ASSERT_GT(controls.size(), 0u);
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
    }
}
