// Scenario commands for the simulated ad network and consent module: its knobs,
// what the player does with an ad on screen, and what is on screen.
#include <string>

#include "ads/AdmobManager.h"
#include "ads/AdsController.h"
#include "app/scenario.h"
#include "platform/ad_network.h"
#include "platform/service_records.h"

namespace app {

using namespace engine;
using namespace scenario;
namespace sdk = engine::ads;

namespace {

using Setup = ScenarioCommand::Setup;

// One day in seconds, 86400; the policy time, latency and expire knobs all go through this limit.
constexpr double kMaxAdSeconds = 24 * 3600;

// Both ends are allowed, and NaN fails because it satisfies neither comparison. On false, out may
// already hold the rejected number, so callers pass a local and copy it to the config after the
// check.
bool ParseSeconds(std::string_view s, double& out) { return ParseNumber(s, out) && out >= 0 && out <= kMaxAdSeconds; }

// The formats a knob line names: one, or "all".
bool Formats(std::string_view name, std::vector<sdk::AdFormat>& out) {
    // Cleared first, so the list holds just what this name stands for, and is empty when the name
    // is unknown.
    out.clear();
    if (name == "all") {
        // Relies on the format values running from 0 to kFormatCount - 1 without gaps; the same
        // values index the config's formats in Ads.
        for (int i = 0; i < sdk::kFormatCount; ++i) out.push_back(static_cast<sdk::AdFormat>(i));
        return true;
    }
    if (auto f = sdk::ParseFormat(name)) {
        out.push_back(*f);
        return true;
    }
    return false;
}

constexpr const char* kFormatList = "banner, interstitial, rewarded, rewarded-interstitial, app-open or all";

// Changes the network's shared config in place. Arguments are checked before the field they set is
// written, so a rejected line leaves the config as it was.
ScenarioResult Ads(ScenarioRun&, std::string_view args) {
    auto [first, rest] = SplitWord(args);
    sdk::AdNetworkConfig& c = sdk::AdNetwork::Config();
    if (first == "policy") {
        auto [how, at] = SplitWord(rest);
        // Starts from the current time, so a policy line without seconds changes the policy and
        // keeps the moment it acts at.
        double seconds = c.policyAt;
        if (!at.empty() && !ParseSeconds(at, seconds)) return "expected seconds after the policy, found " + Found(at);
        if (how == "hold") c.policy = sdk::ShowPolicy::Hold;
        else if (how == "watch") c.policy = sdk::ShowPolicy::Watch;
        else if (how == "close-early") c.policy = sdk::ShowPolicy::CloseEarly;
        else if (how == "click") c.policy = sdk::ShowPolicy::Click;
        else return "expected ads policy hold|watch|close-early|click [SECONDS], found " + Found(rest);
        // Stored last, once both words are known to be good: "policy clik 5" fails above without
        // moving the time.
        c.policyAt = seconds;
        return std::nullopt;
    }
    if (first == "debug") {
        if (rest != "on" && rest != "off") return "expected ads debug on|off, found " + Found(rest);
        c.statusLog = rest == "on";
        // The controller may not exist yet, since this command is registered for use before the
        // start; then the config alone carries the setting. With a controller present, both flags
        // are kept equal.
        if (AdsController* a = AdsController::Instance.get()) a->DebugMode = c.statusLog;
        return std::nullopt;
    }
    std::vector<sdk::AdFormat> formats;
    if (!Formats(first, formats)) return std::string("expected ") + kFormatList + ", policy or debug, found " + Found(first);
    auto [knob, value] = SplitWord(rest);
    double number = 0;
    // The same value is parsed again for each format, so a bad one is refused on the first pass,
    // before any format has changed. "all fill 0.5" therefore sets every format or none.
    for (sdk::AdFormat f : formats) {
        sdk::FormatKnobs& k = c.formats[static_cast<size_t>(f)];
        if (knob == "fill") {
            // Written as a negated range so that NaN is refused too; "number < 0 || number > 1"
            // would let it through.
            if (!ParseNumber(value, number) || !(number >= 0 && number <= 1))
                return "expected a fill rate from 0 to 1, found " + Found(value);
            k.fill = number;
        } else if (knob == "latency") {
            if (!ParseSeconds(value, number)) return "expected latency seconds, found " + Found(value);
            // Equal ends turn the latency range into a fixed delay: "latency 2" gives 2 to 2
            // seconds.
            k.latencyMin = k.latencyMax = number;
        } else if (knob == "fail-load") {
            auto [code, count] = SplitWord(value);
            // The count may be left out and is then 1: "fail-load 3" stores code 3 with count 1,
            // "fail-load 3 4" stores count 4. Zero is accepted as a count, negative numbers are
            // not.
            int ci = 0, n = 1;
            if (!ParseNumber(code, ci) || ci < 0 || (!count.empty() && (!ParseNumber(count, n) || n < 0)))
                return "expected fail-load CODE [N], found " + Found(value);
            k.failLoadCode = ci;
            k.failLoadCount = n;
        } else if (knob == "fail-show") {
            // No range check here, unlike fail-load, because a negative code is a valid setting:
            // -1 stands for no failure.
            int ci = 0;
            if (!ParseNumber(value, ci)) return "expected fail-show CODE (or -1 for none), found " + Found(value);
            k.failShowCode = ci;
        } else if (knob == "expire") {
            if (!ParseSeconds(value, number)) return "expected expiry seconds, found " + Found(value);
            k.expire = number;
        } else {
            return "expected fill, latency, fail-load, fail-show or expire, found " + Found(knob);
        }
    }
    return std::nullopt;
}

ScenarioResult Ad(ScenarioRun& run, std::string_view args) {
    // Each call reports whether it took effect; a refused one makes the line fail without running
    // a frame.
    bool done = false;
    if (args == "close") done = sdk::AdNetwork::TapClose();
    else if (args == "watch") done = sdk::AdNetwork::FinishShownAd();
    else if (args == "click") done = sdk::AdNetwork::TapAd();
    else return "expected ad close|watch|click, found " + Found(args);
    if (!done) {
        const sdk::AdPresentation& p = sdk::AdNetwork::Presentation();
        if (!p.fullScreen.up) return "expected a full-screen ad on screen, found none";
        return "expected a Close control, found the ad not closable yet";
    }
    // One frame runs before the next line, so the game can react to what the ad reported.
    run.Frame();
    return std::nullopt;
}

ScenarioResult ExpectAd(ScenarioRun&, std::string_view args) {
    const sdk::AdPresentation& p = sdk::AdNetwork::Presentation();
    // "none" doubles as the name for an empty screen, so the comparison further down covers both a
    // missing ad and an ad of another format.
    const std::string found = p.fullScreen.up ? std::string(sdk::FormatName(p.fullScreen.format)) : "none";
    if (args == "none") {
        if (p.fullScreen.up) return "expected no full-screen ad, found " + found;
        return std::nullopt;
    }
    // Checked before comparing, so a misspelt format is reported as a bad argument and not as the
    // wrong ad on screen.
    if (!sdk::ParseFormat(args)) return std::string("expected none or a format (") + kFormatList + "), found " + Found(args);
    if (found != args) return "expected a full-screen " + std::string(args) + " ad, found " + found;
    return std::nullopt;
}

ScenarioResult ExpectBanner(ScenarioRun&, std::string_view args) {
    auto [slotText, state] = SplitWord(args);
    int slot = 0;
    if (!ParseNumber(slotText, slot) || (state != "shown" && state != "hidden"))
        return "expected SLOT shown|hidden, found " + Found(args);
    AdsController* ads = AdsController::Instance.get();
    // The manager is borrowed from the controller for this check; either may be absent, and both
    // cases end in the same failure.
    AdmobManager* m = ads ? ads->_admobManager.get() : nullptr;
    if (!m) return "expected the advertising object, found none";
    // The size is cast to int before 1 is subtracted: with no banners the message reads "from 0 to
    // -1", where unsigned arithmetic would wrap to a huge number.
    if (slot < 0 || static_cast<size_t>(slot) >= m->_bannerViews.size())
        return "expected a banner slot from 0 to " + std::to_string(static_cast<int>(m->_bannerViews.size()) - 1) +
               ", found " + std::to_string(slot);
    const auto& view = m->_bannerViews[static_cast<size_t>(slot)];
    // All four must hold. A view that is visible but not yet loaded counts as hidden, so "1 shown"
    // fails for it and "1 hidden" passes; an empty slot is hidden as well.
    const bool shown = view && !view->Destroyed() && view->Visible() && view->Loaded();
    if (shown == (state == "shown")) return std::nullopt;
    return "expected banner " + std::to_string(slot) + " " + std::string(state) + ", found " + (shown ? "shown" : "hidden");
}

ScenarioResult ExpectNoAdViolations(ScenarioRun&, std::string_view args) {
    if (!args.empty()) return "expected nothing after expect-no-ad-violations, found " + Quote(args);
    // The records are shared between services, so the "ads: " prefix picks out the ad ones.
    // Searching backwards from position 0 can match just at the start of the string. The first
    // match ends the check.
    for (const std::string& v : ServiceRecords::Violations())
        if (v.rfind("ads: ", 0) == 0) return "expected no ad violations, found " + Quote(v);
    return std::nullopt;
}

ScenarioResult ConsentLine(ScenarioRun&, std::string_view args) {
    auto [verb, value] = SplitWord(args);
    sdk::AdNetworkConfig& c = sdk::AdNetwork::Config();
    if (verb == "region") {
        if (value == "required") c.region = sdk::ConsentRegion::Required;
        else if (value == "not-required") c.region = sdk::ConsentRegion::NotRequired;
        else if (value == "unknown") c.region = sdk::ConsentRegion::Unknown;
        else return "expected consent region required|not-required|unknown, found " + Found(value);
        return std::nullopt;
    }
    if (verb == "answer") {
        // Left unset here because each branch below either assigns it or returns.
        sdk::ConsentAnswer a;
        if (value == "accept") a = sdk::ConsentAnswer::Accept;
        else if (value == "reject") a = sdk::ConsentAnswer::Reject;
        else if (value == "hold") a = sdk::ConsentAnswer::Hold;
        else if (value == "error") a = sdk::ConsentAnswer::Error;
        else return "expected consent answer accept|reject|hold|error, found " + Found(value);
        // Stored before any form is tapped. Hold and error stop at this, so they don't touch a
        // form that is already up.
        c.answer = a;
        // A form already up takes the answer now, as the player tapping it.
        if ((a == sdk::ConsentAnswer::Accept || a == sdk::ConsentAnswer::Reject) && sdk::Consent::FormUp())
            sdk::AdNetwork::TapConsent(a == sdk::ConsentAnswer::Accept);
        return std::nullopt;
    }
    if (verb == "reset") {
        if (!value.empty()) return "expected nothing after consent reset, found " + Quote(value);
        sdk::Consent::Reset();
        return std::nullopt;
    }
    return "expected consent region|answer|reset, found " + Found(verb);
}

}  // namespace

// Each handler gets the text after the command word and parses it itself; the string given here is
// the usage text. Commands that set up the simulation carry BeforeStart, while those that act on
// or inspect a running game use the default. Ads also takes policy and debug lines.
void AddAdsScenarioCommands(ScenarioCommands& t) {
    t.Add("ads FORMAT|all fill|latency|fail-load|fail-show|expire VALUE", Ads, Setup::BeforeStart);
    t.Add("ad close|watch|click", Ad);
    t.Add("expect-ad none|FORMAT", ExpectAd);
    t.Add("expect-banner SLOT shown|hidden", ExpectBanner);
    t.Add("expect-no-ad-violations", ExpectNoAdViolations);
    t.Add("consent region|answer|reset [VALUE]", ConsentLine, Setup::BeforeStart);
}

}  // namespace app
