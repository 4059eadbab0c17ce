/*
 * Runs short scripts that steer remote switches, the network, the clock and analytics, and checks
 * for a pass or for the exact error message. The scene holds a RemoteConfigManager, whose log
 * lines the scripts look for, and an EventMaker, whose events they take one after another. The
 * scene is registered before the run because the runner loads it, and setup lines at the top of a
 * script act before its components start.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/scenario.h"
#include "platform/analytics.h"
#include "platform/scene.h"
#include "services/RemoteConfigManager.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Scene 0: the remote switches, and a component that records two events at start.
class EventMaker : public Component {
public:
    ENGINE_COMPONENT(EventMaker)
    void Start() override {
        // The order matters to the scripts: "level = 1" has to be found before "coins = 120". As
        // level_end is the last event, taking it leaves nothing behind, which is why a second
        // search for it reports 0 events.
        AppAnalytics::LogEvent("level_start", "level", "1");
        AppAnalytics::LogEvent("level_end", "coins", "120");
    }
};

struct Outcome {
    // Neither a pass (0) nor a failure (1), so an unset status satisfies no case.
    int status = -1;
    std::string err;
};

// Gives each script a new harness and keeps just the status and the error text, which outlive the
// engine.
Outcome RunServicesScript(const std::string& script) {
    Harness h;
    SceneManager::RegisterScene(0, "Launch", [] {
        GameObject::Create("RemoteSwitches")->AddComponent<RemoteConfigManager>();
        GameObject::Create("Events")->AddComponent<EventMaker>();
    });
    std::istringstream in(script);
    std::ostringstream out, err;
    Outcome o;
    o.status = app::RunScenario(h.engine(), in, "services.scenario", out, err);
    o.err = err.str();
    return o;
}

// The error leaves out the file name, which the test puts in front, so it begins with the line
// number, as in "1: net 5g: ...".
struct Case {
    const char* name;
    std::string script;
    std::string error;  // empty when it passes
};
// Makes GoogleTest show the case name in place of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ServicesScriptTest : public ::testing::TestWithParam<Case> {};

TEST_P(ServicesScriptTest, PassesOrSaysWhatWasFound) {
    const Case& c = GetParam();
    Outcome o = RunServicesScript(c.script);
    if (c.error.empty()) {
        EXPECT_EQ(o.status, 0) << o.err;
    } else {
        EXPECT_EQ(o.status, 1);
        // Compares the full stream including the newline, so the message must be the sole thing
        // written. Log text is matched by part in the scripts, but error text has to agree to the
        // letter.
        EXPECT_EQ(o.err, "services.scenario:" + c.error + "\n");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, ServicesScriptTest, ::testing::Values(
    // Setup lines at the top are in place before the launch scene's first fetch.
    Case{"RemoteSetBeforeTheFirstFetch", "remote set Pause true\nwait 1\nexpect-log ✅ [Firebase Bool] Pause = True", ""},
    Case{"OfflineFromTheStart", "net offline\nwait 1\nexpect-log ⚠️ Firebase fetch failed. Retrying...", ""},
    Case{"FetchFailThenOk", "remote fetch fail\nwait 1\nexpect-log Firebase fetch failed\nremote fetch ok\nwait 10.5\n"
                            "expect-log ✅ [Firebase Bool] NoInternet = False", ""},
    Case{"DependenciesMissing", "remote deps missing\nwait 1\nexpect-log ❌ Firebase dependencies not resolved.", ""},
    Case{"ThrottledAtStart", "remote fetch throttle 60\nwait 1\nexpect-log throttled by the server", ""},
    Case{"BadFetch", "remote fetch sometimes",
         "1: remote fetch sometimes: expected remote fetch ok|fail|throttle SECONDS|latency SECONDS, found \"sometimes\""},
    Case{"BadRemote", "remote drop", "1: remote drop: expected remote set|clear|fetch|deps, found \"drop\""},
    Case{"BadNet", "net 5g", "1: net 5g: expected net offline|wifi|carrier, found \"5g\""},
    Case{"ClockBackwards", "clock advance -5", "1: clock advance -5: expected clock advance SECONDS (at most a year), found \"advance -5\""},
    // Each match moves past the event it took, per client.
    Case{"EventsInOrder", "expect-event app level_start [level = 1]\nexpect-event app coins = 120", ""},
    Case{"EventTakenOnce", "expect-event app level_end\nexpect-event app level_end",
         "2: expect-event app level_end: expected an app event containing \"level_end\", found none in 0 events"},
    Case{"OtherClient", "expect-event game level_start",
         "1: expect-event game level_start: expected a game event containing \"level_start\", found none in 0 events"},
    Case{"BackgroundRuns", "app background\napp foreground\nexpect-event app level_start", ""}
    ),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
