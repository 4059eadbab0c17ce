#pragma once
// Stored settings: integers, reals and texts by key.
// Reads and writes hit an in-memory map on the main thread; the changes of a
// frame are handed to the backend at the end of that frame and made durable
// off the main thread, one whole frame at a time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

struct PrefValue {
    enum class Kind : uint8_t { Int, Float, Text };
    Kind kind = Kind::Int;
    int32_t i = 0;
    float f = 0.0f;
    std::string s;

    static PrefValue Int(int32_t v) { PrefValue p; p.kind = Kind::Int; p.i = v; return p; }
    static PrefValue Float(float v) { PrefValue p; p.kind = Kind::Float; p.f = v; return p; }
    static PrefValue Text(std::string v) { PrefValue p; p.kind = Kind::Text; p.s = std::move(v); return p; }
    bool operator==(const PrefValue& o) const;
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using PrefMap = std::unordered_map<std::string, PrefValue, StringHash, std::equal_to<>>;

// One frame's changes: an optional erase of everything first, then the writes.
struct PrefBatch {
    uint64_t frame = 0;
    bool eraseAll = false;
    std::vector<std::pair<std::string, PrefValue>> writes;
};

// Where the store lives. Commit may return before the data is durable;
// Flush waits until everything handed over so far is.
class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;
    // What the store holds now; may be called again (a restarted game).
    virtual PrefMap Load() = 0;
    virtual void Commit(PrefBatch batch) = 0;
    virtual void Flush() = 0;
    // The frame of the newest batch known to be durable (0 = none yet).
    virtual uint64_t CommittedFrame() const = 0;
    // At each frame's end, before that frame's Commit. A store that could not
    // be read at the start and has been read since hands its contents over
    // once: fills `loaded` and returns true, and the store plays on from them.
    virtual bool TakeLateLoad(PrefMap& loaded) {
        (void)loaded;
        return false;
    }
    // True from a start that found a store it could not read until that store
    // has been handed over: what the session holds meanwhile is an empty
    // stand-in, and nothing built on it reaches the file.
    virtual bool Unread() const { return false; }
    // True once after the backend replaced a file found damaged mid-session:
    // the store then hands over everything it holds as one batch.
    virtual bool TakeWholeStateRequest() { return false; }
};

// For tests: a backend in memory. Hand it a shared map to "reopen" later.
std::unique_ptr<PrefsBackend> MakeMemoryPrefsBackend(std::shared_ptr<PrefMap> durable = nullptr);

struct SqliteStoreTimings {
    // How long the start waits for a store that another process holds so
    // tightly that it cannot even be read. Short: past it the splash is up and
    // says it is waiting, instead of a window that shows nothing.
    std::chrono::milliseconds startWait{1000};
    // How often a store that cannot be written is opened again to try.
    std::chrono::milliseconds retryEvery{2000};
};

// SQLite in WAL mode, file "prefs.sqlite" in `dataDir` (created if missing).
// Only real damage (not a database, a failed integrity check, a layout we
// cannot read or write safely) moves the file aside, with a timestamp and one
// warning; settings a sound file still gives through a layout we cannot write
// (a view, say) are carried over into the fresh one. A store that
// is healthy but cannot be written (full disk, read-only folder, locked by
// another process, I/O errors) stays where it is: its contents are loaded
// read-only, one warning says progress is not being saved and why, and it is
// opened again in the background until the whole state can be saved. One that
// cannot even be read is Unread until it is handed over through TakeLateLoad,
// once it can be read.
std::unique_ptr<PrefsBackend> OpenSqlitePrefsBackend(const std::filesystem::path& dataDir,
                                                     SqliteStoreTimings timings = {});

// The store itself. One is current at a time (the engine's); PlayerPrefs talks to it.
class PrefsStore {
public:
    explicit PrefsStore(std::unique_ptr<PrefsBackend> backend);
    ~PrefsStore();  // flushes
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = {}) const;
    bool HasKey(std::string_view key) const;
    void SetInt(std::string_view key, int32_t v);
    void SetFloat(std::string_view key, float v);
    void SetString(std::string_view key, std::string_view v);
    void DeleteAll();

    // End of frame: take over a late-read store, then hand this frame's
    // changes (if any) to the backend.
    void EndFrame(uint64_t frame);
    // Takes over a store read only after the start, when it has been read by
    // now; EndFrame does this each frame. True when it took one over.
    bool TakeOverLateLoad();
    // See PrefsBackend::Unread.
    bool Unread() const { return backend_->Unread(); }
    // Hand over pending changes and wait until they are durable.
    void Flush();
    uint64_t CommittedFrame() const;
    const PrefMap& All() const { return map_; }
    PrefsBackend& Backend() { return *backend_; }

    static PrefsStore* Current();
    static void SetCurrent(PrefsStore* store);

private:
    using Entry = PrefMap::value_type;
    PrefMap map_;
    std::unique_ptr<PrefsBackend> backend_;
    // Entries changed this frame, first change first. Map nodes stay put until
    // DeleteAll, which also empties these, so pointers are safe to keep.
    std::vector<const Entry*> dirty_;
    std::unordered_set<const Entry*> dirtySet_;
    bool eraseAll_ = false;
    uint64_t lastFrame_ = 0;
    Entry& Slot(std::string_view key, bool& fresh);  // finds or inserts
    void Touch(const Entry& entry);                  // records a change
    PrefBatch TakeBatch(uint64_t frame);
    PrefBatch WholeBatch(uint64_t frame);  // everything held, over an erase
};

// The interface game code calls, with the literal keys. Without a current
// store reads give their defaults and writes are dropped.
class PlayerPrefs {
public:
    static int32_t GetInt(std::string_view key, int32_t def = 0);
    static float GetFloat(std::string_view key, float def = 0.0f);
    static std::string GetString(std::string_view key, std::string_view def = {});
    static bool HasKey(std::string_view key);
    static void SetInt(std::string_view key, int32_t v);
    static void SetFloat(std::string_view key, float v);
    static void SetString(std::string_view key, std::string_view v);
    static void DeleteAll();
    // False while saved progress exists that could not be read yet: a start
    // that went on would build on an empty store, as if it were a first run.
    static bool IsLoaded();
};

}  // namespace engine
