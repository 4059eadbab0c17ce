/*
 * Applies the service options at start-up and prints the analytics events kept on disk. Writing
 * and printing both take their folder from one helper, so they agree on where the events are.
 */
#include "app/services_setup.h"

#include <algorithm>
#include <ostream>
#include <system_error>
#include <vector>

#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/device_clock.h"
#include "platform/log.h"
#include "platform/remote_config.h"

namespace app {

using namespace engine;

namespace {
std::filesystem::path AnalyticsFolder(const std::filesystem::path& dataDir) { return dataDir / "analytics"; }
}  // namespace

// An explicit remote config source wins even when not playing; the content folder's file is used
// only for play, and otherwise the source is left alone.
void ApplyServiceOptions(const Options& opt, bool playing) {
    if (!opt.remoteConfig.empty())
        RemoteConfigServer::UseSource(opt.remoteConfig);
    else if (playing)
        RemoteConfigServer::UseSource((opt.contentDir / "remote_config.json").string());
    if (opt.offline) Application::SetInternetReachability(NetworkReachability::NotReachable);
    // A run with a memory store sets up no analytics folder on disk.
    if (!opt.memoryStore && !opt.dataDir.empty()) AnalyticsStore::WriteTo(AnalyticsFolder(opt.dataDir));
}

int PrintAnalyticsTail(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
    const std::filesystem::path folder = AnalyticsFolder(dataDir);
    std::vector<AnalyticsEvent> all;
    // Rotated files first: they hold the older events.
    for (const char* name : {"app.1.jsonl", "app.jsonl", "game.1.jsonl", "game.jsonl"}) {
        // With an error code, a path that cannot be checked is skipped instead of throwing.
        std::error_code ec;
        if (!std::filesystem::exists(folder / name, ec)) continue;
        auto events = ReadAnalyticsFile(folder / name);
        all.insert(all.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    }
    if (all.empty()) {
        err << "busgame: no analytics events in " << folder.string() << '\n';
        return 1;
    }
    // Stable, so events with equal times keep the reading order: app before game, rotated file
    // first.
    std::stable_sort(all.begin(), all.end(), [](const AnalyticsEvent& a, const AnalyticsEvent& b) { return a.wallTime < b.wallTime; });
    // Names and values come from a file anyone may edit: quoted, so no escape
    // sequence reaches the terminal.
    for (const AnalyticsEvent& e : all) {
        // Only the two known client names are printed unquoted.
        const bool known = e.client == "app" || e.client == "game";
        out << DeviceClock::Format(e.wallTime) << ' ' << (known ? e.client : LogQuote(e.client, 16)) << " #"
            << e.sequence << "  " << LogQuote(e.name, 200);
        for (const AnalyticsParameter& p : e.parameters)
            out << "  [" << LogQuote(p.name, 200) << " = " << LogQuote(p.value, 200) << ']';
        out << '\n';
    }
    return 0;
}

}  // namespace app
