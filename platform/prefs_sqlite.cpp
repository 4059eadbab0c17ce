// The SQLite backend. The main thread only queues batches; one worker thread
// owns the writes and makes each round of queued frames durable in a single
// transaction, so a crash leaves the state of one whole frame on disk.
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

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.sqlite";
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
// Nothing else should hold the file; this only rides out a brief lock.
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

// A busy or locked file is in use, not broken: it must not be moved aside.
bool IsTransient(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_NOMEM;
}

// For looping over rows straight after a prepare that may have failed.
int FirstStep(int prepareRc, sqlite3_stmt* s) { return prepareRc == SQLITE_OK ? sqlite3_step(s) : prepareRc; }

enum class Opened { Ok, Damaged, Unavailable };

bool SameText(const unsigned char* a, std::string_view b) {
    if (!a) return b.empty();
    std::string_view s(reinterpret_cast<const char*>(a));
    return std::equal(s.begin(), s.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Read-only look at what is in the file, so a foreign file is left untouched
// until it has been moved aside. Sets `empty` when there is no table at all.
Opened CheckSchema(sqlite3* db, bool& empty, std::string& why) {
    Stmt q;
    // SQLite's own tables (sqlite_stat1 after an ANALYZE, say) are not foreign.
    constexpr const char* kTables =
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    int rc = sqlite3_prepare_v2(db, kTables, -1, &q.s, nullptr);
    bool hasPrefs = false, hasOther = false;
    for (rc = FirstStep(rc, q.s); rc == SQLITE_ROW; rc = sqlite3_step(q.s)) {
        if (SameText(sqlite3_column_text(q.s, 0), "prefs")) hasPrefs = true;
        else hasOther = true;
    }
    if (rc != SQLITE_DONE) {
        why = ErrorOf(db, "reading the schema");
        return IsTransient(rc) ? Opened::Unavailable : Opened::Damaged;
    }
    empty = !hasPrefs && !hasOther;
    if (empty) return Opened::Ok;
    if (!hasPrefs || hasOther) {
        why = "unexpected tables";
        return Opened::Damaged;
    }

    struct Column { std::string_view name, type; bool key; };
    constexpr Column kColumns[] = {{"key", "TEXT", true}, {"kind", "INTEGER", false}, {"value", "", false}};
    Stmt info;
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &info.s, nullptr);
    size_t n = 0;
    bool match = true;
    for (rc = FirstStep(rc, info.s); rc == SQLITE_ROW; rc = sqlite3_step(info.s)) {
        if (n >= std::size(kColumns)) { match = false; break; }
        const Column& c = kColumns[n++];
        match = match && SameText(sqlite3_column_text(info.s, 1), c.name) &&
                SameText(sqlite3_column_text(info.s, 2), c.type) &&
                (sqlite3_column_int(info.s, 5) == 1) == c.key;
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        why = ErrorOf(db, "reading the table layout");
        return IsTransient(rc) ? Opened::Unavailable : Opened::Damaged;
    }
    if (!match || n != std::size(kColumns)) {
        why = "unexpected table layout";
        return Opened::Damaged;
    }
    return Opened::Ok;
}

// Opens the file and makes sure it is a sound settings database. On anything
// but Ok the connection is closed again and `why` says what was wrong.
Opened OpenChecked(const fs::path& file, sqlite3*& out, std::string& why) {
    out = nullptr;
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
    if (rc != SQLITE_OK) return fail(IsTransient(rc) ? Opened::Unavailable : Opened::Damaged, ErrorOf(db, "opening"));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    {
        Stmt q;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &q.s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q.s);
        if (rc != SQLITE_ROW)
            return fail(IsTransient(rc) ? Opened::Unavailable : Opened::Damaged, ErrorOf(db, "checking"));
        if (!SameText(sqlite3_column_text(q.s, 0), "ok")) {
            const unsigned char* t = sqlite3_column_text(q.s, 0);
            return fail(Opened::Damaged, std::string("check failed: ") + (t ? reinterpret_cast<const char*>(t) : ""));
        }
    }

    bool empty = false;
    std::string err;
    Opened schema = CheckSchema(db, empty, err);
    if (schema != Opened::Ok) return fail(schema, err);

    {
        Stmt q;
        rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &q.s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q.s);
        if (rc != SQLITE_ROW)
            return fail(IsTransient(rc) ? Opened::Unavailable : Opened::Damaged, ErrorOf(db, "setting WAL mode"));
        // Some file systems cannot do WAL; the store still works, just slower.
        if (!SameText(sqlite3_column_text(q.s, 0), "wal")) Warn("WAL journal mode not available for " + file.string());
    }
    if (!Exec(db, "PRAGMA synchronous=FULL", err)) return fail(Opened::Unavailable, err);
    if (empty && !Exec(db, kCreateTable, err)) return fail(Opened::Unavailable, err);
    out = db;
    return Opened::Ok;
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
};

