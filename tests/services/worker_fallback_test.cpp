// A system out of threads: the store, the analytics writer and the remote
// document reader each do their work on the main thread instead, saying so
// once, and nothing is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/remote_config.h"
#include "platform/service_records.h"
#include "tests/platform/prefs_test_support.h"
#include "tests/services/local_http_server.h"
#include "tests/services/services_test_support.h"
#include "tests/support/harness.h"
#include "tests/support/thread_refusal.h"

namespace {

using namespace engine;
using testing_support::Harness;
using testing_support::ThreadsRefused;
using testing_support::TickUntilDone;

// Counts warnings only, so the same words logged at another level do not satisfy a test. Each
// match adds 1.
size_t Said(const char* text) {
    size_t n = 0;
    for (const LogEntry& e : Debug::Entries())
        n += e.level == LogLevel::Warning && e.text.find(text) != std::string::npos;
    return n;
}

TEST(WorkerFallback, TheStoreSavesOnTheMainThread) {
    prefs_test::TempDir dir;
    Debug::Clear();
    {
        // Declared before the store, so it is destroyed after it: threads are still refused while
        // the store closes.
        ThreadsRefused refused;
        PrefsStore store(OpenSqlitePrefsBackend(dir.path()));
        store.SetInt("TotalCash", 700);
        // Hands over frame 1. The check follows with no waiting, so it holds only if the write
        // finished inside this call.
        store.EndFrame(1);
        EXPECT_EQ(store.CommittedFrame(), 1u) << "written where it was handed over";
    }
    EXPECT_EQ(Said("no thread could be started"), 1u);
    // The first store is gone by now, so the value can only come from disk.
    PrefsStore reopened(OpenSqlitePrefsBackend(dir.path()));
    EXPECT_EQ(reopened.GetInt("TotalCash"), 700);
}

TEST(WorkerFallback, AnalyticsAreWrittenOnTheMainThread) {
    prefs_test::TempDir dir;
    Harness h;
    Debug::Clear();
    {
        ThreadsRefused refused;
        // The refusal covers only this call, where the writer would start its thread. The events
        // are logged after it has ended and must still be written on the main thread.
        AnalyticsStore::WriteTo(dir.path());
    }
    // Twenty events fill a batch. No frame is run before the file is read, so a write put off
    // until later would be missed.
    for (int i = 0; i < 20; ++i) AppAnalytics::LogEvent("event" + std::to_string(i));
    EXPECT_EQ(ReadAnalyticsFile(dir / "app.jsonl").size(), 20u) << "the full batch is on disk at once";
    EXPECT_EQ(Said("no thread could be started"), 1u);
}

TEST(WorkerFallback, ARemoteDocumentIsReadOnTheMainThread) {
    testing_support::LocalHttpServer server;  // its thread first
    server.Route("/config.json", {200, R"({"Level_Play": true})"});
    Harness h;
    RemoteConfigServer::UseSource(server.Url("/config.json"));
    Debug::Clear();
    // Refuses a single thread. It comes after the server is up, so the refusal falls on the reader
    // and the server can still answer.
    ThreadsRefused refused(1);  // the reader's; the server's go on
    Task<> fetch = RemoteConfig::FetchAsync(0);
    ASSERT_TRUE(TickUntilDone(h, fetch));
    EXPECT_TRUE(fetch.IsCompletedSuccessfully()) << fetch.Error();
    // A fetched value is not in use until it is activated, so GetValue is checked only after this
    // task ends.
    Task<bool> activate = RemoteConfig::ActivateAsync();
    ASSERT_TRUE(TickUntilDone(h, activate));
    EXPECT_TRUE(RemoteConfig::GetValue("Level_Play").BooleanValue());
    EXPECT_EQ(Said("no thread could be started"), 1u);
}

}  // namespace
