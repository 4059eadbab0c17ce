/*
 * Serves configuration values from two layers, those activated from a fetch and the defaults set
 * by the game, and stands in for the server side too: template values, latency, failures and
 * throttling. A fetch passes the cache and throttle checks, reads the template, a file or an
 * address, and ends in FinishFetch on the main thread, which parks the values in a waiting layer.
 * Lookups see them only after ActivateAsync copies that layer over the active one. All of it
 * shares one RemoteState per engine. Only the reading of an address may leave the main thread, and
 * its answer comes back through the queue's inbox.
 */
#include "remote_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "device.h"
#include "device_clock.h"
#include "engine.h"
#include "per_engine.h"
#include "log.h"
#include "service_records.h"
#include "time.h"
#include "worker_thread.h"

namespace engine {

namespace {

constexpr const char* kService = "remote-config";

enum class SourceKind : uint8_t { Template, File, Url };

// What one fetch came to. `reason` starts as Error, so a document that can't be read or parsed
// needs no reason of its own; only a throttled fetch sets another.
struct FetchOutcome {
    bool ok = false;
    FetchFailureReason reason = FetchFailureReason::Error;
    std::string error;
    std::map<std::string, std::string> values;
    std::vector<std::string> skipped;
};

// Turns a read document into an outcome. A failed read returns early with its own error and no
// values; a parse error gets the source appended in brackets, so the log tells which document was
// bad.
FetchOutcome Evaluate(const std::string& source, FetchedDocument doc) {
    FetchOutcome out;
    if (!doc.ok) {
        out.error = doc.error;
        return out;
    }
    ParsedDocument parsed = ParseRemoteDocument(doc.body);
    out.ok = parsed.ok;
    out.error = parsed.ok ? std::string() : parsed.error + " (" + source + ")";
    out.values = std::move(parsed.values);
    out.skipped = std::move(parsed.skipped);
    return out;
}

// Reads and parses in one blocking call, on whichever thread calls it. It touches no RemoteState,
// which is what lets the worker run it.
FetchOutcome ReadDocument(const std::string& source, double timeout, const std::atomic<bool>* abort) {
    return Evaluate(source, ReadRemoteDocument(source, timeout, abort));
}

// Reads documents off the main thread, one at a time; its answers go to the
// main-thread queue's inbox. Joined on destruction (an http read in flight is
// aborted first).
class DocumentWorker {
public:
    using Done = std::function<void(FetchOutcome)>;
    DocumentWorker() { StartWorkerThread(thread_, [this] { Run(); }, "remote config: reading documents"); }
    ~DocumentWorker() {
        // No thread was ever started, so there is none to stop or join.
        if (!thread_.joinable()) return;
        {
            // The flag changes under the mutex so that the worker can't test it, miss the notify
            // and then sleep for good, which would leave the join below waiting forever.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        abort_ = true;
        wake_.notify_all();
        thread_.join();
    }
    void Submit(std::string source, double timeout, Done done) {
        // No thread: read here, on the main thread; the answer still goes
        // through the inbox, so it lands where a worker's would.
        if (!thread_.joinable()) return done(ReadDocument(source, timeout, &abort_));
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(Job{std::move(source), timeout, std::move(done)});
        }
        wake_.notify_one();
    }

private:
    struct Job {
        std::string source;
        double timeout;
        Done done;
    };
    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                // The predicate is tested again on each wake, so a spurious wake does nothing.
                // Stop is looked at before the jobs: those still queued at shutdown are dropped
                // and their `done` is never called.
                wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // The lock is already released here, so a slow read never holds up Submit on the main
            // thread.
            FetchOutcome out = ReadDocument(job.source, job.timeout, &abort_);
            job.done(std::move(out));
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::atomic<bool> abort_{false};
    std::thread thread_;  // last: starts once the rest is in place
};

using Layer = std::map<std::string, std::string, std::less<>>;

// Everything the client and the server side share. Values move one way: `fetched` is filled by
// FinishFetch and copied to `active` on activation, while `defaults` stands apart and is read only
// for keys `active` lacks.
struct RemoteState {
    Layer defaults, fetched, active;
    bool fetchedUnactivated = false;
    ConfigInfo info;
    RemoteConfigSettings settings;
    // Negative until a fetch has succeeded, which keeps the cache check from answering before
    // there is anything to answer with.
    double lastSuccess = -1;  // device clock

