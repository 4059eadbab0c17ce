// The scenario lines of the ad network, and what a tap does while an ad layer is up.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/scenario.h"
#include "app/scene_list.h"
#include "platform/ad_network.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

using namespace engine;
namespace sdk = engine::ads;

namespace {

// Puts an interstitial on screen as soon as the network has one, or opens the
// consent form, as the ads of a game would.
class AdOnStart : public Component {
public:
    ENGINE_COMPONENT(AdOnStart)
    bool consentForm = false;
    // Reads consentForm, which RegisterScene sets after AddComponent has returned, so this work
    // has to wait for Start.
    void Start() override {
        if (consentForm) {
            // The form is requested from inside the update's callback, because whether one is
            // required is known once the update has finished. An update error is ignored here.
            sdk::Consent::Update({}, [](std::optional<sdk::FormError>) { sdk::Consent::LoadAndShowConsentFormIfRequired({}); });
            return;
        }
        // An accepted answer goes in before the network starts, so this path does not ask for the
        // form.
        sdk::Consent::RestoreAnswer("obtained:accept");
        // The steps are chained through callbacks: the load is requested after initialization
        // reports back, and the ad is shown once the load has finished.
        sdk::AdNetwork::Initialize([](const sdk::InitializationStatus*) {
            sdk::AdNetwork::Load(sdk::AdFormat::Interstitial, sdk::TestUnitId(sdk::AdFormat::Interstitial), {},
                                 [](std::shared_ptr<sdk::FullScreenAd> ad, std::optional<sdk::AdError>) {
                                     // The pointer is empty when the load brought no ad, as with a
                                     // fill rate of 0, and then the screen stays free.
                                     if (ad) ad->Show();
                                 });
        });
    }
};

void RegisterScene(bool consentForm) {
    // Captures the flag by value, since the scene is built later, when the parameter of
    // RegisterScene is gone.
    SceneManager::RegisterScene(0, "Start", [consentForm] {
        GameObject* screen = GameObject::Create("Screen");
        screen->AddComponent<Canvas>();
        GameObject::Create("Button", screen)->AddComponent<Button>();
        screen->AddComponent<AdOnStart>()->consentForm = consentForm;
    });
}

struct Outcome {
    // Starts at a value that is neither the 0 of a pass nor the 1 of a failure, so a status that
    // was not filled in cannot look like a result.
    int status = -1;
    std::string err;
};

// Builds a new harness for each script and registers the scene before the run, because the runner
// loads scene 0 itself. The file name passed on is just the label that error messages begin with.
Outcome RunAdScript(const std::string& script, bool consentForm = false) {
    testing_support::Harness h;
    RegisterScene(consentForm);
    std::istringstream in(script);
    std::ostringstream out, err;
    Outcome o;
    o.status = app::RunScenario(h.engine(), in, "ads.scenario", out, err);
    o.err = err.str();
    return o;
}

struct Case {
    const char* name;
    std::string script;
    bool consentForm;
    std::string error;  // empty when the script passes
};
// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AdScriptTest : public ::testing::TestWithParam<Case> {};

TEST_P(AdScriptTest, Runs) {
    const Case& c = GetParam();
    const Outcome o = RunAdScript(c.script, c.consentForm);
    if (c.error.empty()) {
        EXPECT_EQ(o.status, 0) << o.err;
    } else {
        EXPECT_EQ(o.status, 1);
        // Compares the whole error stream, so a second line or a changed word fails as well.
        EXPECT_EQ(o.err, c.error + "\n");
    }
}

// The number after the file name is the failing script line, so a tap on the fourth line reports
// 4. The hold policy keeps the ad up until the script closes it; without it the ad seen at 0.5 s
// is gone 2 s later. In the early-close case 0.2 s is enough for the ad to appear but not for its
// Close control, whereas the 2 s of the case before are enough for both.
INSTANTIATE_TEST_SUITE_P(
    Lines, AdScriptTest,
    ::testing::Values(
        Case{"a tap under a full-screen ad fails",
             "ads policy hold\nwait 1\nexpect-ad interstitial\nclick Screen/Button\n", false,
             "ads.scenario:4: click Screen/Button: expected a shown, interactable button, found covered by a full-screen ad"},
        Case{"the ad closed, the tap goes through",
             "ads policy hold\nwait 2\nad close\nexpect-ad none\nclick Screen/Button\nexpect-no-ad-violations\n", false, ""},
        Case{"close before the control shows",
             "ads policy hold\nads interstitial latency 0\nwait 0.2\nad close\n", false,
             "ads.scenario:4: ad close: expected a Close control, found the ad not closable yet"},
        Case{"watched to its end by default", "wait 0.5\nexpect-ad interstitial\nwait 2\nexpect-ad none\n", false, ""},
        Case{"no fill: nothing comes", "ads all fill 0\nwait 2\nexpect-ad none\n", false, ""},
        Case{"a tap under the consent form fails",
             "consent region required\nconsent answer hold\nwait 1\nclick Screen/Button\n", true,
             "ads.scenario:4: click Screen/Button: expected a shown, interactable button, found covered by the consent form"},
        Case{"the form answered from the script",
             "consent region required\nconsent answer hold\nwait 1\nconsent answer accept\nwait 0.1\nclick Screen/Button\n",
             true, ""},
        Case{"a banner slot without the advertising object", "expect-banner 3 shown\n", false,
             "ads.scenario:1: expect-banner 3 shown: expected the advertising object, found none"},
        Case{"a knob outside its range", "ads rewarded fill 2\n", false,
             "ads.scenario:1: ads rewarded fill 2: expected a fill rate from 0 to 1, found \"2\""},
        Case{"an unknown format", "expect-ad popup\n", false,
             "ads.scenario:1: expect-ad popup: expected none or a format (banner, interstitial, rewarded, "
             "rewarded-interstitial, app-open or all), found \"popup\""}));

TEST(AdLayers, TheSceneListingShowsTheAdOnScreenOverTheScene) {
    testing_support::Harness h;
    RegisterScene(false);
    // Set before the scene loads, because the ad is shown as soon as it arrives. Holding it keeps
    // it on screen when the listing is printed.
    sdk::AdNetwork::Config().policy = sdk::ShowPolicy::Hold;
    SceneManager::LoadScene(0);
    // Gives the callbacks time to initialize, load and show before the tree is printed.
    h.Run(1.5);
    std::ostringstream out;
    app::PrintSceneTree(out);
    // Searches for the ad part alone, so the scene's own lines may change without touching this
    // test.
    EXPECT_NE(out.str().find("Ad layers (top first):\n  full-screen ad: \"Test interstitial ad\"  Close  (covers every tap)"),
              std::string::npos)
        << out.str();
}

}  // namespace
