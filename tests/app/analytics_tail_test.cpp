/*
 * Checks the text and exit status of the analytics printer, fed either by events logged through
 * both clients or by a log file written by hand. Events go to files under a data directory, and
 * the printer reads them back from there, writing lines to one stream and complaints to the other.
 * Each directory name carries the process id, so runs side by side do not share files, and it is
 * cleared first in case an earlier run left something behind. The last test checks the time
 * formatting directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/services_setup.h"
#include "platform/analytics.h"
#include "platform/device_clock.h"
#include "tests/support/harness.h"

using namespace engine;

// What `busgame --analytics-tail` prints: both clients' events, oldest first.
TEST(AnalyticsTailTest, PrintsTheRecordedEventsOfBothClientsInOrder) {
    const auto dataDir = std::filesystem::temp_directory_path() / ("busgame-tail-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    {
        // The harness lives only in this block, so the printer below works from the files alone.
        testing_support::Harness h;
        AnalyticsStore::WriteTo(dataDir / "analytics");
        // This is 2027-01-15 08:00:00 UTC, the time expected in the first line of output.
        DeviceClock::Set(1'800'000'000);
        AppAnalytics::LogEvent("Ad Action = Show", ", Ad Type = Banner ", "Banner unit-1");
        GameAnalytics::Initialize();
        // One second apart, the two events have a definite order although they come from different
        // clients.
        DeviceClock::Advance(1);
        GameAnalytics::LogEvent("ad_impression", {{"network", "Admob"}});
    }
    std::ostringstream out, err;
    // Each client numbers its own events, which is why both expected lines say #1.
    EXPECT_EQ(app::PrintAnalyticsTail(dataDir, out, err), 0) << err.str();
    EXPECT_EQ(out.str(),
              "2027-01-15T08:00:00.000Z app #1  \"Ad Action = Show\"  [\", Ad Type = Banner \" = \"Banner unit-1\"]\n"
              "2027-01-15T08:00:01.000Z game #1  \"ad_impression\"  [\"network\" = \"Admob\"]\n");
    std::filesystem::remove_all(dataDir);
    std::ostringstream none, why;
    // With the directory gone the printer returns 1 and gives its reason on the error stream.
    EXPECT_EQ(app::PrintAnalyticsTail(dataDir, none, why), 1);
    EXPECT_NE(why.str().find("no analytics events"), std::string::npos);
}

// A hand-edited file: times no calendar holds print as "?", and names, values
// and clients are quoted with their control bytes escaped.
TEST(AnalyticsTailTest, EditedLinesPrintSafely) {
    const auto dataDir = std::filesystem::temp_directory_path() / ("busgame-tail-edited-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir / "analytics");
    std::ofstream(dataDir / "analytics" / "app.jsonl")
        << R"({"seq":1,"t":1e300,"client":"app","event":"\u001b[2Jwiped","params":{"k\u0007":"v\r"}})" << '\n'
        << R"({"seq":2,"t":-1e300,"client":"\u001b]0;x","event":"e","params":{}})" << '\n';
    std::ostringstream out, err;
    ASSERT_EQ(app::PrintAnalyticsTail(dataDir, out, err), 0) << err.str();
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find('\a'), std::string::npos) << out.str();
    // A plain client name is printed bare; the one with an escape byte, checked next, is quoted.
    EXPECT_NE(out.str().find("? app #1  \"\\x1b[2Jwiped\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("? \"\\x1b]0;x\" #2"), std::string::npos) << out.str();
    std::filesystem::remove_all(dataDir);
}

TEST(AnalyticsTailTest, TimesOutsideTheCalendarPrintAsAQuestionMark) {
    // 253402300800 is the first second of the year 10000, just past what four digits can show. One
    // second less still prints, as checked below.
    for (double t : {1e300, -1e300, 1e17, -1e17, 253402300800.0})
        EXPECT_EQ(DeviceClock::Format(t), "?") << t;
    EXPECT_EQ(DeviceClock::Format(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(DeviceClock::Format(253402300799.0), "9999-12-31T23:59:59.000Z");
}