    SourceKind kind = SourceKind::Template;
    std::string source;
    std::map<std::string, std::string> templ;
    double latency = 0.1;
    bool failing = false;
    double throttleUntil = 0;
    bool throttling = false;
    int maxFetches = 5;
    double window = 3600, throttleSeconds = 3600;
    std::deque<double> recent;  // device-clock times of fetches that reached the server
    int fetchCount = 0;

    DependencyStatus dependencies = DependencyStatus::Available;
    double dependencyLatency = 0.05;

    // Set while a fetch is under way. FinishFetch accepts an outcome only when this is set and
    // `inflightId` matches, so each fetch is completed once at most.
    std::optional<TaskCompletionSource<>> inflight;
    uint64_t inflightId = 0;
    uint64_t nextId = 1;
    std::unique_ptr<DocumentWorker> worker;  // last: joined before the rest goes
};

RemoteState& State() { return PerEngine<RemoteState>(); }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string NumberText(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

std::string DefaultText(const ConfigDefault& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* d = std::get_if<double>(&v)) return NumberText(*d);
    return std::get<bool>(v) ? "true" : "false";
}

// The fetch's end, on the main thread. A stale id (a fetch the engine no longer
// waits for) is ignored.
void FinishFetch(uint64_t id, FetchOutcome out) {
    Engine* e = Engine::Current();
    RemoteState* s = e ? e->Service<RemoteState>() : nullptr;
    if (!s || !s->inflight || s->inflightId != id) return;
    // The source is copied out and `inflight` cleared before the task completes, so code that
    // reacts to the result by fetching again starts a new fetch and doesn't join the finished one.
    TaskCompletionSource<> done = *s->inflight;
    s->inflight.reset();
    const double now = DeviceClock::Now();
    if (out.ok) {
        // The whole layer is replaced, not merged: a key missing from the new document is gone
        // from `fetched`. A failed fetch leaves the earlier layer and `lastSuccess` as they were.
        s->fetched = Layer(out.values.begin(), out.values.end());
        s->fetchedUnactivated = true;
        s->info.lastFetchStatus = LastFetchStatus::Success;
        s->info.fetchTime = now;
        s->lastSuccess = now;
        for (const std::string& key : out.skipped)
            Debug::LogWarning("Remote config: the value of \"" + key +
                              "\" is not a string, a number or a boolean; it is left out");
        ServiceRecords::Add(kService, "fetch-ok", std::to_string(out.values.size()) + " keys");
        done.SetResult();
    } else {
        s->info.lastFetchStatus = LastFetchStatus::Failure;
        s->info.lastFetchFailureReason = out.reason;
        if (out.reason == FetchFailureReason::Throttled) s->info.throttledEndTime = s->throttleUntil;
        Debug::LogWarning("Remote config fetch failed: " + out.error);
        ServiceRecords::Add(kService, "fetch-failed", out.error);
        done.SetException(out.error);
    }
}

FetchOutcome Failure(FetchFailureReason reason, std::string error) {
    FetchOutcome out;
    out.reason = reason;
    out.error = std::move(error);
    return out;
}

}  // namespace

// ---- values ------------------------------------------------------------------

double ConfigValue::DoubleValue() const {
    // Trims a view, so the stored text keeps its spaces. The whole remainder must be a number: "
    // +1.5 " gives 1.5, while "12abc", an empty text or a number out of range gives 0.
    std::string_view t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    // from_chars takes a leading minus but not a plus.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size() ? v : 0;
}

// Ignores case but not spaces: "Yes" is true, " yes" matches neither list. An empty text counts as
// false. When nothing matches, `out` is left as it was.
bool ConfigValue::TryBoolean(bool& out) const {
    static const char* const kTrue[] = {"1", "true", "t", "yes", "y", "on"};
    static const char* const kFalse[] = {"0", "false", "f", "no", "n", "off", ""};
    const std::string t = Lower(text);
    for (const char* w : kTrue)
        if (t == w) return out = true, true;
    for (const char* w : kFalse)
        if (t == w) return out = false, true;
    return false;
}

// A text that is no known word, such as "2", reads as false; TryBoolean tells that apart from a
// real false.
bool ConfigValue::BooleanValue() const {
    bool v = false;
    return TryBoolean(v) && v;
}

// ---- dependency check ----------------------------------------------------------

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

Task<DependencyStatus> Dependencies::CheckAndFixDependenciesAsync() {
    RemoteState& s = State();
    TaskCompletionSource<DependencyStatus> done;
    // The answer is taken now, so a status changed during the latency shows only in the next
    // check.
    const DependencyStatus answer = s.dependencies;
    ServiceRecords::Add("dependencies", "check", DependencyStatusName(answer));
    MainThreadQueue::Current().PostAt(Time::RealTime() + s.dependencyLatency,
                                      [done, answer]() mutable { done.SetResult(answer); });
    return done.task();
}

// ---- client ----------------------------------------------------------------------

std::vector<std::string> RemoteConfig::Keys() {
    RemoteState& s = State();
    std::vector<std::string> keys;
    keys.reserve(s.active.size() + s.defaults.size());
    // Active keys go in first and defaults add only those not there yet, so a key in both is
    // listed once: active {a, c} and defaults {a, b} give a, b, c.
    for (auto& [k, v] : s.active) keys.push_back(k);
    for (auto& [k, v] : s.defaults)
        if (!s.active.count(k)) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool RemoteConfig::HasKey(std::string_view key) {
    RemoteState& s = State();
    return s.active.find(key) != s.active.end() || s.defaults.find(key) != s.defaults.end();
}

ConfigValue RemoteConfig::GetValue(std::string_view key) {
    RemoteState& s = State();
    // Active wins over a default. Values fetched but not yet activated are not looked at here.
    if (auto it = s.active.find(key); it != s.active.end()) return {it->second, ValueSource::Remote};
    if (auto it = s.defaults.find(key); it != s.defaults.end()) return {it->second, ValueSource::Default};
    return {};
}

Task<> RemoteConfig::SetDefaultsAsync(const std::map<std::string, ConfigDefault>& defaults) {
    RemoteState& s = State();
    // Merges into the defaults already set, replacing equal keys and keeping the others. The
    // values count at once, before the returned task completes.
    for (const auto& [key, value] : defaults) s.defaults[key] = DefaultText(value);
    ServiceRecords::Add(kService, "set-defaults", std::to_string(defaults.size()) + " keys");
    TaskCompletionSource<> done;
    MainThreadQueue::Current().Post([done]() mutable { done.SetResult(); });
    return done.task();
}

Task<> RemoteConfig::FetchAsync() { return FetchAsync(State().settings.minimumFetchIntervalSeconds); }

Task<> RemoteConfig::FetchAsync(double cacheAgeSeconds) {
    RemoteState& s = State();
    // Callers during a fetch share its task, whatever cache age they ask for, so there is never
    // more than one fetch in flight.
    if (s.inflight) return s.inflight->task();
    MainThreadQueue& queue = MainThreadQueue::Current();
    const double now = DeviceClock::Now();
    const double realNow = Time::RealTime();

    // Young enough: answered from what the last fetch brought, without the server.
    if (cacheAgeSeconds > 0 && s.lastSuccess >= 0 && now - s.lastSuccess < cacheAgeSeconds) {
        ServiceRecords::Add(kService, "fetch-cached");
        TaskCompletionSource<> done;
        queue.Post([done]() mutable { done.SetResult(); });
        return done.task();
    }

    const uint64_t id = s.nextId++;
    s.inflight.emplace();
    s.inflightId = id;
    s.info.lastFetchStatus = LastFetchStatus::Pending;
    ++s.fetchCount;
    ServiceRecords::Add(kService, "fetch", s.kind == SourceKind::Template ? "template" : s.source);
    Task<> task = s.inflight->task();
    // Two clocks are in use: the queue's delivery times are in Time::RealTime, while cache ages
    // and throttling are in device-clock time. `at` must therefore come from `realNow`.
    auto finishAt = [&queue, id](double at, FetchOutcome out) {
        queue.PostAt(at, [id, out = std::move(out)]() mutable { FinishFetch(id, std::move(out)); });
    };

    // With 5 fetches per 3600 s, fetches at 0, 10, 20, 30 and 40 pass; one at 50 finds five in the
    // window and sets the refusal to end at 50 + `throttleSeconds`. A fetch made during a refusal
    // skips this block, so it doesn't extend it.
    if (s.throttling && now >= s.throttleUntil) {
        while (!s.recent.empty() && now - s.recent.front() >= s.window) s.recent.pop_front();
        if (static_cast<int>(s.recent.size()) >= s.maxFetches) {
            // A new window begins once the refusal ends.
            s.throttleUntil = now + s.throttleSeconds;
            s.recent.clear();
        }
    }
    // Stands outside the `throttling` test so that a refusal set by ThrottleFor holds with the
    // limit switched off. The refusal still arrives through the queue after the latency, like
    // other answers.
    if (now < s.throttleUntil) {
        finishAt(realNow + s.latency, Failure(FetchFailureReason::Throttled,
                                              "throttled by the server until " + DeviceClock::Format(s.throttleUntil)));
        return task;
    }
    s.recent.push_back(now);
    if (Application::internetReachability() == NetworkReachability::NotReachable) {
        finishAt(realNow + s.latency, Failure(FetchFailureReason::Error, "the device is offline"));
        return task;
    }
    if (s.failing) {
        finishAt(realNow + s.latency, Failure(FetchFailureReason::Error, "the server did not answer"));
        return task;
    }
    if (s.kind == SourceKind::Template) {
        FetchOutcome out;
        out.ok = true;
        // The template is copied now, so edits made during the latency don't reach this fetch.
        out.values = s.templ;
        finishAt(realNow + s.latency, std::move(out));
        return task;
    }
    if (s.kind == SourceKind::File) {
        // A local file is small and read at once, so the frame its answer lands in
        // is the latency's, however fast the frames run (scenarios run them fast).
        finishAt(realNow + s.latency, ReadDocument(s.source, s.settings.fetchTimeoutSeconds, nullptr));
        return task;
    }
    // The callbacks below hold the inbox by shared_ptr and carry only the id and the outcome. They
    // leave RemoteState alone, since on the worker's thread it would be a data race; FinishFetch
    // applies the outcome later on the main thread.
    std::shared_ptr<MainThreadQueue::Inbox> inbox = queue.WorkerInbox();
#ifdef __EMSCRIPTEN__
    // An address on a page: the browser fetches it; the answer, parsed between
    // frames, is delivered like the worker's.
    FetchRemoteDocument(s.source, s.settings.fetchTimeoutSeconds, [inbox, id, source = s.source](FetchedDocument doc) {
        inbox->Post([id, out = Evaluate(source, std::move(doc))]() mutable { FinishFetch(id, std::move(out)); });
    });
#else
    // An address: read and parsed on the worker, answered when the network answers.
    if (!s.worker) s.worker = std::make_unique<DocumentWorker>();
    s.worker->Submit(s.source, s.settings.fetchTimeoutSeconds, [inbox, id](FetchOutcome out) {
        inbox->Post([id, out = std::move(out)]() mutable { FinishFetch(id, std::move(out)); });
    });
#endif
    return task;
}

Task<bool> RemoteConfig::ActivateAsync() {
    State();
    TaskCompletionSource<bool> done;
    // The layers are swapped when the queue runs this, not at the call, so a fetch that finishes
    // in between is activated too.
    MainThreadQueue::Current().Post([done]() mutable {
        RemoteState& s = State();
        bool changed = false;
        if (s.fetchedUnactivated) {
            // True only if the values differ: the same document fetched again gives false, as does
            // a second activation with no fetch between. Since the layer is replaced whole, a key
            // the server dropped falls back to its default.
            changed = s.fetched != s.active;
            s.active = s.fetched;
            s.fetchedUnactivated = false;
        }
        ServiceRecords::Add(kService, "activate", changed ? "changed" : "unchanged");
        done.SetResult(changed);
    });
    return done.task();
}

ConfigInfo RemoteConfig::Info() { return State().info; }
// A live reference, unlike the copy Info returns: a change to the minimum interval or the timeout
// applies from the next fetch.
RemoteConfigSettings& RemoteConfig::Settings() { return State().settings; }

// ---- server ------------------------------------------------------------------------

void RemoteConfigServer::UseSource(std::string pathOrUrl) {
    RemoteState& s = State();
    // A prefix test, case-sensitive; whatever doesn't start with either scheme is taken as a file
    // path. Nothing is read until the next fetch.
    const bool url = pathOrUrl.rfind("http://", 0) == 0 || pathOrUrl.rfind("https://", 0) == 0;
    s.kind = url ? SourceKind::Url : SourceKind::File;
    s.source = std::move(pathOrUrl);
}
void RemoteConfigServer::UseTemplate() { State().kind = SourceKind::Template; }
// Also switches the source back to the template, so a value set here is what the next fetch
// brings.
void RemoteConfigServer::SetTemplateValue(const std::string& key, const std::string& text) {
    RemoteState& s = State();
    s.kind = SourceKind::Template;
    s.templ[key] = text;
}
void RemoteConfigServer::ClearTemplate() {
    RemoteState& s = State();
    s.kind = SourceKind::Template;
    s.templ.clear();
}
std::string RemoteConfigServer::SourceName() {
    RemoteState& s = State();
    return s.kind == SourceKind::Template ? std::string("template") : s.source;
}
void RemoteConfigServer::SetLatency(double seconds) { State().latency = std::max(0.0, seconds); }
void RemoteConfigServer::SetFailing(bool on) { State().failing = on; }
void RemoteConfigServer::ThrottleFor(double seconds) {
    RemoteState& s = State();
    // Replaces the current end time, earlier or later, so 0 lifts a refusal: the check asks for
    // `now` to be before it.
    s.throttleUntil = DeviceClock::Now() + std::max(0.0, seconds);
}
// Leaves a refusal already running and the recorded fetch times in place, even when switching off.
// At least one fetch is allowed per window, since a limit of 0 would refuse even with none
// recorded. A window of 0 drops every earlier fetch, so the limit is never met.
void RemoteConfigServer::SetThrottling(bool on, int maxFetches, double windowSeconds, double throttleSeconds) {
    RemoteState& s = State();
    s.throttling = on;
    s.maxFetches = std::max(1, maxFetches);
    s.window = std::max(0.0, windowSeconds);
    s.throttleSeconds = std::max(0.0, throttleSeconds);
}
void RemoteConfigServer::SetDependencyStatus(DependencyStatus status) { State().dependencies = status; }
void RemoteConfigServer::SetDependencyLatency(double seconds) { State().dependencyLatency = std::max(0.0, seconds); }
// Counts throttled, offline and failing fetches too, but not calls answered from the cache or
// joined to a fetch in flight.
int RemoteConfigServer::FetchCount() { return State().fetchCount; }

}  // namespace engine
