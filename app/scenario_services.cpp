// Scenario commands for the simulated services: the remote switches' server,
// the network, the app going to the background, the phone's clock, and the
// analytics events the game recorded.
#include <string>

#include "app/scenario.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/device_clock.h"
#include "platform/remote_config.h"

namespace app {

using namespace engine;
using namespace scenario;

namespace {

using Setup = ScenarioCommand::Setup;

// A day is plenty for a throttle or a latency; more is a typo.
constexpr double kMaxServiceSeconds = 24 * 3600;

// Both ends are allowed; NaN fails the comparisons and is refused.
bool ParseSeconds(std::string_view s, double& out) { return ParseNumber(s, out) && out >= 0 && out <= kMaxServiceSeconds; }

ScenarioResult Remote(ScenarioRun&, std::string_view args) {
    auto [verb, rest] = SplitWord(args);
    if (verb == "set") {
        // The value is the rest of the line, so it may contain spaces. It may also be missing:
        // "set KEY" stores an empty value.
        auto [key, value] = SplitWord(rest);
        if (key.empty()) return "expected remote set KEY VALUE, found " + Found(args);
        RemoteConfigServer::SetTemplateValue(std::string(key), std::string(value));
        return std::nullopt;
    }
    if (verb == "clear") {
        if (!rest.empty()) return "expected nothing after remote clear, found " + Quote(rest);
        RemoteConfigServer::ClearTemplate();
        return std::nullopt;
    }
    if (verb == "fetch") {
        auto [how, amount] = SplitWord(rest);
        double seconds = 0;
        // Undoes both fail and throttle, so the script needs one line to get back to a working
        // server. The latency is left as it was set.
        if (how == "ok" && amount.empty()) {
            RemoteConfigServer::SetFailing(false);
            RemoteConfigServer::ThrottleFor(0);
        } else if (how == "fail" && amount.empty()) {
            RemoteConfigServer::SetFailing(true);
        } else if (how == "throttle" && ParseSeconds(amount, seconds)) {
            // Throttling and failing are separate settings: neither branch clears the other, and
            // "fetch ok" lifts both.
            RemoteConfigServer::ThrottleFor(seconds);
        } else if (how == "latency" && ParseSeconds(amount, seconds)) {
            RemoteConfigServer::SetLatency(seconds);
        } else {
            return "expected remote fetch ok|fail|throttle SECONDS|latency SECONDS, found " + Found(rest);
        }
        return std::nullopt;
    }
    if (verb == "deps") {
        if (rest == "ok")
            RemoteConfigServer::SetDependencyStatus(DependencyStatus::Available);
        else if (rest == "missing")
            RemoteConfigServer::SetDependencyStatus(DependencyStatus::UnavailableMissing);
        else
            return "expected remote deps ok|missing, found " + Found(rest);
        return std::nullopt;
    }
    return "expected remote set|clear|fetch|deps, found " + Found(verb);
}

ScenarioResult Net(ScenarioRun&, std::string_view args) {
    if (args == "offline")
        Application::SetInternetReachability(NetworkReachability::NotReachable);
    else if (args == "wifi")
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    else if (args == "carrier")
        Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    else
        return "expected net offline|wifi|carrier, found " + Found(args);
    return std::nullopt;
}

// As the phone reports it: focus goes with the pause.
ScenarioResult App(ScenarioRun& run, std::string_view args) {
    // Checked in full first, so that below anything other than "background" must be "foreground".
    if (args != "background" && args != "foreground") return "expected app background|foreground, found " + Found(args);
    const bool away = args == "background";
    Application::SetFocus(!away);
    Application::SetPaused(away);
    // Runs one frame after both changes, so the game has a chance to respond before the next line.
    run.Frame();
    return std::nullopt;
}

ScenarioResult Clock(ScenarioRun&, std::string_view args) {
    auto [verb, amount] = SplitWord(args);
    double seconds = 0;
    // The clock can be moved forward but not back. The limit is 366 days, 31,622,400 seconds, so a
    // whole leap year fits. This command runs no frame itself.
    if (verb != "advance" || !ParseNumber(amount, seconds) || seconds < 0 || seconds > 366 * 24 * 3600.0)
        return "expected clock advance SECONDS (at most a year), found " + Found(args);
    DeviceClock::Advance(seconds);
    return std::nullopt;
}

// Which events of each client a previous expect-event already matched; afresh
// with each start of the game (the records are the engine's).
struct EventCursor {
    // The two clients keep separate positions, so matching an app event doesn't use up game
    // events. Each holds the sequence of the last match, and 0 means none, which relies on real
    // sequences starting above 0.
    int start = 0;
    uint64_t app = 0, game = 0;
};

// Builds the text that expect-event searches, such as "level_up [level = 3] [mode = easy]".
// Parameters keep their recorded order, so a search text that spans several must use that order
// and this spacing.
std::string Describe(const AnalyticsEvent& e) {
    std::string s = e.name;
    for (const AnalyticsParameter& p : e.parameters) s += " [" + p.name + " = " + p.value + "]";
    return s;
}

ScenarioResult ExpectEvent(ScenarioRun& run, std::string_view args) {
    auto [client, text] = SplitWord(args);
    if (client != "app" && client != "game") return "expected expect-event app|game TEXT, found " + Found(args);
    if (text.empty()) return "expected the text of an event, found nothing";
    EventCursor& cursor = run.State<EventCursor>();
    // A new start resets both positions; an old sequence could hide events of the new start.
    if (cursor.start != run.starts()) cursor = EventCursor{run.starts(), 0, 0};
    // A reference into the run's state, so the assignment on a match is remembered for later
    // lines.
    uint64_t& seen = client == "app" ? cursor.app : cursor.game;
    long long looked = 0;
    for (const AnalyticsEventPtr& e : AnalyticsStore::Recorded()) {
        // Events of the other client and those up to the last match are passed over and not
        // counted in the message. With seen at 4 and app events 4, 7 and 9, a match on 9 sets seen
        // to 9, so 7 can't be matched afterwards.
        if (e->client != client || e->sequence <= seen) continue;
        ++looked;
        if (Describe(*e).find(text) != std::string::npos) {
            seen = e->sequence;
            return std::nullopt;
        }
    }
    // Reached without a match, so the position hasn't moved and a later line searches the same
    // events again.
    return std::string(client == "app" ? "expected an app" : "expected a game") + " event containing " + Quote(text) + ", found none in " +
           Count(looked, "event");
}

}  // namespace

// The server, network and clock commands carry BeforeStart, so a script can prepare the conditions
// the game starts in. The app and expect-event commands use the default, as they concern a game
// already running.
void AddServicesScenarioCommands(ScenarioCommands& t) {
    t.Add("remote set KEY VALUE", Remote, Setup::BeforeStart);  // and clear, fetch, deps
    t.Add("net offline|wifi|carrier", Net, Setup::BeforeStart);
    t.Add("app background|foreground", App);
    t.Add("clock advance SECONDS", Clock, Setup::BeforeStart);
    t.Add("expect-event app|game TEXT", ExpectEvent);
}

}  // namespace app
