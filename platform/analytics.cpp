/*
 * Takes events from two clients, numbers and flags them, and keeps them in per-engine state that
 * is created on first use. Record puts an event both in a bounded in-memory history and, once
 * WriteTo has made a writer, in the current batch. A batch is handed to the writer when it is
 * full, at the end of a frame once enough real time has passed, on pause, on request or when the
 * state is destroyed. The writer turns each event into one JSON line and appends it to the
 * client's file; the reading functions turn such lines back into events.
 */
#include "analytics.h"

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>
#include <thread>

#include "device.h"
#include "device_clock.h"
#include "engine.h"
#include "log.h"
#include "service_records.h"
#include "task.h"
#include "time.h"
#include "worker_thread.h"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr size_t kBatchEvents = 20;
constexpr double kFlushSeconds = 10;
// Caps the in-memory history only: event 10001 pushes out the first one, which may still be
// waiting in a batch or already be on disk.
constexpr size_t kRecordedMax = 10000;

// Accepts 1 to 40 characters, a letter first, then letters, digits or underscores: "level_2"
// passes, "2nd_level" and "level-2" do not. The casts matter because the character tests are
// undefined for negative char values.
bool StandardName(std::string_view name) {
    if (name.empty() || name.size() > 40 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

std::atomic<uint64_t> g_writtenBatches{0};

// Writes batches as JSON lines on its own thread; on destruction it writes what
// is queued and ends. Without a thread (a WebAssembly build has none) a batch is
// written where it is handed over, on the main thread: 20 lines appended to an
// open file, cheap enough for a frame.
class AnalyticsWriter {
public:
    AnalyticsWriter(fs::path folder, std::string session, long rotateBytes, bool ownThread)
        : folder_(std::move(folder)), session_(std::move(session)), rotateBytes_(rotateBytes) {
        // Without a thread the batches are written where they are handed over.
        if (ownThread) StartWorkerThread(thread_, [this] { Run(); }, "analytics: writing events");
    }
    // Run returns only once the queue is empty, so the join waits for each queued batch to be
    // written. The files are closed after that, when no other thread can be using them.
    ~AnalyticsWriter() {
        if (thread_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
        for (auto& [client, f] : files_)
            if (f.file) std::fclose(f.file);
    }
    // A thread that can be joined is the sign of threaded mode throughout this class. Without one,
    // the batch is on file when this call returns; with one, it is only queued.
    void Submit(std::vector<AnalyticsEventPtr> batch) {
        if (!thread_.joinable()) {
            Write(batch);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(batch));
        }
        wake_.notify_all();
    }
    // An empty queue alone is not enough: Run takes a batch out before writing it, so the last
    // batch may still be on its way to disk. busy_ covers that gap.
    void WaitIdle() {
        if (!thread_.joinable()) return;
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
    }

private:
    // The size is counted along with each write, so the rotation check need not ask the file
    // system for every line.
    struct OpenFile {
        std::FILE* file = nullptr;
        long size = 0;
    };
    void Run() {
        for (;;) {
            std::vector<AnalyticsEventPtr> batch;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping, and everything is written
                batch = std::move(queue_.front());
                queue_.pop_front();
                // Set under the same lock as the pop, so WaitIdle cannot see an empty queue and an
                // idle writer between the two.
                busy_ = true;
            }
            // Written with the mutex released, so a slow disk does not hold up Submit on the
            // calling thread.
            Write(batch);
            {
                std::lock_guard lock(mutex_);
                busy_ = false;
            }
            idle_.notify_all();
        }
    }
    // Opens the file on first use and after a rotation. The returned pointer stays good while
    // other clients are added, since map entries do not move. After a failed open it returns null
    // and the next event tries again, but the warning is printed once per writer.
    OpenFile* FileFor(const std::string& client) {
        OpenFile& f = files_[client];
        if (f.file) return &f;
        std::error_code ec;
        fs::create_directories(folder_, ec);
        const fs::path path = folder_ / (client + ".jsonl");
        f.file = std::fopen(path.c_str(), "ab");
        if (!f.file) {
            if (!warned_) std::fprintf(stderr, "analytics: cannot write %s\n", path.c_str());
            warned_ = true;
            return nullptr;
        }
        // The position of a file just opened for appending may be reported as 0 until something is
        // written, so seek to the end first; lines from earlier runs then count towards the limit.
        std::fseek(f.file, 0, SEEK_END);
        f.size = std::ftell(f.file);
        return &f;
    }
    // Keeps one older generation: the rename replaces the previous ".1" file. Clearing the handle
    // is what makes the next FileFor open a new file and measure it again.
    void Rotate(const std::string& client, OpenFile& f) {
        std::fclose(f.file);
        f.file = nullptr;
        std::error_code ec;
        fs::rename(folder_ / (client + ".jsonl"), folder_ / (client + ".1.jsonl"), ec);
    }
    void Write(const std::vector<AnalyticsEventPtr>& batch) {
        std::map<std::string, bool> touched;
        for (const AnalyticsEventPtr& ptr : batch) {
            const AnalyticsEvent& e = *ptr;
            const std::string client = e.client == "game" ? "game" : "app";
            OpenFile* f = FileFor(client);
            if (!f) continue;
            std::string line = EncodeAnalyticsLine(e, session_);
            line += '\n';
            // With a limit of 1000, a file of 950 bytes and a line of 80 rotates (1030), while 920
            // and 80 fits exactly. An empty file is never rotated, so a line longer than the limit
            // is still written, in a file of its own, and does not push out the older generation.
            if (f->size > 0 && f->size + static_cast<long>(line.size()) > rotateBytes_) {
                Rotate(client, *f);
                f = FileFor(client);
                if (!f) continue;
            }
            std::fwrite(line.data(), 1, line.size(), f->file);
            f->size += static_cast<long>(line.size());
            touched[client] = true;
        }
        // One flush per file for the whole batch, not one per line. The handle is tested again
        // because a rotation later in the batch may have failed to reopen the file.
        for (auto& [client, on] : touched)
            if (files_[client].file) std::fflush(files_[client].file);
        // Counted after the flush and published with release order, so a thread that reads the new
        // count through WrittenBatches comes after that flush.
        if (!touched.empty()) g_writtenBatches.fetch_add(1, std::memory_order_release);
    }

    fs::path folder_;
    std::string session_;
    long rotateBytes_;
    std::map<std::string, OpenFile> files_;  // the writer thread's own
    bool warned_ = false;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::vector<AnalyticsEventPtr>> queue_;
    bool stop_ = false, busy_ = false;
    std::thread thread_;  // last: starts once the rest is in place (or never)
};

// Two 64-bit random values as 16 hex digits each: 32 characters, which with the terminator fit the
// buffer of 40.
std::string NewSessionId() {
    std::random_device rd;
    std::uniform_int_distribution<uint64_t> d;
    const uint64_t a = d(rd), b = d(rd);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
    return buf;
}

struct AnalyticsState {
    std::string session = NewSessionId();
    uint64_t appSequence = 0, gameSequence = 0;
    std::deque<AnalyticsEventPtr> recorded;
    std::vector<AnalyticsEventPtr> batch;
    double lastFlush = 0;

    bool collection = true;
    std::map<std::string, std::string> userProperties;
    double sessionTimeout = 1800;
    bool gameInitialized = false;
    TrackingAuthorization trackingAnswer = TrackingAuthorization::Authorized;

    std::unique_ptr<AnalyticsWriter> writer;  // last: it writes the final batch, then joins

    ~AnalyticsState() {
        if (writer && !batch.empty()) writer->Submit(std::move(batch));
    }
    // The time is noted even when there is nothing to send, so an idle game looks again only after
    // the full interval. The moved-from batch is replaced by a fresh one with room for the next 20
    // events.
    void Flush() {
        lastFlush = Time::RealTime();
        if (!writer || batch.empty()) return;
        writer->Submit(std::move(batch));
        batch = {};
        batch.reserve(kBatchEvents);
    }
};

AnalyticsState* Find() {
    Engine* e = Engine::Current();
    return e ? e->Service<AnalyticsState>() : nullptr;
}

// Creates the state on first use and registers the two listeners in the same step, so they are
// added once per state. Use Find instead where the state must not be created as a side effect.
AnalyticsState& State() {
    if (AnalyticsState* s = Find()) return *s;
    Engine* e = &RunningEngine();
    AnalyticsState& s = e->AddService<AnalyticsState>();
    // The listeners find the state again each time: they never hold it.
    e->AddEndOfFrameHook([] {
        // Measured on real time: after a flush at 100.0 s, the next one comes at the first frame
        // end at or after 110.0 s, unless a full batch or a pause comes first.
        if (AnalyticsState* st = Find(); st && st->writer && Time::RealTime() - st->lastFlush >= kFlushSeconds)
            st->Flush();
    });
    Application::pauseChanged().AddListener([](bool paused) {
        if (AnalyticsState* st = Find(); st && paused) st->Flush();
    });
    return s;
}

// Each client has its own sequence, starting at 1. Names outside the standard form are flagged,
// not refused. The history and the batch share one event object, which the writer thread may read
// later, so it must be complete before it is stored.
void Record(const char* client, const std::string& name, std::vector<AnalyticsParameter> parameters) {
    AnalyticsState& s = State();
    auto e = std::make_shared<AnalyticsEvent>();
    e->sequence = client[0] == 'g' ? ++s.gameSequence : ++s.appSequence;
    e->wallTime = DeviceClock::Now();
    e->client = client;
    e->name = name;
    e->parameters = std::move(parameters);
    if (!StandardName(e->name)) e->flags |= kNonstandardName;
    for (const AnalyticsParameter& p : e->parameters)
        if (!StandardName(p.name)) e->flags |= kNonstandardParameter;
    if (s.recorded.size() >= kRecordedMax) s.recorded.pop_front();
    s.recorded.push_back(e);
    // Without a writer nothing is batched, so events logged before WriteTo stay in the history and
    // do not reach a file.
    if (s.writer) {
        s.batch.push_back(std::move(e));
        if (s.batch.size() >= kBatchEvents) s.Flush();
    }
}

}  // namespace

