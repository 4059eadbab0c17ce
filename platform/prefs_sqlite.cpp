// The SQLite backend. The main thread only queues batches; one worker thread
// owns the writes and makes each round of queued frames durable in a single
// transaction, so a crash leaves the state of one whole frame on disk.
//
// A store is in one of three modes. Writable: the usual. NotWritable: its
// contents were read but it cannot be written (full disk, read-only folder,
// another process holding it); the worker keeps the whole in-memory state in
// `carry_` and reopens the file now and then, and the first commit that gets
// through writes all of it. Unread: it exists but could not even be read; the
// session holds an empty stand-in that a start waits on (Unread()), nothing is
// written over the file, and once the worker can read it the main thread takes
// its contents over (TakeLateLoad).
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "log.h"
#include "prefs.h"
#include "worker_thread.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kFileName = "prefs.sqlite";
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs";
// Rides out a brief lock; a longer one is waited for off the main thread.
constexpr int kBusyTimeoutMs = 1000;

// The kind column on disk. Fixed numbers: they outlive any enum reordering.
constexpr int kDiskInt = 0, kDiskFloat = 1, kDiskText = 2;

void Warn(const std::string& text) { Debug::LogWarning("prefs: " + text); }

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(s); }
};

std::string ErrorOf(sqlite3* db, std::string_view what) {
    std::string e(what);
    e += ": ";
    e += db ? sqlite3_errmsg(db) : "out of memory";
    return e;
}

bool Exec(sqlite3* db, const char* sql, std::string& err) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc == SQLITE_OK) return true;
    err = std::string(sql) + ": " + (msg ? msg : sqlite3_errstr(rc));
    sqlite3_free(msg);
    return false;
}

bool IsBusy(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// For looping over rows straight after a prepare that may have failed.
int FirstStep(int prepareRc, sqlite3_stmt* s) { return prepareRc == SQLITE_OK ? sqlite3_step(s) : prepareRc; }

enum class Opened { Ok, Damaged, Unavailable };

// An error about the machine (I/O, a full disk, no permission, a lock, no
// memory, a file that cannot be opened at all) leaves the file where it is: a
// file moved aside for it would be a player's progress lost. Anything else
// from a file that opened is about the file itself ("malformed", "not a
// database", "unsupported file format", a schema SQLite cannot parse): damage.
Opened Verdict(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_PERM:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PROTOCOL:
        case SQLITE_NOLFS:
        case SQLITE_INTERRUPT:
        case SQLITE_MISUSE: return Opened::Unavailable;
        default: return Opened::Damaged;
    }
}

bool IsCorrupt(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

bool SameText(const unsigned char* a, std::string_view b) {
    if (!a) return b.empty();
    std::string_view s(reinterpret_cast<const char*>(a));
    return std::equal(s.begin(), s.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// SQLite's column affinity from a declared type, by its documented rules.
enum class Affinity { Integer, Text, Blob, Real, Numeric };
Affinity AffinityOf(const unsigned char* declared) {
    std::string t;
    for (const unsigned char* p = declared; p && *p; ++p) t += static_cast<char>(std::toupper(*p));
    auto has = [&](const char* part) { return t.find(part) != std::string::npos; };
    if (has("INT")) return Affinity::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::Text;
    if (t.empty() || has("BLOB")) return Affinity::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

// Reads every setting the prefs table (or whatever stands in its place)
// gives. Returns the last step's code: SQLITE_DONE when all was read.
int ReadRows(sqlite3* db, PrefMap& out, size_t& skipped) {
    Stmt q;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &q.s, nullptr);
    for (rc = FirstStep(rc, q.s); rc == SQLITE_ROW; rc = sqlite3_step(q.s)) {
        auto text = [&](int col) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(q.s, col));
            return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(q.s, col)));
        };
        const int type = sqlite3_column_type(q.s, 2);
        PrefValue v;
        switch (sqlite3_column_int(q.s, 1)) {
            case kDiskInt: {
                sqlite3_int64 i = sqlite3_column_int64(q.s, 2);
                if (type != SQLITE_INTEGER || i < INT32_MIN || i > INT32_MAX) { ++skipped; continue; }
                v = PrefValue::Int(static_cast<int32_t>(i));
                break;
            }
            case kDiskFloat:
                // SQLite stores a NaN as NULL; its payload is not kept.
                if (type == SQLITE_NULL) v = PrefValue::Float(std::numeric_limits<float>::quiet_NaN());
                else if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
                    v = PrefValue::Float(static_cast<float>(sqlite3_column_double(q.s, 2)));
                else { ++skipped; continue; }
                break;
            case kDiskText:
                if (type != SQLITE_TEXT) { ++skipped; continue; }
                v = PrefValue::Text(text(2));
                break;
            default: ++skipped; continue;
        }
        out.insert_or_assign(text(0), std::move(v));
    }
    return rc;
}