class SqliteBackend final : public PrefsBackend {
public:
    explicit SqliteBackend(const fs::path& dir) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) Warn("could not create " + dir.string() + ": " + ec.message());
        const fs::path file = dir / kFileName;

        std::string why;
        Opened st = OpenChecked(file, db_, why);
        if (st == Opened::Damaged && Exists(file)) {
            std::string moveWhy;
            if (auto moved = MoveAside(file, moveWhy)) {
                Warn(file.string() + " was unusable (" + why + "); moved it to " + moved->string() +
                     " and started empty");
                st = OpenChecked(file, db_, why);
            } else {
                why += "; " + moveWhy;
            }
        }
        if (st == Opened::Ok && !Prepare(why)) st = Opened::Unavailable;
        if (st != Opened::Ok) {
            Warn("settings will not be saved this session: " + file.string() + ": " + why);
            Close();
            return;
        }
        try {
            worker_ = std::thread([this] { Run(); });
        } catch (const std::system_error& e) {
            // No thread to spare: commit on the caller's thread instead.
            Warn(std::string("no commit thread, saving synchronously: ") + e.what());
        }
    }

    ~SqliteBackend() override {
        if (worker_.joinable()) {
            Flush();
            {
                std::lock_guard lk(m_);
                stop_ = true;
            }
            wake_.notify_all();
            worker_.join();
        } else if (db_) {
            Flush();
        }
        if (unsaved_) Warn("some settings could not be saved");
        Close();
    }

    PrefMap Load() override {
        PrefMap out;
        if (!db_) return out;
        Flush();
        std::lock_guard db(dbMutex_);
        Stmt q;
        int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &q.s, nullptr);
        size_t skipped = 0;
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
        if (rc != SQLITE_DONE) Warn(ErrorOf(db_, "reading the settings"));
        if (skipped) Warn("skipped " + std::to_string(skipped) + " unreadable settings");
        return out;
    }

    void Commit(PrefBatch batch) override {
        if (!db_) return;
        if (!worker_.joinable()) {
            std::vector<PrefBatch> one;
            one.push_back(std::move(batch));
            Finish(Drain(one));
        } else {
            {
                std::lock_guard lk(m_);
                queue_.push_back(std::move(batch));
            }
            wake_.notify_one();
        }
        LogErrors();
    }

    void Flush() override {
        if (!db_) return;
        if (!worker_.joinable()) {
            std::vector<PrefBatch> none;
            if (unsaved_) Finish(Drain(none));
        } else {
            std::unique_lock lk(m_);
            // Give changes an earlier round could not save one more try.
            if (unsaved_ && queue_.empty() && !busy_) {
                retry_ = true;
                wake_.notify_one();
            }
            idle_.wait(lk, [&] { return queue_.empty() && !busy_ && !retry_; });
        }
        LogErrors();
    }

    uint64_t CommittedFrame() const override { return committed_.load(std::memory_order_acquire); }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    std::mutex dbMutex_;  // the connection: the worker while writing, Load otherwise
    std::atomic<uint64_t> committed_{0};

    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::vector<PrefBatch> queue_;
    bool busy_ = false, retry_ = false, stop_ = false;
    bool unsaved_ = false;             // the last round failed; its changes wait in carry_
    std::vector<std::string> errors_;  // for the main thread to log: the log is not thread-safe
    std::atomic<bool> hasErrors_{false};
    std::thread worker_;

    // Only the thread that writes touches these.
    Pending carry_;
    std::string lastError_;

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
            wake_.wait(lk, [&] { return stop_ || retry_ || !queue_.empty(); });
            if (queue_.empty() && !retry_) break;  // stopping
            std::vector<PrefBatch> taken;
            taken.swap(queue_);
            retry_ = false;
            busy_ = true;
            lk.unlock();
            std::optional<std::string> err;
            try {
                err = Drain(taken);
            } catch (const std::exception& e) {
                // Out of memory, most likely; an escape would end the game.
                err = e.what();
            }
            lk.lock();
            Record(err);
            busy_ = false;
            idle_.notify_all();
        }
    }

    // Folds `taken` into whatever is still unsaved and writes it all in one
    // transaction. Returns the error, if any.
    std::optional<std::string> Drain(std::vector<PrefBatch>& taken) {
        for (PrefBatch& b : taken) carry_.Add(b);
        if (!carry_.any) return std::nullopt;
        std::string err;
        bool ok;
        {
            std::lock_guard db(dbMutex_);
            ok = Write(carry_, err);
        }
        if (!ok) {
            if (err == lastError_) return std::string();  // already reported
            lastError_ = err;
            return err;
        }
        uint64_t prev = committed_.load(std::memory_order_relaxed);
        if (carry_.frame > prev) committed_.store(carry_.frame, std::memory_order_release);
        carry_ = Pending{};
        lastError_.clear();
        return std::nullopt;
    }

    // Under m_ (or on the only thread there is).
    void Record(const std::optional<std::string>& err) {
        unsaved_ = err.has_value();
        if (err && !err->empty() && errors_.size() < 32) {
            errors_.push_back(*err);
            hasErrors_.store(true, std::memory_order_release);
        }
    }

    void Finish(const std::optional<std::string>& err) {
        std::lock_guard lk(m_);
        Record(err);
    }

    void LogErrors() {
        if (!hasErrors_.load(std::memory_order_acquire)) return;
        std::vector<std::string> errs;
        {
            std::lock_guard lk(m_);
            errs.swap(errors_);
            hasErrors_.store(false, std::memory_order_relaxed);
        }
        for (const std::string& e : errs) Warn("saving failed, will retry with the next change: " + e);
    }

    bool Step(sqlite3_stmt* s, std::string& err, const char* what) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc == SQLITE_DONE) return true;
        err = ErrorOf(db_, what);
        return false;
    }

    bool Write(const Pending& p, std::string& err) {
        if (!Exec(db_, "BEGIN IMMEDIATE", err)) return false;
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
        if (!ok && !sqlite3_get_autocommit(db_)) {
            std::string ignored;
            Exec(db_, "ROLLBACK", ignored);
        }
        return ok;
    }
};

}  // namespace

std::unique_ptr<PrefsBackend> OpenSqlitePrefsBackend(const std::filesystem::path& dataDir) {
    try {
        return std::make_unique<SqliteBackend>(dataDir);
    } catch (const std::exception& e) {
        // Out of memory or the like: keep the game running on memory alone.
        Debug::LogWarning(std::string("prefs: settings will not be saved this session: ") + e.what());
        return MakeMemoryPrefsBackend();
    }
}

}  // namespace engine
