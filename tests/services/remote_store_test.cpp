/*
 * Checks how the remote-config store starts, fetches, announces results and answers key lookups,
 * with RemoteConfigServer set per test to supply values, throttle or fail. The fixture builds the
 * store and counts its two events; AdsStartUp then triggers the main fetch. Frames must run before
 * a result is checked, because fetches finish during ticks. Many outcomes are read from the log,
 * so its wording is part of what is pinned down.
 */
#include <gtest/gtest.h>

#include <string>

#include "ads/AdmobManager.h"
#include "ads/AdsController.h"
#include "platform/device_clock.h"
#include "platform/remote_config.h"
#include "services/FirebaseRemoteConfigHandler.h"
#include "tests/services/services_test_support.h"

using namespace engine;
using testing_support::Harness;
using testing_support::LogCount;
using testing_support::LogIndex;
using Entry = FirebaseRemoteConfigHandler::remoteData;

namespace {

class RemoteStoreTest : public ::testing::Test {
protected:
    // The log is emptied first so counts start from zero. With debug set, an AdsController in
    // DebugMode exists before the store, whose fetch and parse messages depend on it. The closing
    // frame lets the components start before a test body runs.
    explicit RemoteStoreTest(bool debug = true) {
        Debug::Clear();
        if (debug) {
            auto* ads = GameObject::Create("Advertising")->AddComponent<AdsController>();
            ads->DebugMode = true;
        }
        store = GameObject::Create("RemoteConfig")->AddComponent<FirebaseRemoteConfigHandler>();
        FirebaseRemoteConfigHandler::RemoteConfigUpdated().AddListener([this] { ++updates; });
        FirebaseRemoteConfigHandler::RemoteConfigureFailed().AddListener([this] { ++failures; });
        h.Frame();
    }
    // What the ads start-up does: fill the map, raise the flag, ask.
    void AdsStartUp(std::map<std::string, ConfigDefault> defaults) {
        // The check does nothing until the flag is up, so the map has to be in place before the
        // flag, and both before the call.
        store->dict = std::move(defaults);
        AdmobManager::DictUpdated() = true;
        store->CheckInitilization();
    }
    Harness h;
    FirebaseRemoteConfigHandler* store = nullptr;
    int updates = 0, failures = 0;
};

class RemoteStoreWithoutDebugTest : public RemoteStoreTest {
protected:
    RemoteStoreWithoutDebugTest() : RemoteStoreTest(false) {}
};

}  // namespace

TEST_F(RemoteStoreTest, InitialisesOnceFetchesActivatesAndAnnounces) {
    RemoteConfigServer::SetTemplateValue("Admob_Banner_ANDROID_0", "remote-banner");
    // Extra is not in the start-up map, so handling this entry on the update event starts a second
    // fetch. That one raises no further update, which is why two fetches go with one update below.
    store->RemoteData = {{"Extra", "on", "off", Entry::String}};
    AdsStartUp({{"Admob_Banner_ANDROID_0", std::string("default-banner")}});
    store->InitializeFirebase_RemoteConfig({{"Other", std::string("x")}});  // changes nothing
    h.Run(1);
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 2) << "the first, and the unknown manual entry's own";
    EXPECT_FALSE(RemoteConfig::HasKey("Other"));
    const int fetching = LogIndex("Fetching data...");
    const int completed = LogIndex("Fetch completed successfully!");
    const int ready = LogIndex("Remote data loaded and ready (last fetch time ");
    // LogIndex gives -1 for an absent line. Guarding the first index is enough: a missing later
    // line would be -1 and fail its less-than check against an index of 0 or more.
    ASSERT_GE(fetching, 0);
    EXPECT_LT(fetching, completed);
    EXPECT_LT(completed, ready);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(store->AddOrUpdateKey("Admob_Banner_ANDROID_0", "mine", "fallback"), "remote-banner");
    EXPECT_EQ(LogCount("Already have this key: Admob_Banner_ANDROID_0"), 1);
    // The manual entry ran on the update.
    EXPECT_EQ(LogCount("Processed value: on"), 1);
}

TEST_F(RemoteStoreTest, CheckingBeforeTheAdsStartUpDoesNothingAndNothingRetries) {
    store->CheckInitilization();
    h.Run(30);
    EXPECT_FALSE(store->initialized);
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 0);
}

