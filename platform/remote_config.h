#pragma once
// The remote configuration client and the client libraries' dependency check,
// simulated per engine.
//
// The client keeps three layers: defaults the game registers, values fetched
// from the server, and the active values the game reads. A fetch copies the
// server's document into the fetched layer; activation makes it active. A read
// looks at the active layer, then the defaults, then gives the empty text.
// Every answer is a Task delivered at the frame's delivery point (task.h).
//
// The "server" is a JSON object of keys to strings, numbers or booleans, read at
// each fetch: an in-memory template (tests and scenarios start on an empty one),
// a file, or an http(s) address fetched off the main thread (RemoteConfigServer).
// A fetch fails when the device is offline, when the server cannot be read or
// its document is not such an object, and, with throttling on, when too many
// fetches come too close together. A failed fetch faults its task; the info
// record tells the status, the reason and the throttle's end.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "task.h"

namespace engine {

// ---- dependency check ------------------------------------------------------

// The client libraries' availability on the device: 0 is available, every other
// value a kind of unavailability (7: of another kind, also the value before a check).
enum class DependencyStatus : int {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};
const char* DependencyStatusName(DependencyStatus s);

class Dependencies {
public:
    // Checks and, where it can, fixes the libraries; answers after a short latency.
    static Task<DependencyStatus> CheckAndFixDependenciesAsync();
};

// ---- remote configuration client --------------------------------------------

using ConfigDefault = std::variant<std::string, double, bool>;

enum class LastFetchStatus : int { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason : int { Invalid = 0, Throttled = 1, Error = 2 };
enum class ValueSource : uint8_t { Static, Default, Remote };

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Failure;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    double throttledEndTime = 0;  // device clock; 0 when never throttled
    double fetchTime = 0;         // device clock of the last successful fetch; 0 before one
};

struct ConfigValue {
    std::string text;
    ValueSource source = ValueSource::Static;

    const std::string& StringValue() const { return text; }
    // The text as a decimal number; 0 when it is not one.
    double DoubleValue() const;
    // "1, true, t, yes, y, on" (any case) read true; "0, false, f, no, n, off" and
    // the empty text read false. Any other text is not a boolean: TryBoolean says
    // so and BooleanValue reads false.
    bool TryBoolean(bool& out) const;
    bool BooleanValue() const;
};

struct RemoteConfigSettings {
    // The cache age of a fetch that names none. A fetch with a non-zero age is
    // answered from the last successful fetch while that is younger than the age.
    double minimumFetchIntervalSeconds = 12 * 3600;
    // An http(s) fetch that has not finished by then fails.
    double fetchTimeoutSeconds = 10;
};

class RemoteConfig {
public:
    // Every key with an active or a default value, sorted.
    static std::vector<std::string> Keys();
    static bool HasKey(std::string_view key);
    static ConfigValue GetValue(std::string_view key);

    // Adds or replaces defaults (applied at once; the task ends at the delivery point).
    static Task<> SetDefaultsAsync(const std::map<std::string, ConfigDefault>& defaults);
    // A fetch while one is running joins it.
    static Task<> FetchAsync(double cacheAgeSeconds);
    static Task<> FetchAsync();
    // Makes the last fetched values active; true when that changed anything.
    static Task<bool> ActivateAsync();

    static ConfigInfo Info();
    static RemoteConfigSettings& Settings();
};

// The server and the network behind the client: the game's command line, tests
// and scenarios steer it.
class RemoteConfigServer {
public:
    // The document: an in-memory template (the default, empty until set), or a
    // file path or an http(s) address read at each fetch.
    static void UseSource(std::string pathOrUrl);
    static void UseTemplate();
    // Sets one key of the template (and switches to the template); text as a
    // document would hold it: true, false, a number or any text.
    static void SetTemplateValue(const std::string& key, const std::string& text);
    static void ClearTemplate();
    static std::string SourceName();  // "template", a path or an address

    // Real seconds before a fetch from the template or a file answers (0.1 by
    // default); an http(s) fetch takes what the network takes.
    static void SetLatency(double seconds);
    // While on, every fetch fails as if the server did not answer.
    static void SetFailing(bool on);
    // The server refuses fetches for the next `seconds` (device clock).
    static void ThrottleFor(double seconds);
    // Throttling as published services do it, off by default: more than
    // `maxFetches` fetches reaching the server within `windowSeconds` are refused
    // for `throttleSeconds`.
    static void SetThrottling(bool on, int maxFetches = 5, double windowSeconds = 3600, double throttleSeconds = 3600);

    // The dependency check's answer (available by default) and latency.
    static void SetDependencyStatus(DependencyStatus status);
    static void SetDependencyLatency(double seconds);

    // Fetches that reached the server (or were refused by it) so far.
    static int FetchCount();
};

// The document of an http(s) address or a file, read in full (at most `maxBytes`).
// Blocking: the client calls it on its worker thread. `abort` ends it early.
struct FetchedDocument {
    bool ok = false;
    std::string body;
    std::string error;  // why it failed, for the log
};
constexpr size_t kRemoteDocumentMaxBytes = 256 * 1024;
FetchedDocument ReadRemoteDocument(const std::string& source, double timeoutSeconds, const std::atomic<bool>* abort);
#ifdef __EMSCRIPTEN__
// A page cannot block on the network: the browser fetches an http(s) address with
// the same limits and messages, and `done` gets the document on the main thread,
// between frames. Other sources are read at once.
void FetchRemoteDocument(const std::string& source, double timeoutSeconds, std::function<void(FetchedDocument)> done);
#endif

// A document's keys and values as texts; keys whose value is not a string, a
// number or a boolean are left out and named in `skipped`.
struct ParsedDocument {
    bool ok = false;
    std::string error;
    std::map<std::string, std::string> values;
    std::vector<std::string> skipped;
};
ParsedDocument ParseRemoteDocument(std::string_view body);

}  // namespace engine
