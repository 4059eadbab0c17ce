/*
 * Exercises the analytics clients in two places: the record of events kept in memory and the
 * line-per-event files written from it. A Harness runs the engine, so the dependency check, the
 * batch timer and the removal of duplicates happen only as a test steps time. The handler's tests
 * put components in a scene, advance it and then compare recorded events with debug lines. The
 * file tests log straight through the clients and read the folder back. Events wait in a batch
 * before they reach a file, so those tests flush, or pass a point where the batch is handed over,
 * before they read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/prefs.h"
#include "platform/remote_config.h"
#include "platform/service_records.h"
#include <unistd.h>
#include <algorithm>
#include <iterator>
#include "services/FireBaseInitializer.h"
#include "services/FirebaseAnalyticsHandler.h"
#include "services/GameAnalyticsInitializer.h"
#include "tests/services/services_test_support.h"

using namespace engine;
using testing_support::Harness;
using testing_support::LogCount;

namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    // The member h is built before this body runs, so lines logged while the engine starts are
    // wiped too, and LogCount sees only what the test itself causes.
    AnalyticsTest() { Debug::Clear(); }
    // The analytics object of the launch scene.
    FirebaseAnalyticsHandler* Start(bool withInitializer = true) {
        // The initializer goes on before the handler, and one frame runs before the handler is
        // returned. That frame does not wait for the dependency check: a test that needs its
        // result must run more time itself.
        GameObject* g = GameObject::Create("Analytics");
        if (withInitializer) g->AddComponent<FireBaseInitializer>();
        auto* handler = g->AddComponent<FirebaseAnalyticsHandler>();
        h.Frame();
        return handler;
    }
    static size_t Events() { return AnalyticsStore::Recorded().size(); }
    Harness h;
};

class AnalyticsFileTest : public AnalyticsTest {
protected:
    AnalyticsFileTest() {
        // The process id and the test name keep parallel runs and neighbouring tests out of each
        // other's folder. The id can come round again, so whatever an earlier process left there
        // is removed before the writer is pointed at it.
        folder = std::filesystem::temp_directory_path() /
                 ("busgame-analytics-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        AnalyticsStore::WriteTo(folder);
    }
    ~AnalyticsFileTest() override { std::filesystem::remove_all(folder); }
    // Flushes first, because an event may still sit in the batch or be on its way to the writer.
    // Only the file of the "app" client is read, so events of the second client never show up in
    // the result.
    std::vector<AnalyticsEvent> Written() {
        AnalyticsStore::FlushAndWait();
        return ReadAnalyticsFile(folder / "app.jsonl");
    }
    std::filesystem::path folder;
};

}  // namespace

TEST_F(AnalyticsTest, BeforeTheCheckHasPassedEventsLeaveNoTraceButTheDebugLine) {
    // The check takes 1 s and Start() runs a single frame, so the three calls below all arrive
    // while it is still pending.
    RemoteConfigServer::SetDependencyLatency(1);
    FirebaseAnalyticsHandler* handler = Start();
    handler->LogFirebaseEvent("Ad Action = Show", ", Ad Type = Banner ", "Banner unit-1");
    handler->LogFirebaseEvent_Group("group", 2, {"a", "b"}, {"1", "2"});
    handler->LogFirebaseEvent("tapped");
    EXPECT_EQ(Events(), 0u);
    // The debug line puts the state of the check in front of the name: "False tapped" now, "True
    // tapped" once it has passed.
    EXPECT_EQ(LogCount("False tapped"), 1);

    // Goes just past the latency of 1 s set above.
    h.Run(1.1);
    EXPECT_TRUE(handler->isInitialized);
    EXPECT_EQ(LogCount("Enabling data collection."), 1);
    EXPECT_EQ(LogCount("Set user properties."), 1);
    EXPECT_EQ(AppAnalytics::UserProperty(kUserPropertySignUpMethod), "Google");
    EXPECT_DOUBLE_EQ(AppAnalytics::SessionTimeoutDuration(), 30 * 60);
    handler->LogFirebaseEvent("tapped");
    EXPECT_EQ(LogCount("True tapped"), 1);
    handler->LogFirebaseEvent("Ad Action = Show", ", Ad Type = Banner ", "Banner unit-1");
    // Two events, not five: the three calls made before the check passed were dropped, not queued
    // for later.
    ASSERT_EQ(Events(), 2u);
    const AnalyticsEvent& e = *AnalyticsStore::Recorded().back();
    EXPECT_EQ(e.client, "app");
    EXPECT_EQ(e.name, "Ad Action = Show");
    // In the form with three texts the second is the parameter's name and the third its value, so
    // they make one parameter.
    ASSERT_EQ(e.parameters.size(), 1u);
    EXPECT_EQ(e.parameters[0].name, ", Ad Type = Banner ");
    // The flags only mark the spaces and signs in the name and the parameter. The event is
    // recorded under its exact text all the same.
    EXPECT_EQ(e.flags, kNonstandardName | kNonstandardParameter);
    EXPECT_EQ(AnalyticsStore::Recorded().front()->flags, 0) << "\"tapped\" is a standard name";
}

TEST_F(AnalyticsTest, WithoutAnInitializerTheDebugLineStartsWithASpace) {
    FirebaseAnalyticsHandler* handler = Start(false);
    handler->LogFirebaseEvent("tapped");
    ASSERT_FALSE(Debug::Entries().empty());
    // With no initializer there is no True or False to print, so only the separator is left in
    // front of the name.
    EXPECT_EQ(Debug::Entries().back().text, " tapped");
}

TEST_F(AnalyticsTest, AFailedCheckLogsItsStatusAndDropsEveryEvent) {
    // Set before Start(), so the check that begins there already ends with this status.
    RemoteConfigServer::SetDependencyStatus(DependencyStatus::UnavailableUpdateRequired);
    FirebaseAnalyticsHandler* handler = Start();
    h.Run(1);
    EXPECT_EQ(LogCount("Could not resolve all Firebase dependencies: UnavailableUpdateRequired"), 1);
    EXPECT_EQ(FireBaseInitializer::Instance->dependencyStatus(), DependencyStatus::UnavailableUpdateRequired);
    // The check has completed by now, but without success, so completion alone does not open the
    // way for events.
    handler->LogFirebaseEvent("Ad Action = Show", "p", "v");
    EXPECT_EQ(Events(), 0u);
}

TEST_F(AnalyticsTest, ASecondHandlerRemovesItselfAndGroupsClampToTheShorterArray) {
    FirebaseAnalyticsHandler* first = Start();
    auto* second = GameObject::Create("Analytics 2")->AddComponent<FirebaseAnalyticsHandler>();
    // The Ref turns empty when the component is destroyed. The raw pointer would dangle, so it is
    // not used after the run.
    Ref<FirebaseAnalyticsHandler> secondRef(second);
    h.Run(1);
    EXPECT_FALSE(secondRef);
    EXPECT_NE(GameObject::FindByPath("Analytics 2"), nullptr) << "only the component goes";
    EXPECT_EQ(FirebaseAnalyticsHandler::Instance.get(), first);

    // The count of 5 is cut to the shorter array: three names and two values give level=3 and
    // coins=120, and "time" is left out for want of a value.
    first->LogFirebaseEvent_Group("level_end", 5, {"level", "coins", "time"}, {"3", "120"});
    // A negative count is taken as zero: the event is still recorded, with no parameters.
    first->LogFirebaseEvent_Group("level_start", -1, {"level"}, {"3"});
    ASSERT_EQ(Events(), 2u);
    const auto& e = *AnalyticsStore::Recorded()[0];
    ASSERT_EQ(e.parameters.size(), 2u);
    EXPECT_EQ(e.parameters[1].name, "coins");
    EXPECT_EQ(e.parameters[1].value, "120");
    EXPECT_TRUE(AnalyticsStore::Recorded()[1]->parameters.empty());
}

TEST_F(AnalyticsTest, OnAndroidTheSecondClientStartsAtOnceWithoutAPrompt) {
    // No platform is set here, so this rests on Android being what a new Harness starts with.
    GameObject::Create("Analytics")->AddComponent<GameAnalyticsInitializer>();
    h.Frame();
    EXPECT_TRUE(GameAnalytics::IsInitialized());
    EXPECT_TRUE(ServiceRecords::Of("analytics.game", "tracking-request").empty());
}

TEST(GameAnalyticsPromptTest, OnAnIphoneWhicheverAnswerComesStartsTheSecondClient) {
    for (TrackingAuthorization answer : {TrackingAuthorization::NotDetermined, TrackingAuthorization::Restricted,
                                         TrackingAuthorization::Denied, TrackingAuthorization::Authorized}) {
        // A new engine for each answer, because the check below needs a client that has not been
        // started by the pass before.
        Harness phone;
        // The platform and the answer are in place before the component exists, so it cannot start
        // under the Android rules.
        Application::SetPlatform(RuntimePlatform::IPhonePlayer);
        GameAnalytics::SetTrackingAnswer(answer);
        GameObject::Create("Analytics")->AddComponent<GameAnalyticsInitializer>();
        phone.Frame();
        EXPECT_FALSE(GameAnalytics::IsInitialized()) << "waits for the answer";
        // An event sent before the client has started is dropped and noted as such, not held back,
        // hence the one "dropped" record below.
        GameAnalytics::LogEvent("early");
        phone.Run(0.6);
        EXPECT_TRUE(GameAnalytics::IsInitialized());
        EXPECT_EQ(ServiceRecords::Of("analytics.game", "dropped").size(), 1u);
    }
}

TEST_F(AnalyticsFileTest, NamesWithQuotesCommasAndNewlinesRoundTripThroughTheFile) {
    // Holds characters that JSON must escape: quotes, a newline, a tab and a control character.
    // The space after \x01 matters, since a hex digit there would be read as part of the escape.
    const std::string name = "Ad \"Show\", then\nclose\t\x01 = done";
    AppAnalytics::LogEvent(name, ", Formate = \"Banner\"", "line one\nline two");
    // The second client writes to game.jsonl, so app.jsonl holds one event although two are
    // logged.
    GameAnalytics::Initialize();
    GameAnalytics::LogEvent("ad:impression", {{"network", "Admob"}});
    const std::vector<AnalyticsEvent> read = Written();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, name);
    ASSERT_EQ(read[0].parameters.size(), 1u);
    EXPECT_EQ(read[0].parameters[0].name, ", Formate = \"Banner\"");
    EXPECT_EQ(read[0].parameters[0].value, "line one\nline two");
    EXPECT_EQ(read[0].session, AnalyticsStore::SessionId());
    EXPECT_EQ(read[0].sequence, 1u);
    EXPECT_EQ(read[0].flags, kNonstandardName | kNonstandardParameter);
    EXPECT_EQ(ReadAnalyticsFile(folder / "game.jsonl").size(), 1u);
    // One record a line, whatever the name holds.
    std::ifstream in(folder / "app.jsonl");
    // Stream buffer iterators keep whitespace, which reading with >> would skip. The newlines
    // inside the name and the value are stored as escapes, so the single raw newline is the one
    // that ends the record.
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1);
}

TEST_F(AnalyticsFileTest, ATornLastLineIsSkipped) {
    AppAnalytics::LogEvent("first");
    AppAnalytics::LogEvent("second");
    // Written() also puts both whole records on disk before the torn text is added. Unflushed,
    // they would land after it.
    ASSERT_EQ(Written().size(), 2u);
    {
        // Opened for appending, so the two records stay. The text stops inside the event's name,
        // with no closing quote, brace or newline, as a write cut off halfway would leave it.
        std::ofstream torn(folder / "app.jsonl", std::ios::app);
        torn << R"({"seq":3,"time":"2026-12-24T09:00:00.000Z","client":"app","event":"thi)";
    }
    const auto read = ReadAnalyticsFile(folder / "app.jsonl");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].name, "second");
}

TEST_F(AnalyticsFileTest, EventsAreWrittenInBatchesEveryTenSecondsAndWhenTheAppGoesAway) {
    // FlushAndWait() hands over the batch itself, so BatchSize() has to be checked before this is
    // called; afterwards it would prove nothing about the timer or the pause.
    auto written = [&] {
        AnalyticsStore::FlushAndWait();
        return ReadAnalyticsFile(folder / "app.jsonl").size();
    };
    for (int i = 0; i < 25; ++i) AppAnalytics::LogEvent(std::to_string(i) + "th");
    EXPECT_EQ(AnalyticsStore::BatchSize(), 5u) << "the first 20 went to the writer";
    // 9.5 s is short of the ten-second timer and leaves the 5 events waiting; 0.6 s more makes
    // 10.1 s and sends them.
    h.Run(9.5);
    EXPECT_EQ(AnalyticsStore::BatchSize(), 5u);
    h.Run(0.6);
    EXPECT_EQ(AnalyticsStore::BatchSize(), 0u);
    EXPECT_EQ(written(), 25u);

    AppAnalytics::LogEvent("before background");
    Application::SetPaused(true);
    EXPECT_EQ(AnalyticsStore::BatchSize(), 0u);
    EXPECT_EQ(written(), 26u);
    // No personal data: nothing of saved progress is read or stored.
    EXPECT_TRUE(h.engine().Prefs().All().empty());
}

// The form a page without threads uses: the file holds a batch as soon as it is
// handed over, with nothing to wait for.
TEST_F(AnalyticsFileTest, WithoutAThreadEachBatchIsWrittenWhereItIsHandedOver) {
    // Points the store at the same folder again, now with a size limit of 4 * 1024 * 1024 =
    // 4194304 bytes and no writer thread. That is why lines() can read at once, without a flush.
    AnalyticsStore::WriteTo(folder, 4L * 1024 * 1024, false);
    const auto lines = [&] { return ReadAnalyticsFile(folder / "app.jsonl").size(); };
    // The counter may already have moved, so the checks below compare with this starting value.
    const uint64_t batches = AnalyticsStore::WrittenBatches();
    for (int i = 0; i < 25; ++i) AppAnalytics::LogEvent(std::to_string(i) + "th");
    EXPECT_EQ(lines(), 20u) << "the 20th event wrote the batch";
    EXPECT_EQ(AnalyticsStore::WrittenBatches(), batches + 1);
    h.Run(10.1);
    EXPECT_EQ(lines(), 25u) << "ten seconds on";
    AppAnalytics::LogEvent("before background");
    Application::SetPaused(true);
    EXPECT_EQ(lines(), 26u) << "going to the background";
    // Three hand-overs in all: 20 events by filling the batch, 5 by the timer and 1 by the pause.
    EXPECT_EQ(AnalyticsStore::WrittenBatches(), batches + 3);
}

TEST_F(AnalyticsFileTest, AFullFileIsRotatedAndTheNewestEventsKept) {
    // A limit of 1000 bytes is too small for 30 records even across the current file and the one
    // rotated file, so rotation has to happen more than once.
    AnalyticsStore::WriteTo(folder, 1000);
    for (int i = 1; i <= 30; ++i) AppAnalytics::LogEvent("level_end", "level", std::to_string(i));
    AnalyticsStore::FlushAndWait();
    EXPECT_LE(std::filesystem::file_size(folder / "app.jsonl"), 1000u);
    std::vector<AnalyticsEvent> kept = ReadAnalyticsFile(folder / "app.1.jsonl");
    const auto current = ReadAnalyticsFile(folder / "app.jsonl");
    // The rotated file holds the older records, so it goes first and the sequence numbers rise
    // through the joined list.
    kept.insert(kept.end(), current.begin(), current.end());
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().sequence, 30u);
    // Steps of exactly one show that no event was lost or doubled where one file ends and the next
    // begins.
    for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i].sequence, kept[i - 1].sequence + 1);
    EXPECT_LT(kept.size(), 30u) << "the oldest went with the second rotation";
}

TEST(AnalyticsEngineTest, TheLastBatchIsWrittenWhenTheEngineEnds) {
    const auto folder = std::filesystem::temp_directory_path() / ("busgame-analytics-end-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    {
        // The engine lives only in this block, so its end writes the waiting event before the file
        // is read. A fixture's Harness would outlive the test body, which is why this test has
        // none.
        Harness h;
        AnalyticsStore::WriteTo(folder);
        AppAnalytics::LogEvent("quit soon");
    }
    EXPECT_EQ(ReadAnalyticsFile(folder / "app.jsonl").size(), 1u);
    std::filesystem::remove_all(folder);
}