// Whether the prefs table can hold our writes and give them back unchanged:
// a text primary key "key", a "kind" and an untyped "value", in any order,
// beside columns that an insert of those three may leave empty. `rc` is the
// last step's code.
bool WritableLayout(sqlite3* db, std::string& why, int& rc) {
    Stmt info;
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &info.s, nullptr);
    bool key = false, keyOk = false, kind = false, value = false, valueOk = false, othersOk = true;
    int primary = 0;
    for (rc = FirstStep(rc, info.s); rc == SQLITE_ROW; rc = sqlite3_step(info.s)) {
        const unsigned char* name = sqlite3_column_text(info.s, 1);
        const Affinity type = AffinityOf(sqlite3_column_text(info.s, 2));
        const bool notNull = sqlite3_column_int(info.s, 3) != 0;
        const bool hasDefault = sqlite3_column_type(info.s, 4) != SQLITE_NULL;
        const bool pk = sqlite3_column_int(info.s, 5) != 0;
        primary += pk;
        if (SameText(name, "key")) {
            key = true;
            keyOk = pk && type == Affinity::Text;
        } else if (SameText(name, "kind")) {
            kind = true;
        } else if (SameText(name, "value")) {
            // Any affinity but none would turn stored numbers into text or back.
            value = true;
            valueOk = type == Affinity::Blob;
        } else if (pk || (notNull && !hasDefault)) {
            othersOk = false;
        }
    }
    if (rc != SQLITE_DONE) return false;
    if (!key || !kind || !value) why = "a key, kind or value column is missing";
    else if (!keyOk) why = "the key column is not a text primary key";
    else if (primary > 1) why = "the primary key spans columns";
    else if (!valueOk) why = "the value column has a type";
    else if (!othersOk) why = "another column needs a value";
    else return true;
    return false;
}

// Read-only look at what is in the file, so a foreign file is left untouched
// until it has been moved aside. Sets `empty` when there is nothing at all,
// and `readable` when a damaged layout still gives its settings.
Opened CheckSchema(sqlite3* db, bool& empty, bool& readable, std::string& why) {
    Stmt q;
    // SQLite's own tables (sqlite_stat1 after an ANALYZE, say) and the key's
    // own index are not foreign.
    constexpr const char* kObjects =
        "SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    int rc = sqlite3_prepare_v2(db, kObjects, -1, &q.s, nullptr);
    bool table = false, view = false, other = false;
    std::string added;
    for (rc = FirstStep(rc, q.s); rc == SQLITE_ROW; rc = sqlite3_step(q.s)) {
        const unsigned char* type = sqlite3_column_text(q.s, 0);
        const bool isPrefs = SameText(sqlite3_column_text(q.s, 1), "prefs");
        if (SameText(type, "table") || SameText(type, "view")) {
            const bool isView = SameText(type, "view");
            table = table || (isPrefs && !isView);
            view = view || (isPrefs && isView);
            other = other || !isPrefs;
        } else if (SameText(sqlite3_column_text(q.s, 2), "prefs") && added.empty()) {
            // A trigger or an index on our table is not ours: a trigger can
            // empty the store behind every write, an index can refuse them.
            const unsigned char* name = sqlite3_column_text(q.s, 1);
            added = std::string("a ") + reinterpret_cast<const char*>(type) + " " +
                    LogQuote(name ? reinterpret_cast<const char*>(name) : "", 40) + " on the settings table";
        } else {
            other = true;
        }
    }
    if (rc != SQLITE_DONE) {
        why = ErrorOf(db, "reading the schema");
        return Verdict(rc);
    }
    empty = !table && !view && !other;
    if (empty) return Opened::Ok;
    // Tables of someone else's beside ours are left alone; a file with only
    // theirs is not a store of ours.
    if (!table && !view) {
        why = "no settings table";
        return Opened::Damaged;
    }
    if (table && added.empty()) {
        std::string layout;
        if (WritableLayout(db, layout, rc)) return Opened::Ok;
        if (rc != SQLITE_DONE) {
            why = ErrorOf(db, "reading the table layout");
            return Verdict(rc);
        }
        why = "unexpected table layout: " + layout;
    } else if (table) {
        why = added;
    } else {
        why = "the settings table is a view, which cannot be written";
    }
    PrefMap probe;
    size_t skipped = 0;
    readable = ReadRows(db, probe, skipped) == SQLITE_DONE;
    return Opened::Damaged;
}

