#pragma once
// The two analytics clients, simulated per engine: AppAnalytics (the remote
// configuration service's own analytics) and GameAnalytics (the second client
// the advertising side reports to as well). Nothing leaves the machine.
//
// Events are kept in memory (the sink tests and scenarios read) and, once a
// folder is named, written as JSON lines, one file per client
// (analytics/app.jsonl, analytics/game.jsonl), each line
//   {"seq":1,"time":"2026-12-24T09:00:00.000Z","session":"9f2c...","client":"app",
//    "event":"Ad Action = Show","params":{", Ad Type = Banner ":"..."},"flags":[...]}
// The main thread only appends to a batch; a writer thread encodes and writes it
// every 20 events, every 10 s of real time, when the app goes to the background
// and when the engine ends. A file is rotated (to app.1.jsonl) at 4 MB. Where
// there are no threads (a WebAssembly build without them) the batch is written
// on the main thread at those same moments.
//
// Names are kept as the game builds them (spaces, commas, equals signs); names
// that break the usual rules of analytics services (a letter, then at most 39
// letters, digits or underscores) are flagged in the record. The session id is
// random per run and never stored; the layer reads no saved progress and no
// device or advertising id.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AnalyticsParameter {
    std::string name;
    std::string value;
};

// Names that break the usual rules, written as "nonstandard-name" and
// "nonstandard-parameter" in the record's flags.
enum AnalyticsFlag : uint8_t { kNonstandardName = 1, kNonstandardParameter = 2 };

struct AnalyticsEvent {
    uint64_t sequence = 0;  // per client, from 1
    double wallTime = 0;    // device clock
    std::string client;     // "app" or "game"
    std::string name;
    std::vector<AnalyticsParameter> parameters;
    uint8_t flags = 0;      // AnalyticsFlag bits
    std::string session;    // filled when read back; the writer stamps the run's own
};
using AnalyticsEventPtr = std::shared_ptr<const AnalyticsEvent>;

// One JSON line (no newline), and back. Decoding fails on a torn or foreign line.
std::string EncodeAnalyticsLine(const AnalyticsEvent& e, const std::string& session);
bool DecodeAnalyticsLine(std::string_view line, AnalyticsEvent& out);
// Every whole line of a file; a torn last line (the app killed mid-write) and
// lines that are not records are skipped.
std::vector<AnalyticsEvent> ReadAnalyticsFile(const std::filesystem::path& file);

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kAnalyticsWriterThread = false;
#else
inline constexpr bool kAnalyticsWriterThread = true;
#endif

class AnalyticsStore {
public:
    // Also write the events as JSON lines into `folder` (made when missing); a
    // file that would grow past `rotateBytes` is renamed to <client>.1.jsonl first.
    // Without `ownThread` each batch is written when it is handed over.
    static void WriteTo(const std::filesystem::path& folder, long rotateBytes = 4L * 1024 * 1024,
                        bool ownThread = kAnalyticsWriterThread);
    // Every event since the engine started, oldest first (the newest 10000).
    // An event is shared with the writer and never changes once logged.
    static const std::deque<AnalyticsEventPtr>& Recorded();
    // Events logged but not yet handed to the writer.
    static size_t BatchSize();
    // Hands the batch to the writer now; FlushAndWait also waits until it is written.
    static void Flush();
    static void FlushAndWait();
    static const std::string& SessionId();
    // Batches written to any folder so far in this process: a host that copies
    // the files elsewhere (the web page's IndexedDB) watches it for news.
    static uint64_t WrittenBatches();
};

// The first client.
class AppAnalytics {
public:
    static void SetAnalyticsCollectionEnabled(bool enabled);
    static bool CollectionEnabled();
    static void SetUserProperty(const std::string& name, const std::string& value);
    static std::string UserProperty(const std::string& name);  // empty when unset
    static void SetSessionTimeoutDuration(double seconds);
    static double SessionTimeoutDuration();
    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::string& parameterName, const std::string& parameterValue);
    static void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters);
};
// The standard user property for how the user signed up.
inline constexpr const char* kUserPropertySignUpMethod = "sign_up_method";

enum class TrackingAuthorization : uint8_t { NotDetermined, Restricted, Denied, Authorized };

// The second client. Events before Initialize are dropped (and recorded as dropped).
class GameAnalytics {
public:
    static void Initialize();  // a second call does nothing
    static bool IsInitialized();
    // The phone's tracking prompt: `listener` gets the answer at the delivery point.
    static void RequestTrackingAuthorization(std::function<void(TrackingAuthorization)> listener);
    static void SetTrackingAnswer(TrackingAuthorization answer);  // what the prompt answers (tests)
    static void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters = {});
};

}  // namespace engine