// ---- lines -------------------------------------------------------------------

std::string EncodeAnalyticsLine(const AnalyticsEvent& e, const std::string& session) {
    // The ordered JSON type keeps the keys in the order they are set here. Line breaks inside
    // values are escaped, so one event is always one line.
    Json j;
    j["seq"] = e.sequence;
    j["time"] = DeviceClock::Format(e.wallTime);
    j["t"] = e.wallTime;
    j["session"] = session;
    j["client"] = e.client;
    j["event"] = e.name;
    Json params = Json::object();
    // A parameter name given twice keeps its last value.
    for (const AnalyticsParameter& p : e.parameters) params[p.name] = p.value;
    j["params"] = std::move(params);
    if (e.flags) {
        Json flags = Json::array();
        if (e.flags & kNonstandardName) flags.push_back("nonstandard-name");
        if (e.flags & kNonstandardParameter) flags.push_back("nonstandard-parameter");
        j["flags"] = std::move(flags);
    }
    // Invalid UTF-8 in a name is replaced rather than losing the whole line.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Only "event" and "client" are required; other fields keep their defaults when absent or of the
// wrong type. Parsing reports bad input without throwing, and `out` is left untouched when the
// result is false.
bool DecodeAnalyticsLine(std::string_view line, AnalyticsEvent& out) {
    const Json j = Json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    auto text = [&](const char* key, std::string& to) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return false;
        to = it->get<std::string>();
        return true;
    };
    AnalyticsEvent e;
    if (!text("event", e.name) || !text("client", e.client)) return false;
    text("session", e.session);
    if (auto it = j.find("seq"); it != j.end() && it->is_number_unsigned()) e.sequence = it->get<uint64_t>();
    if (auto it = j.find("t"); it != j.end() && it->is_number()) e.wallTime = it->get<double>();
    if (auto it = j.find("params"); it != j.end() && it->is_object())
        for (const auto& [k, v] : it->items())
            e.parameters.push_back({k, v.is_string() ? v.get<std::string>() : v.dump()});
    if (auto it = j.find("flags"); it != j.end() && it->is_array())
        for (const auto& f : *it) {
            if (f == "nonstandard-name") e.flags |= kNonstandardName;
            if (f == "nonstandard-parameter") e.flags |= kNonstandardParameter;
        }
    out = std::move(e);
    return true;
}