// Opens the file for writing and makes sure it is a sound settings database.
// On anything but Ok the connection is closed again and `why` says what was
// wrong; `readable` tells a damaged file that still gives its settings.
// `notice` gets a line worth logging on an Ok open: this may run off the main
// thread, where nothing is logged.
Opened OpenChecked(const fs::path& file, sqlite3*& out, std::string& why, bool& readable, std::string& notice) {
    out = nullptr;
    readable = false;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // close_v2: statements still open in the caller's scope finish the close
    // when they are finalized, just before the file may be moved aside.
    auto fail = [&](Opened how, std::string text) {
        why = std::move(text);
        sqlite3_close_v2(db);
        return how;
    };
    // A file that did not even open says nothing of its contents.
    if (rc != SQLITE_OK) return fail(IsCorrupt(rc) ? Opened::Damaged : Opened::Unavailable, ErrorOf(db, "opening"));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // SQLite quietly opens a file it may not write read-only.
    if (sqlite3_db_readonly(db, "main") == 1) return fail(Opened::Unavailable, "the file cannot be opened for writing");

    {
        Stmt q;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &q.s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q.s);
        if (rc != SQLITE_ROW) return fail(Verdict(rc), ErrorOf(db, "checking"));
        if (!SameText(sqlite3_column_text(q.s, 0), "ok")) {
            const unsigned char* t = sqlite3_column_text(q.s, 0);
            // The report lists every fault it found, one per line: its start will do.
            return fail(Opened::Damaged, "check failed: " + LogQuote(t ? reinterpret_cast<const char*>(t) : "", 80));
        }
    }

    bool empty = false;
    std::string err;
    Opened schema = CheckSchema(db, empty, readable, err);
    if (schema != Opened::Ok) return fail(schema, err);

    {
        Stmt q;
        rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &q.s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q.s);
        if (rc != SQLITE_ROW) return fail(Verdict(rc), ErrorOf(db, "setting WAL mode"));
        // Some file systems cannot do WAL; the store still works, just slower.
        if (!SameText(sqlite3_column_text(q.s, 0), "wal"))
            notice = "WAL journal mode not available for " + LogQuote(file.string(), 200);
    }
    if (!Exec(db, "PRAGMA synchronous=FULL", err)) return fail(Opened::Unavailable, err);
    if (empty && !Exec(db, kCreateTable, err)) return fail(Opened::Unavailable, err);
    out = db;
    return Opened::Ok;
}

enum class Read { Loaded, Busy, Damaged, Failed };

bool HasLog(const fs::path& file) {
    fs::path wal = file;
    wal += "-wal";
    std::error_code ec;
    const auto size = fs::file_size(wal, ec);
    return !ec && size > 0;
}

// A file name as a URI SQLite reads back as the same path, whatever the
// folder is called ('?', '#' and '%' would otherwise change what it opens).
std::string FileUri(const fs::path& file, const char* query) {
    const std::string path = fs::absolute(file).string();
    std::string uri = "file:";
    constexpr const char* kHex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?" + query;
}