TEST_F(RemoteStoreTest, AnUnknownKeyReturnsTheCallersValueAndFetchesItsOwn) {
    // For an unknown key the second argument comes back at once and the third becomes the
    // registered default, so after the fetch the same calls give 9 instead of 4 and false instead
    // of true. No frame runs between these three calls, which lets them share one fetch.
    EXPECT_EQ(store->AddOrUpdateKey("Promo_Text", "current", "fallback"), "current");
    EXPECT_DOUBLE_EQ(store->AddOrUpdateKey_Number("Promo_Count", 4, 9), 4);
    EXPECT_TRUE(store->AddOrUpdateKey_Bool("Promo_On", true, false));
    h.Run(1);
    EXPECT_EQ(RemoteConfigServer::FetchCount(), 1) << "one fetch, joined by the others";
    EXPECT_EQ(LogCount("Key added to Remote Config: Promo_Text"), 1);
    EXPECT_EQ(updates, 0);
    // Registered now: the defaults answer.
    EXPECT_EQ(store->AddOrUpdateKey("Promo_Text", "current", "fallback"), "fallback");
    EXPECT_DOUBLE_EQ(store->AddOrUpdateKey_Number("Promo_Count", 4, 9), 9);
    EXPECT_FALSE(store->AddOrUpdateKey_Bool("Promo_On", true, false));
}

TEST_F(RemoteStoreTest, ManualEntriesThatDoNotParseAreSkippedAndStillLogged) {
    // Order matters: each rejected value comes before the accepted one for the same key, since a
    // key registered by an earlier case could still be there when the rejected one is checked.
    struct Case {
        Entry entry;
        const char* status;  // the parse message, or nothing
        bool registered;
    } cases[] = {
        {{"Count", "2.5", "1", Entry::Number}, "Value is not a valid number at RemoteData[0] (key \"Count\")", false},
        {{"Count", "12", "3", Entry::Number}, nullptr, true},
        {{"Flag", "yes", "false", Entry::Bool}, "Value is not a valid Boolean at RemoteData[0] (key \"Flag\")", false},
        {{"Flag", "TRUE", "false", Entry::Bool}, nullptr, true},
        {{"Name", "Bus", "", Entry::String}, nullptr, true},
        {{"Odd", "v", "d", static_cast<Entry::Type>(7)}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.key + " = " + c.entry.value);
        Debug::Clear();
        store->RemoteData = {c.entry};
        store->LoadManual_RemoteData();
        if (c.status) {
            EXPECT_EQ(LogCount(c.status), 1);
        }
        EXPECT_EQ(LogCount("Processed value: " + c.entry.value), 1);
        h.Run(0.5);
        EXPECT_EQ(RemoteConfig::HasKey(c.entry.key), c.registered);
    }
    // Each pass clears the log, so this sees just the last case, whose type 7 matches no handled
    // type.
    EXPECT_EQ(LogCount("Unknown value type."), 1);
}

TEST_F(RemoteStoreWithoutDebugTest, WithoutTheFacadesDebugModeOnlyTheProcessedLinesAppear) {
    store->RemoteData = {{"Count", "2.5", "1", Entry::Number}};
    AdsStartUp({});
    h.Run(1);
    EXPECT_EQ(updates, 1);
    // The substring also matches "Fetching data...", so zero rules out the start and end messages
    // together, while the update count shows the fetch did run.
    EXPECT_EQ(LogCount("Fetch"), 0);
    EXPECT_EQ(LogCount("Value is not a valid number"), 0);
    EXPECT_EQ(LogCount("Processed value: 2.5"), 1);
}

TEST_F(RemoteStoreTest, AThrottledFetchRaisesTheFailureWithItsEndTimeAndNeverSaysSuccess) {
    RemoteConfigServer::ThrottleFor(3600);
    store->RemoteData = {{"Name", "Bus", "", Entry::String}};
    AdsStartUp({});
    h.Run(1);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(LogCount("Fetch completed successfully!"), 0);
    EXPECT_EQ(LogCount("Fetch encountered an error."), 1);
    EXPECT_EQ(LogCount("*****Fetch throttled until ****" + DeviceClock::Format(RemoteConfig::Info().throttledEndTime)), 1);
    // Manual entries are handled on the update event, and a throttled fetch raises the failure
    // event instead, so Name is left unprocessed.
    EXPECT_EQ(LogCount("Processed value: "), 0);
}

TEST_F(RemoteStoreTest, AFailedFetchSaysSoAndValuesComeFromTheDefaults) {
    RemoteConfigServer::SetFailing(true);
    AdsStartUp({{"Admob_AppOpen_ANDROID", std::string("default-app-open")}});
    h.Run(1);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(LogCount("****************Fetch failed for unknown reason*********"), 1);
    EXPECT_EQ(store->AddOrUpdateKey("Admob_AppOpen_ANDROID", "", ""), "default-app-open");
}