// A file that cannot be opened gives an empty list, and a line that does not decode is skipped
// without ending the read.
std::vector<AnalyticsEvent> ReadAnalyticsFile(const fs::path& file) {
    std::vector<AnalyticsEvent> out;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // no newline after it: torn while being written
        AnalyticsEvent e;
        if (DecodeAnalyticsLine(line, e)) out.push_back(std::move(e));
    }
    return out;
}

// ---- store -------------------------------------------------------------------

void AnalyticsStore::WriteTo(const fs::path& folder, long rotateBytes, bool ownThread) {
    AnalyticsState& s = State();
    if (s.writer) {
        s.Flush();
        s.writer.reset();
    }
    s.writer = std::make_unique<AnalyticsWriter>(folder, s.session, rotateBytes, ownThread);
    s.batch.reserve(kBatchEvents);
    // Starts the flush interval now rather than at time 0.
    s.lastFlush = Time::RealTime();
}
// A reference to the live history, not a copy: the next event logged may remove its front.
const std::deque<AnalyticsEventPtr>& AnalyticsStore::Recorded() { return State().recorded; }
size_t AnalyticsStore::BatchSize() { return State().batch.size(); }
void AnalyticsStore::Flush() { State().Flush(); }
// The flush must come first, as WaitIdle sees only what has been submitted. On return the batch
// has been through Write, flush included.
void AnalyticsStore::FlushAndWait() {
    AnalyticsState& s = State();
    s.Flush();
    if (s.writer) s.writer->WaitIdle();
}
const std::string& AnalyticsStore::SessionId() { return State().session; }
// The count belongs to the process, not to an engine, and is not reset; compare two readings
// rather than expecting a start at 0.
uint64_t AnalyticsStore::WrittenBatches() { return g_writtenBatches.load(std::memory_order_acquire); }