// Reads the settings without writing anything. A WAL store is read through
// SQLite's shared index beside it, which a full disk or a read-only folder
// may not be able to hold; with no log to replay, the file alone holds
// everything, and is then read as it lies, without locks or index.
Read ReadOnly(const fs::path& file, PrefMap& out, size_t& skipped, std::string& why) {
    bool damaged = false;
    for (bool asItLies : {false, true}) {
        if (asItLies && HasLog(file)) break;
        const std::string name = asItLies ? FileUri(file, "immutable=1") : file.string();
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(name.c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (asItLies ? SQLITE_OPEN_URI : 0), nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, 100);
        }
        PrefMap rows;
        size_t skip = 0;
        const bool opened = rc == SQLITE_OK;
        if (opened) rc = ReadRows(db, rows, skip);
        if (rc != SQLITE_DONE && !asItLies) why = ErrorOf(db, "reading");
        sqlite3_close_v2(db);
        // A log that appeared meanwhile may hold newer frames than were read.
        if (rc == SQLITE_DONE && !(asItLies && HasLog(file))) {
            out = std::move(rows);
            skipped = skip;
            return Read::Loaded;
        }
        if (IsBusy(rc)) return Read::Busy;
        // A file that opened and still cannot be read is damaged, unless the
        // machine is to blame.
        damaged = opened && Verdict(rc) == Opened::Damaged;
    }
    return damaged ? Read::Damaged : Read::Failed;
}

std::string Stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path WithSuffix(const fs::path& p, std::string_view suffix) {
    fs::path r = p;
    r += suffix;
    return r;
}

// Renames the file and its WAL companions to "<name>.corrupt-<stamp>[-N]".
std::optional<fs::path> MoveAside(const fs::path& file, std::string& why) {
    const std::string base = file.filename().string() + ".corrupt-" + Stamp();
    fs::path target = file.parent_path() / base;
    for (int n = 2; Exists(target) || Exists(WithSuffix(target, "-wal")) || Exists(WithSuffix(target, "-shm")); ++n)
        target = file.parent_path() / (base + "-" + std::to_string(n));
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) {
        why = "could not rename " + file.string() + ": " + ec.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path from = WithSuffix(file, suffix);
        if (!Exists(from)) continue;
        fs::rename(from, WithSuffix(target, suffix), ec);
        // A stale log left beside the fresh file could be replayed into it.
        if (ec) fs::remove(from, ec);
        if (ec) {
            why = "could not move " + from.string() + ": " + ec.message();
            return std::nullopt;
        }
    }
    return target;
}

// The frames taken in one round, folded into the state at the end of the newest.
struct Pending {
    bool any = false;
    bool eraseAll = false;
    uint64_t frame = 0;
    PrefMap writes;

    void Add(PrefBatch& b) {
        any = true;
        frame = std::max(frame, b.frame);
        if (b.eraseAll) {
            eraseAll = true;
            writes.clear();
        }
        for (auto& [k, v] : b.writes) writes.insert_or_assign(std::move(k), std::move(v));
    }

    // Everything the store holds, to replace whatever is on disk.
    static Pending Whole(const PrefMap& state) {
        Pending p;
        p.any = p.eraseAll = true;
        p.writes = state;
        return p;
    }
};

enum class Mode { Writable, NotWritable, Unread };

