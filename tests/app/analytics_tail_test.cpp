/*
 * Records one event through each analytics client into a temporary directory, then checks the
 * exact text printed from it and the error once the directory is gone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/services_setup.h"
#include "platform/analytics.h"
#include "platform/device_clock.h"
#include "tests/support/harness.h"

using namespace engine;

// What `busgame --analytics-tail` prints: both clients' events, oldest first.
TEST(AnalyticsTailTest, PrintsTheRecordedEventsOfBothClientsInOrder) {
    // The process id keeps test processes that run side by side out of each other's directory.
    const auto dataDir = std::filesystem::temp_directory_path() / ("busgame-tail-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    {
        // The harness goes out of scope before the printing, so the printer works from what the
        // directory holds.
        testing_support::Harness h;
        AnalyticsStore::WriteTo(dataDir / "analytics");
        DeviceClock::Set(1'800'000'000);
        AppAnalytics::LogEvent("Ad Action = Show", ", Ad Type = Banner ", "Banner unit-1");
        GameAnalytics::Initialize();
        DeviceClock::Advance(1);
        GameAnalytics::LogEvent("ad_impression", {{"network", "Admob"}});
    }
    std::ostringstream out, err;
    EXPECT_EQ(app::PrintAnalyticsTail(dataDir, out, err), 0) << err.str();
    EXPECT_EQ(out.str(),
              "2027-01-15T08:00:00.000Z app #1  Ad Action = Show  [, Ad Type = Banner  = Banner unit-1]\n"
              "2027-01-15T08:00:01.000Z game #1  ad_impression  [network = Admob]\n");
    std::filesystem::remove_all(dataDir);
    std::ostringstream none, why;
    EXPECT_EQ(app::PrintAnalyticsTail(dataDir, none, why), 1);
    EXPECT_NE(why.str().find("no analytics events"), std::string::npos);
}