// ---- first client ------------------------------------------------------------

void AppAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
    State().collection = enabled;
    ServiceRecords::Add("analytics.app", "collection", enabled ? "on" : "off");
}
bool AppAnalytics::CollectionEnabled() { return State().collection; }
void AppAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
    State().userProperties[name] = value;
    ServiceRecords::Add("analytics.app", "user-property", name + "=" + value);
}
// An unset property and one set to empty text both come back as an empty string.
std::string AppAnalytics::UserProperty(const std::string& name) {
    auto& props = State().userProperties;
    auto it = props.find(name);
    return it == props.end() ? std::string() : it->second;
}
void AppAnalytics::SetSessionTimeoutDuration(double seconds) {
    State().sessionTimeout = seconds;
    // The record shows whole seconds, cut off rather than rounded (90.7 gives "90 s"); the stored
    // value keeps its fraction.
    ServiceRecords::Add("analytics.app", "session-timeout", std::to_string(static_cast<long long>(seconds)) + " s");
}
double AppAnalytics::SessionTimeoutDuration() { return State().sessionTimeout; }

void AppAnalytics::LogEvent(const std::string& name) { LogEvent(name, std::vector<AnalyticsParameter>{}); }
void AppAnalytics::LogEvent(const std::string& name, const std::string& parameterName, const std::string& parameterValue) {
    LogEvent(name, std::vector<AnalyticsParameter>{{parameterName, parameterValue}});
}
// The shorter forms end up here, so the collection switch is tested in one place. An event refused
// here uses no sequence number.
void AppAnalytics::LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) {
    if (!State().collection) return;
    Record("app", name, std::move(parameters));
}

// ---- second client -----------------------------------------------------------

void GameAnalytics::Initialize() {
    AnalyticsState& s = State();
    if (s.gameInitialized) return;
    s.gameInitialized = true;
    ServiceRecords::Add("analytics.game", "initialize");
}
bool GameAnalytics::IsInitialized() { return State().gameInitialized; }

void GameAnalytics::RequestTrackingAuthorization(std::function<void(TrackingAuthorization)> listener) {
    // The answer is fixed when the request is made: a SetTrackingAnswer during the half second of
    // waiting affects only later requests.
    const TrackingAuthorization answer = State().trackingAnswer;
    ServiceRecords::Add("analytics.game", "tracking-request");
    // The player takes a moment to answer the prompt.
    MainThreadQueue::Current().PostAt(Time::RealTime() + 0.5, [listener = std::move(listener), answer] {
        if (listener) listener(answer);
    });
}
void GameAnalytics::SetTrackingAnswer(TrackingAuthorization answer) { State().trackingAnswer = answer; }

// An event sent before Initialize is not kept for later. It leaves a "dropped" service record,
// takes no sequence number and enters neither the history nor a batch.
void GameAnalytics::LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) {
    if (!State().gameInitialized) {
        ServiceRecords::Add("analytics.game", "dropped", name);
        return;
    }
    Record("game", name, std::move(parameters));
}

}  // namespace engine