class SqliteBackend final : public PrefsBackend {
public:
    SqliteBackend(const fs::path& dir, SqliteStoreTimings timings) : file_(dir / kFileName), timings_(timings) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        std::string why = ec ? "could not create " + dir.string() + ": " + ec.message() : std::string();
        Start(why);
        LogNotes();
        waiting_ = mode_ != Mode::Writable || carry_.any;
        if (mode_ == Mode::Unread) {
            // The one line that says why the start waits. The folder and the
            // reason come from outside: quoted.
            Warn("saved progress in " + LogQuote(file_.string(), 200) + " cannot be read yet (" + LogQuote(why, 200) +
                 "): the start waits for it, trying again in the background, and writes nothing over it");
            discard_ = true;
        } else if (mode_ != Mode::Writable) {
            Warn("progress is not being saved: " + file_.string() + ": " + why + "; trying again in the background");
        }
        if (skipped_) Warn("skipped " + std::to_string(skipped_) + " unreadable settings");
        // No thread to spare: commit on the caller's thread instead.
        StartWorkerThread(worker_, [this] { Run(); }, "prefs: saving progress");
    }

    ~SqliteBackend() override {
        Flush();
        if (worker_.joinable()) {
            {
                std::lock_guard lk(m_);
                stop_ = true;
            }
            wake_.notify_all();
            worker_.join();
        }
        LogNotes();
        if (unsavedChanges_) Warn("some settings could not be saved");
        Close();
    }

    // What a store opened now would hold: the file, and whatever is still
    // waiting to reach it. Callable again later (a restarted game reloads).
    PrefMap Load() override {
        Flush();
        std::lock_guard round(round_);
        PrefMap out;
        size_t skipped = 0;
        if (mode_ != Mode::Writable || !db_ || ReadRows(db_, out, skipped) != SQLITE_DONE) out = initial_;
        if (carry_.eraseAll) out.clear();
        for (const auto& [k, v] : carry_.writes) out.insert_or_assign(k, v);
        return out;
    }

    void Commit(PrefBatch batch) override {
        // Built on an empty stand-in for a store not read yet: never written over it.
        if (discard_) return LogNotes();
        if (!worker_.joinable()) {
            std::vector<PrefBatch> one;
            one.push_back(std::move(batch));
            Finish(Round(one, false));
        } else {
            {
                std::lock_guard lk(m_);
                queue_.push_back(std::move(batch));
            }
            wake_.notify_one();
        }
        LogNotes();
    }

    void Flush() override {
        if (!worker_.joinable()) {
            std::vector<PrefBatch> none;
            if (waiting_) Finish(Round(none, true));
        } else {
            std::unique_lock lk(m_);
            // Give what an earlier round could not save one more try now; a
            // store not read yet has nothing of this session to save.
            if (waiting_ && queue_.empty() && !busy_ && !discard_) {
                retry_ = true;
                wake_.notify_one();
            }
            idle_.wait(lk, [&] { return queue_.empty() && !busy_ && !retry_; });
        }
        LogNotes();
    }

    uint64_t CommittedFrame() const override { return committed_.load(std::memory_order_acquire); }

    bool Unread() const override { return discard_; }

    bool TakeWholeStateRequest() override { return wantWhole_.exchange(false, std::memory_order_acq_rel); }

    bool TakeLateLoad(PrefMap& loaded) override {
        // Without a worker nothing else would ever try the store again.
        if (discard_ && !worker_.joinable()) {
            std::vector<PrefBatch> none;
            Finish(Round(none, false));
        }
        if (hasNotes_.load(std::memory_order_acquire)) LogNotes();
        if (!lateReady_.load(std::memory_order_acquire)) return false;
        {
            std::lock_guard lk(m_);
            loaded = std::move(*late_);
            late_.reset();
            lateReady_.store(false, std::memory_order_relaxed);
        }
        discard_ = false;
        Warn(file_.string() + " can be read now: playing on from the progress it holds; changes made before are dropped");
        return true;
    }

