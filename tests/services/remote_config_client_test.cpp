/*
 * Follows configuration values from a source through fetching and activation to the reads. A fetch
 * only stores what it got, activation makes it current, and GetValue() falls back to the defaults
 * and then to an empty static value. The tests begin with the built-in server, which counts
 * requests and can throttle, then turn to local HTTP addresses and files through UseSource().
 * Tasks move on only while the engine is ticked, so a result is read after TickUntilDone() has
 * run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/device.h"
#include "platform/device_clock.h"
#include "platform/remote_config.h"
#include "platform/service_records.h"
#include "scenes/content.h"
#include "tests/services/local_http_server.h"
#include "tests/services/services_test_support.h"

using namespace engine;
using testing_support::Harness;
using testing_support::LocalHttpServer;
using testing_support::LogCount;
using testing_support::TickUntilDone;

namespace {

class RemoteClientTest : public ::testing::Test {
protected:
    RemoteClientTest() { Debug::Clear(); }
    // Fetch (with the minimum interval when no age is given), then activate;
    // true when the fetch succeeded.
    bool FetchAndActivate(std::optional<double> cacheAge = std::nullopt) {
        // The test is whether an age was given, not whether it is zero: 0 goes to FetchAsync(0),
        // and only a missing age takes the default interval.
        Task<> fetch = cacheAge ? RemoteConfig::FetchAsync(*cacheAge) : RemoteConfig::FetchAsync();
        // EXPECT is used because ASSERT returns without a value, which a function returning bool
        // does not allow.
        EXPECT_TRUE(TickUntilDone(h, fetch));
        // A failed fetch is not followed by activation, so the values that were active stay as
        // they are.
        if (!fetch.IsCompletedSuccessfully()) return false;
        Task<bool> activate = RemoteConfig::ActivateAsync();
        EXPECT_TRUE(TickUntilDone(h, activate));
        return true;
    }
    Harness h;
};

}  // namespace

TEST_F(RemoteClientTest, ReadsGoActiveThenDefaultsThenTheEmptyText) {
    // The keys cover each case: Ad_Banner has a default and a remote value, Volume and Sale only a
    // default, and Level_Play only a remote value.
    RemoteConfig::SetDefaultsAsync({{"Ad_Banner", std::string("default-unit")}, {"Volume", 0.5}, {"Sale", true}});
    RemoteConfigServer::SetTemplateValue("Ad_Banner", "remote-unit");
    RemoteConfigServer::SetTemplateValue("Level_Play", "true");

    // Fetched is not active yet.
    Task<> fetch = RemoteConfig::FetchAsync(0);
    ASSERT_TRUE(TickUntilDone(h, fetch));
    EXPECT_EQ(RemoteConfig::GetValue("Ad_Banner").text, "default-unit");
    EXPECT_EQ(RemoteConfig::GetValue("Ad_Banner").source, ValueSource::Default);

    Task<bool> activate = RemoteConfig::ActivateAsync();
    ASSERT_TRUE(TickUntilDone(h, activate));
    EXPECT_TRUE(activate.Result());
    EXPECT_EQ(RemoteConfig::GetValue("Ad_Banner").text, "remote-unit");
    EXPECT_EQ(RemoteConfig::GetValue("Ad_Banner").source, ValueSource::Remote);
    EXPECT_DOUBLE_EQ(RemoteConfig::GetValue("Volume").DoubleValue(), 0.5);
    EXPECT_TRUE(RemoteConfig::GetValue("Sale").BooleanValue());
    EXPECT_EQ(RemoteConfig::GetValue("Missing").source, ValueSource::Static);
    // The union of remote and default keys in sorted order, with Ad_Banner listed once.
    EXPECT_EQ(RemoteConfig::Keys(), (std::vector<std::string>{"Ad_Banner", "Level_Play", "Sale", "Volume"}));

    // Nothing new fetched: activation changes nothing.
    Task<bool> again = RemoteConfig::ActivateAsync();
    ASSERT_TRUE(TickUntilDone(h, again));
    EXPECT_FALSE(again.Result());
    EXPECT_EQ(RemoteConfig::Info().lastFetchStatus, LastFetchStatus::Success);
}

TEST(RemoteValueTest, BooleanTexts) {
    // isBoolean says whether the text is recognised at all, and value what it reads as. Case does
    // not matter, but spaces are not trimmed. The empty text counts as a proper false, while
    // "maybe", "2" and " true" are not recognised and BooleanValue() gives false for them.
    struct Case {
        const char* text;
        bool isBoolean, value;
    } cases[] = {
        {"1", true, true},     {"TRUE", true, true},    {"t", true, true},     {"Yes", true, true},
        {"y", true, true},     {"on", true, true},      {"0", true, false},    {"False", true, false},
        {"f", true, false},    {"NO", true, false},     {"n", true, false},    {"off", true, false},
        {"", true, false},     {"maybe", false, false}, {"2", false, false},   {" true", false, false},
    };
    for (const Case& c : cases) {
        ConfigValue v{c.text, ValueSource::Remote};
        // Starts as the opposite of the expected value, so a TryBoolean() that returns true
        // without writing its result is caught.
        bool out = !c.value;
        EXPECT_EQ(v.TryBoolean(out), c.isBoolean) << '"' << c.text << '"';
        if (c.isBoolean) {
            EXPECT_EQ(out, c.value) << '"' << c.text << '"';
        }
        EXPECT_EQ(v.BooleanValue(), c.value) << '"' << c.text << '"';
    }
}

TEST_F(RemoteClientTest, ACacheAgeAnswersFromTheLastFetchAndZeroAlwaysAsksTheServer) {
    ASSERT_TRUE(FetchAndActivate(0));
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 1);
    // The last fetch is only moments old on the device clock, well within the 3600 s allowed.
    ASSERT_TRUE(FetchAndActivate(3600));
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 1) << "answered from cache";
    ASSERT_TRUE(FetchAndActivate());  // the minimum interval: 12 h
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 1);
    // 13 h is 46800 s, past the minimum interval of 43200 s, so the same call that was just
    // answered from the cache now goes to the server.
    DeviceClock::Advance(13 * 3600);
    ASSERT_TRUE(FetchAndActivate());
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 2);
    // The values are fresh at this point, and an age of 0 still makes a request.
    ASSERT_TRUE(FetchAndActivate(0));
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 3);
}

TEST_F(RemoteClientTest, OverlappingFetchesShareOneRequest) {
    // Both ask with an age of 0, so the cache cannot be what keeps the count at 1: the second call
    // joins the request already under way.
    Task<> a = RemoteConfig::FetchAsync(0);
    Task<> b = RemoteConfig::FetchAsync(0);
    EXPECT_EQ(RemoteConfig::Info().lastFetchStatus, LastFetchStatus::Pending);
    ASSERT_TRUE(TickUntilDone(h, b));
    EXPECT_TRUE(a.IsCompletedSuccessfully());
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 1);
}

TEST_F(RemoteClientTest, ThrottlingRefusesTooManyFetchesUntilItsEndTime) {
    // A set clock gives the end of throttling a known base to be compared with.
    DeviceClock::Set(1'800'000'000);
    // The 2 lets two fetches through, and the 600 is how many seconds the refusal lasts, as the
    // checks below show.
    RemoteConfigServer::SetThrottling(true, 2, 3600, 600);
    ASSERT_TRUE(FetchAndActivate(0));
    ASSERT_TRUE(FetchAndActivate(0));
    Task<> refused = RemoteConfig::FetchAsync(0);
    ASSERT_TRUE(TickUntilDone(h, refused));
    EXPECT_TRUE(refused.IsFaulted());
    const ConfigInfo info = RemoteConfig::Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Throttled);
    // Ticking the task may move the clock a little, hence the tolerance of one second.
    EXPECT_NEAR(info.throttledEndTime, DeviceClock::Now() + 600, 1);
    EXPECT_EQ(LogCount("Remote config fetch failed: throttled by the server until"), 1);

    // One second past the end of the refusal.
    DeviceClock::Advance(601);
    EXPECT_TRUE(FetchAndActivate(0));
}

TEST_F(RemoteClientTest, OfflineFailsAfterTheLatencyWithAnError) {
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    Task<> fetch = RemoteConfig::FetchAsync(0);
    // Being offline is not reported at once: the task is still open after 0.05 s and fails only
    // when the usual latency has passed.
    h.Run(0.05);
    EXPECT_FALSE(fetch.IsCompleted());
    ASSERT_TRUE(TickUntilDone(h, fetch));
    EXPECT_TRUE(fetch.IsFaulted());
    EXPECT_EQ(fetch.Error(), "the device is offline");
    EXPECT_EQ(RemoteConfig::Info().lastFetchFailureReason, FetchFailureReason::Error);
}

// Each answer a server can give ends in a clear line, and the client goes on.
TEST_F(RemoteClientTest, DocumentsFromALocalHttpServer) {
    LocalHttpServer server;
    server.Route("/good", {200, R"({"Level_Play": true, "NoInternet": "on", "Banner_0": "unit-7", "Scale": 2.5})"});
    server.Route("/error", {500, "oops"});
    server.Route("/never", {200, "", true});
    server.Route("/malformed", {200, R"({"Level_Play": tru)"});
    // "maybe" is a string and so is kept as text, although it is no boolean. The list under Pause
    // and the null under Exit_No are left out, and the rest of the document still counts.
    server.Route("/kinds", {200, R"({"MM_Play": "maybe", "Pause": [1], "Resume": {"a": 1}, "Exit_No": null, "NoInternet": true})"});
    // 300 * 1024 is 307200 characters, over the limit of 256 KB, which is 262144 bytes.
    server.Route("/big", {200, "{\"k\": \"" + std::string(300 * 1024, 'x') + "\"}"});
    // Short enough for the silent path to time out well before the 10 s that TickUntilDone()
    // allows below.
    RemoteConfig::Settings().fetchTimeoutSeconds = 0.5;

    struct Case {
        const char* path;
        bool ok;
        const char* logged;  // part of the line that says what happened
    } cases[] = {
        {"/good", true, nullptr},
        {"/error", false, "HTTP 500 from http://127.0.0.1:"},
        {"/never", false, "within 0.5 s"},
        {"/malformed", false, "the document is not valid JSON"},
        {"/kinds", true, "the value of \"Pause\" is not a string, a number or a boolean"},
        {"/big", false, "larger than 256 KB"},
        {"/missing", false, "HTTP 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, so a count of 1 belongs to this document alone.
        Debug::Clear();
        RemoteConfigServer::UseSource(server.Url(c.path));
        Task<> fetch = RemoteConfig::FetchAsync(0);
        ASSERT_TRUE(TickUntilDone(h, fetch, 10));
        EXPECT_EQ(fetch.IsCompletedSuccessfully(), c.ok) << fetch.Error();
        if (c.logged) {
            EXPECT_EQ(LogCount(c.logged), 1);
        }
        if (c.ok) {
            Task<bool> activate = RemoteConfig::ActivateAsync();
            ASSERT_TRUE(TickUntilDone(h, activate));
        }
    }
    // The wrong kinds were left out; what was readable from them is active.
    EXPECT_TRUE(RemoteConfig::GetValue("NoInternet").BooleanValue());
    // These reads see /kinds, the last document that was fetched and activated. The failures of
    // /big and /missing after it left its values in place.
    EXPECT_EQ(RemoteConfig::GetValue("MM_Play").text, "maybe");
    EXPECT_EQ(RemoteConfig::GetValue("Pause").source, ValueSource::Static);
    EXPECT_EQ(RemoteConfig::GetValue("Exit_No").source, ValueSource::Static);
    EXPECT_FALSE(RemoteConfig::HasKey("Banner_0")) << "the later documents replaced the good one";
}

TEST_F(RemoteClientTest, AGoodDocumentOverHttpIsReadAsTexts) {
    LocalHttpServer server;
    server.Route("/config.json", {200, R"({"Level_Play": true, "Banner_0": "unit-7", "Scale": 2.5, "Count": 3})"});
    RemoteConfigServer::UseSource(server.Url("/config.json"));
    // No age is given, yet the server is asked, because this engine has not fetched anything that
    // could answer from the cache.
    ASSERT_TRUE(FetchAndActivate());
    EXPECT_TRUE(RemoteConfig::GetValue("Level_Play").BooleanValue());
    EXPECT_EQ(RemoteConfig::GetValue("Banner_0").text, "unit-7");
    EXPECT_DOUBLE_EQ(RemoteConfig::GetValue("Scale").DoubleValue(), 2.5);
    // A JSON number is kept as its text, so 3 reads back as "3" and can still be converted on
    // demand.
    EXPECT_EQ(RemoteConfig::GetValue("Count").text, "3");
}

TEST_F(RemoteClientTest, OnlyHttpAddressesAndReadableFilesAreFetched) {
    // The first source has a scheme that is refused. The second has none and is therefore opened
    // as a file, which does not exist.
    for (const char* source : {"ftp://127.0.0.1/config.json", "/nonexistent/remote_config.json"}) {
        RemoteConfigServer::UseSource(source);
        Task<> fetch = RemoteConfig::FetchAsync(0);
        ASSERT_TRUE(TickUntilDone(h, fetch));
        EXPECT_TRUE(fetch.IsFaulted()) << source;
    }
    EXPECT_EQ(LogCount("only http and https addresses are fetched"), 1);
    EXPECT_EQ(LogCount("cannot read /nonexistent/remote_config.json"), 1);
}

TEST_F(RemoteClientTest, TheShippedDocumentHoldsEverySwitchAsABoolean) {
    RemoteConfigServer::UseSource((scenes::DefaultContentDir() / "remote_config.json").string());
    ASSERT_TRUE(FetchAndActivate());
    EXPECT_EQ(RemoteConfig::Keys().size(), 32u);
    for (const std::string& key : RemoteConfig::Keys()) {
        // The value itself is not used here. BooleanValue() would turn a misspelt switch into a
        // quiet false, whereas TryBoolean() reports that the text is not a boolean.
        bool v = false;
        EXPECT_TRUE(RemoteConfig::GetValue(key).TryBoolean(v)) << key;
    }
    // Only the level's end, which comes once a ride; never NoInternet (the game plays offline).
    std::vector<std::string> on;
    for (const std::string& key : RemoteConfig::Keys())
        if (RemoteConfig::GetValue(key).BooleanValue()) on.push_back(key);
    // Keys() comes sorted, so the switches that are on are compared in that order. One switched on
    // by mistake would make the list longer and fail here.
    EXPECT_EQ(on, (std::vector<std::string>{"levelComplete", "levelFailed"}));
}