private:
    const fs::path file_;
    const SqliteStoreTimings timings_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    std::atomic<uint64_t> committed_{0};

    // The main thread's.
    PrefMap initial_;
    size_t skipped_ = 0;
    bool discard_ = false;

    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::vector<PrefBatch> queue_;
    bool busy_ = false, retry_ = false, stop_ = false;
    bool waiting_ = false;         // something is not durable yet: retry on a timer
    bool unsavedChanges_ = false;  // changes of this session among it
    std::vector<std::pair<LogLevel, std::string>> notes_;  // for the main thread: the log is not thread-safe
    std::atomic<bool> hasNotes_{false};
    std::optional<PrefMap> late_;  // an Unread store's contents, for the main thread
    std::atomic<bool> lateReady_{false};
    std::atomic<bool> wantWhole_{false};  // a fresh file waits for the whole state
    std::thread worker_;

    // Only the thread that writes touches these (after the constructor), in
    // a round or under round_.
    std::mutex round_;
    Mode mode_ = Mode::Writable;
    Pending carry_;
    std::string lastError_;
    Clock::time_point lastOpen_{};
    bool failing_ = false;

    Opened Open(std::string& why, bool& readable) {
        std::string notice;
        const Opened st = OpenChecked(file_, db_, why, readable, notice);
        if (!notice.empty()) Note(LogLevel::Warning, std::move(notice));
        return st;
    }

    // Opens the store at start: see the modes at the top of this file.
    void Start(std::string& why) {
        if (Exists(file_) && !fs::is_regular_file(file_)) return Damaged("not a file", false, why);
        const auto deadline = Clock::now() + timings_.startWait;
        for (;;) {
            bool readable = false;
            std::string err;
            const Opened st = Open(err, readable);
            if (st == Opened::Ok && Prepare(err)) {
                ReadRows(db_, initial_, skipped_);
                mode_ = Mode::Writable;
                return;
            }
            if (st == Opened::Damaged) return Damaged(err, readable, why);
            Close();
            why = why.empty() ? err : why + "; " + err;
            lastOpen_ = Clock::now();
            if (!Exists(file_)) {
                mode_ = Mode::NotWritable;  // nothing saved yet: an empty store is the whole truth
                return;
            }
            std::string readWhy;
            const Read r = ReadOnly(file_, initial_, skipped_, readWhy);
            if (r == Read::Loaded) {
                carry_ = Pending::Whole(initial_);
                mode_ = Mode::NotWritable;
                return;
            }
            if (r == Read::Damaged) return Damaged(readWhy, false, why);
            if (r == Read::Busy && Clock::now() < deadline) {
                why.clear();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            mode_ = Mode::Unread;
            return;
        }
    }

    // Moves a damaged file aside and starts a fresh one, with what could
    // still be read of the old one.
    void Damaged(const std::string& what, bool readable, std::string& why) {
        PrefMap salvage;
        size_t skipped = 0;
        if (readable) {
            std::string ignored;
            if (ReadOnly(file_, salvage, skipped, ignored) != Read::Loaded) salvage.clear();
        }
        std::string moveWhy;
        const auto moved = MoveAside(file_, moveWhy);
        if (!moved) {
            // Where a file cannot be renamed, nothing can be written either:
            // play on what it gave; the next start moves it.
            why = what + "; " + moveWhy;
            initial_ = std::move(salvage);
            lastOpen_ = Clock::now();
            mode_ = Mode::NotWritable;
            return;
        }
        Warn(file_.string() + " was unusable (" + what + "); moved it to " + moved->string() +
             (salvage.empty() ? " and started empty" : " and carried over the " + std::to_string(salvage.size()) +
                                                           " settings it still gave"));
        bool ignored = false;
        std::string err;
        const Opened st = Open(err, ignored);
        initial_ = std::move(salvage);
        if (!initial_.empty()) carry_ = Pending::Whole(initial_);
        if (st == Opened::Ok && Prepare(err)) {
            mode_ = Mode::Writable;
            return;
        }
        Close();
        why = err;
        lastOpen_ = Clock::now();
        carry_ = Pending::Whole(initial_);
        mode_ = Mode::NotWritable;
    }

    bool Prepare(std::string& why) {
        if (sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1,
                               SQLITE_PREPARE_PERSISTENT, &put_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db_, "DELETE FROM prefs", -1, SQLITE_PREPARE_PERSISTENT, &clear_, nullptr) !=
                SQLITE_OK) {
            why = ErrorOf(db_, "preparing");
            return false;
        }
        return true;
    }

    void Close() {
        sqlite3_finalize(put_);
        sqlite3_finalize(clear_);
        put_ = clear_ = nullptr;
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    void Run() {
        std::unique_lock lk(m_);
        for (;;) {
            auto ready = [&] { return stop_ || retry_ || !queue_.empty(); };
            // Something not durable yet: try again on a timer, with or without news.
            bool timedOut = false;
            if (waiting_) timedOut = !wake_.wait_for(lk, timings_.retryEvery, ready);
            else wake_.wait(lk, ready);
            if (stop_ && queue_.empty() && !retry_) break;
            std::vector<PrefBatch> taken;
            taken.swap(queue_);
            const bool force = retry_ || timedOut;
            retry_ = false;
            busy_ = true;
            lk.unlock();
            std::optional<std::string> err;
            bool waiting;
            try {
                waiting = Round(taken, force);
            } catch (const std::exception& e) {
                // Out of memory, most likely; an escape would end the game.
                Note(LogLevel::Warning, std::string("progress is not being saved: ") + e.what());
                waiting = true;
            }
            lk.lock();
            waiting_ = waiting;
            busy_ = false;
            idle_.notify_all();
        }
    }

    void Finish(bool waiting) {
        std::lock_guard lk(m_);
        waiting_ = waiting;
    }

    // Worker side; takes m_.
    void Note(LogLevel level, std::string text) {
        std::lock_guard lk(m_);
        if (notes_.size() < 32) notes_.emplace_back(level, "prefs: " + std::move(text));
        hasNotes_.store(true, std::memory_order_release);
    }

    void LogNotes() {
        if (!hasNotes_.load(std::memory_order_acquire)) return;
        std::vector<std::pair<LogLevel, std::string>> notes;
        {
            std::lock_guard lk(m_);
            notes.swap(notes_);
            hasNotes_.store(false, std::memory_order_relaxed);
        }
        for (const auto& [level, text] : notes) Debug::Write(level, text);
    }

    // One round of the writer: folds `taken` into what is still unsaved and
    // writes it all in one transaction when the store allows. Returns true
    // while something is left to save (or a store to read).
    bool Round(std::vector<PrefBatch>& taken, bool force) {
        std::lock_guard round(round_);
        const bool due = force || Clock::now() - lastOpen_ >= timings_.retryEvery;
        if (mode_ == Mode::Unread) {
            if (due) ReadLate();
            if (mode_ == Mode::Unread) return true;
        }
        for (PrefBatch& b : taken) carry_.Add(b);
        if (!taken.empty()) SetUnsavedChanges(true);
        if (mode_ == Mode::NotWritable && due) Reopen();
        if (mode_ != Mode::Writable) return true;
        if (!carry_.any) return false;
        std::string err;
        int rc = SQLITE_OK;
        if (!Write(carry_, err, rc)) {
            // Damage the start's check could not see (a broken key index, say)
            // shows only now: every later write would fail the same way.
            if (IsCorrupt(rc)) return ReplaceDamaged(err);
            // Said once; the next change or the timer tries again.
            if (err != lastError_)
                Note(LogLevel::Warning, "progress is not being saved: " + err + "; trying again in the background");
            lastError_ = err;
            failing_ = true;
            return true;
        }
        uint64_t prev = committed_.load(std::memory_order_relaxed);
        if (carry_.frame > prev) committed_.store(carry_.frame, std::memory_order_release);
        carry_ = Pending{};
        lastError_.clear();
        SetUnsavedChanges(false);
        if (failing_) Note(LogLevel::Info, "progress is being saved again");
        failing_ = false;
        return false;
    }

    void SetUnsavedChanges(bool on) {
        std::lock_guard lk(m_);
        unsavedChanges_ = on;
    }

    // NotWritable: the whole state waits in carry_; open for writing again.
    void Reopen() {
        lastOpen_ = Clock::now();
        bool readable = false;
        std::string err;
        // Never moves anything aside here: the start already judged the file.
        if (Open(err, readable) == Opened::Ok && Prepare(err)) {
            mode_ = Mode::Writable;
            failing_ = true;  // say so once the whole state is written
            return;
        }
        Close();
    }

    // Unread: read the store for the main thread to take over.
    void ReadLate() {
        lastOpen_ = Clock::now();
        PrefMap state;
        size_t skipped = 0;
        bool readable = false;
        std::string err;
        if (Open(err, readable) == Opened::Ok && Prepare(err) &&
            ReadRows(db_, state, skipped) == SQLITE_DONE) {
            mode_ = Mode::Writable;
        } else {
            Close();
            if (ReadOnly(file_, state, skipped, err) != Read::Loaded) return;
            carry_ = Pending::Whole(state);
            mode_ = Mode::NotWritable;
        }
        if (skipped) Note(LogLevel::Warning, "skipped " + std::to_string(skipped) + " unreadable settings");
        std::lock_guard lk(m_);
        late_ = std::move(state);
        lateReady_.store(true, std::memory_order_release);
    }

    bool Step(sqlite3_stmt* s, std::string& err, const char* what) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc == SQLITE_DONE) return true;
        err = ErrorOf(db_, what);
        return false;
    }

    // The file turned out damaged while writing: moves it aside and starts a
    // fresh one, into which the main thread hands the whole state it holds
    // (read from the old file, and everything played since).
    bool ReplaceDamaged(const std::string& err) {
        Close();
        carry_ = Pending{};
        wantWhole_.store(true, std::memory_order_release);
        std::string moveWhy;
        const auto moved = MoveAside(file_, moveWhy);
        if (!moved) {
            // Opened again on the timer; each attempt moves it again first.
            const std::string text = err + "; " + moveWhy;
            if (text != lastError_)
                Note(LogLevel::Warning, "progress is not being saved: " + text + "; trying again in the background");
            lastError_ = text;
            failing_ = true;
            lastOpen_ = Clock::now();
            mode_ = Mode::NotWritable;
            return true;
        }
        Note(LogLevel::Warning, file_.string() + " turned out damaged (" + err + "); moved it to " + moved->string() +
                                    " and saving the progress in play to a fresh one");
        lastError_.clear();
        bool ignored = false;
        std::string openWhy;
        if (Open(openWhy, ignored) == Opened::Ok && Prepare(openWhy)) {
            mode_ = Mode::Writable;
            return false;
        }
        Close();
        lastOpen_ = Clock::now();
        mode_ = Mode::NotWritable;
        return true;
    }

    bool Write(const Pending& p, std::string& err, int& rc) {
        auto failed = [&] {
            rc = sqlite3_errcode(db_);
            return false;
        };
        if (!Exec(db_, "BEGIN IMMEDIATE", err)) return failed();
        bool ok = !p.eraseAll || Step(clear_, err, "erasing");
        for (auto it = p.writes.begin(); ok && it != p.writes.end(); ++it) {
            const auto& [key, v] = *it;
            if (key.size() > INT_MAX || v.s.size() > INT_MAX) {
                err = "setting too large";
                ok = false;
                break;
            }
            sqlite3_bind_text(put_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            switch (v.kind) {
                case PrefValue::Kind::Int:
                    sqlite3_bind_int(put_, 2, kDiskInt);
                    sqlite3_bind_int(put_, 3, v.i);
                    break;
                case PrefValue::Kind::Float:
                    sqlite3_bind_int(put_, 2, kDiskFloat);
                    sqlite3_bind_double(put_, 3, v.f);
                    break;
                case PrefValue::Kind::Text:
                    sqlite3_bind_int(put_, 2, kDiskText);
                    sqlite3_bind_text(put_, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_STATIC);
                    break;
            }
            ok = Step(put_, err, "writing");
        }
        if (ok) ok = Exec(db_, "COMMIT", err);
        if (!ok) failed();
        if (!ok && !sqlite3_get_autocommit(db_)) {
            std::string ignored;
            Exec(db_, "ROLLBACK", ignored);
        }
        return ok;
    }
};

}  // namespace

std::unique_ptr<PrefsBackend> OpenSqlitePrefsBackend(const std::filesystem::path& dataDir, SqliteStoreTimings timings) {
    try {
        return std::make_unique<SqliteBackend>(dataDir, timings);
    } catch (const std::exception& e) {
        // Out of memory or the like: keep the game running on memory alone.
        Debug::LogWarning(std::string("prefs: settings will not be saved this session: ") + e.what());
        return MakeMemoryPrefsBackend();
    }
}

}  // namespace engine
