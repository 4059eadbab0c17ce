// Awkward machines and unusual but healthy stores: the player's progress is
// loaded, stays on disk, and is saved once the obstacle goes.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/prefs.h"
#include "tests/platform/prefs_obstacles.h"
#include "tests/platform/prefs_test_support.h"

namespace {

using namespace engine;
using namespace prefs_test;
using prefs_obstacles::Obstacle;
using Progress = std::map<std::string, PrefValue>;

const Progress kProgress = {
    {"TotalCash", PrefValue::Int(12345)},
    {"DayLevelsCompleted", PrefValue::Int(4)},
    {"volume", PrefValue::Float(0.5f)},
    {"ProfileName", PrefValue::Text("Ada")},
};

void MakeProgressStore(const fs::path& dir) {
    PrefsStore store(OpenSqlitePrefsBackend(dir));
    for (const auto& [k, v] : kProgress) {
        if (v.kind == PrefValue::Kind::Int) store.SetInt(k, v.i);
        else if (v.kind == PrefValue::Kind::Float) store.SetFloat(k, v.f);
        else store.SetString(k, v.s);
    }
}

// Runs `sql` on the store file as some other program would.
void Alter(const fs::path& dir, const char* sql) { MakeDatabase(dir / "prefs.sqlite", sql); }

// Who holds the file while the game starts.
enum class Lock {
    None,
    Writer,          // another connection in the middle of a write
    Whole,           // another process locks the whole file, for good
    WholeForAWhile,  // the same, let go 1.5 s into the start
};

struct Awkward {
    const char* name;
    std::function<void(const fs::path& dir)> alter = [](const fs::path&) {};
    Obstacle obstacle = Obstacle::None;
    bool obstacleDuringPlay = false;  // appears after the start instead of before
    Lock lock = Lock::None;
    // A part of the one warning the session gives, or none at all; and
    // whether it comes during play (and is waited for) rather than at start.
    const char* warning = nullptr;
    bool warnsDuringPlay = false;
    bool loadedAtStart = true;  // false: the session starts without it and takes it over later
    bool movedAside = false;    // an unwritable layout: the file is kept beside a fresh one
};

void PrintTo(const Awkward& a, std::ostream* os) { *os << a.name; }

class PrefsAwkward : public testing::TestWithParam<Awkward> {};

// Ends frames until `done` holds; the store's own timer does any retrying.
bool PlayUntil(PrefsStore& store, uint64_t& frame, const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        store.EndFrame(++frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_P(PrefsAwkward, ProgressIsLoadedKeptAndSavedOnceTheObstacleGoes) {
    const Awkward& c = GetParam();
    TempDir dir;
    MakeProgressStore(dir.path());
    c.alter(dir.path());

    prefs_obstacles::Injected injected(dir.path(), c.obstacleDuringPlay ? Obstacle::None : c.obstacle);
    std::optional<prefs_obstacles::LockedByAnotherProcess> locked;
    sqlite3* writer = nullptr;
    std::thread letGo;
    if (c.lock == Lock::Whole || c.lock == Lock::WholeForAWhile) {
        locked.emplace(dir / "prefs.sqlite");
        ASSERT_TRUE(locked->Holding());
    }
    if (c.lock == Lock::WholeForAWhile)
        letGo = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            locked->Release();
        });
    if (c.lock == Lock::Writer) {
        ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &writer), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    Debug::Clear();
    SqliteStoreTimings timings;
    timings.startWait = std::chrono::milliseconds(c.lock == Lock::WholeForAWhile ? 5000 : 0);
    timings.retryEvery = std::chrono::milliseconds(20);
    std::optional<PrefsStore> store(std::in_place, OpenSqlitePrefsBackend(dir.path(), timings));
    if (letGo.joinable()) letGo.join();

    EXPECT_EQ(Sorted(store->All()), c.loadedAtStart ? kProgress : Progress{});
    // What a start holds itself back on: a store that is there but not read.
    EXPECT_EQ(store->Unread(), !c.loadedAtStart);
    size_t moved = 0;  // stores, not their companions
    for (const auto& p : MovedAside(dir.path())) moved += !p.string().ends_with("-wal") && !p.string().ends_with("-shm");
    EXPECT_EQ(moved, c.movedAside ? 1u : 0u);
    uint64_t frame = 0, lastChange = 0;
    if (c.obstacleDuringPlay) injected.Set(c.obstacle);

    // Play on: two frames of changes while the obstacle stands. A session
    // without its progress takes it over first, once it can be read.
    auto play = [&] {
        store->SetInt("TotalCash", store->GetInt("TotalCash") + 100);
        store->EndFrame(++frame);
        store->SetString("ProfileAge", "31");
        store->EndFrame(lastChange = ++frame);
    };
    if (c.loadedAtStart) {
        play();
    } else {
        // The first run's gift, which must never land on the real balance.
        store->SetInt("TotalCash", 500);
        store->EndFrame(++frame);
        EXPECT_TRUE(store->Unread());
    }
    if (c.warnsDuringPlay) {
        ASSERT_TRUE(PlayUntil(*store, frame, [&] { return Debug::Contains(c.warning); }));
    }

    injected.Set(Obstacle::None);
    if (locked) locked->Release();
    if (writer) {
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
    }
    if (!c.loadedAtStart) {
        ASSERT_TRUE(PlayUntil(*store, frame, [&] { return store->GetInt("TotalCash") == 12345; }));
        EXPECT_EQ(Sorted(store->All()), kProgress);
        EXPECT_FALSE(store->Unread());
        play();
    }
    ASSERT_TRUE(PlayUntil(*store, frame, [&] { return store->CommittedFrame() >= lastChange; }));

    Progress expected = kProgress;
    expected["TotalCash"] = PrefValue::Int(12445);
    expected["ProfileAge"] = PrefValue::Text("31");
    EXPECT_EQ(Sorted(store->All()), expected);
    store->Flush();
    const auto warnings = Warnings();
    if (c.warning) {
        ASSERT_EQ(warnings.size(), c.loadedAtStart ? 1u : 2u) << testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        // A session that played without its progress says when it takes it over.
        if (!c.loadedAtStart) {
            EXPECT_NE(warnings[1].find("can be read now"), std::string::npos) << warnings[1];
        }
    } else {
        EXPECT_EQ(warnings, std::vector<std::string>{});
    }
    Debug::Clear();
    store.reset();
    EXPECT_EQ(Warnings(), std::vector<std::string>{});

    Debug::Clear();
    PrefsStore reopened(OpenSqlitePrefsBackend(dir.path()));
    EXPECT_EQ(Sorted(reopened.All()), expected);
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsAwkward,
    testing::Values(
        Awkward{.name = "DiskFull", .obstacle = Obstacle::DiskFull, .warning = "progress is not being saved"},
        Awkward{.name = "DiskFillsDuringPlay", .obstacle = Obstacle::DiskFull, .obstacleDuringPlay = true,
                .warning = "progress is not being saved", .warnsDuringPlay = true},
        Awkward{.name = "ReadOnlyFolder", .obstacle = Obstacle::ReadOnlyFolder,
                .warning = "progress is not being saved"},
        Awkward{.name = "IoErrors", .obstacle = Obstacle::IoError, .warning = "cannot be read yet",
                .loadedAtStart = false},
        Awkward{.name = "LockedByAWriter", .lock = Lock::Writer, .warning = "locked", .warnsDuringPlay = true},
        Awkward{.name = "LockedForMoreThanASecondAtStart", .lock = Lock::WholeForAWhile},
        Awkward{.name = "LockedThroughTheStart", .lock = Lock::Whole, .warning = "cannot be read yet",
                .loadedAtStart = false},
        Awkward{.name = "ExtraTable",
                .alter = [](const fs::path& d) { Alter(d, "CREATE TABLE routes(id INTEGER PRIMARY KEY, stops TEXT)"); }},
        Awkward{.name = "ReorderedColumns",
                .alter =
                    [](const fs::path& d) {
                        Alter(d,
                              "BEGIN; CREATE TABLE p2(value, note TEXT, kind INTEGER NOT NULL, "
                              "key TEXT PRIMARY KEY NOT NULL); "
                              "INSERT INTO p2(value, kind, key) SELECT value, kind, key FROM prefs; "
                              "DROP TABLE prefs; ALTER TABLE p2 RENAME TO prefs; COMMIT");
                    }},
        Awkward{.name = "SettingsTableIsAView",
                .alter =
                    [](const fs::path& d) {
                        Alter(d, "ALTER TABLE prefs RENAME TO kept; "
                                 "CREATE VIEW prefs AS SELECT key, kind, value FROM kept");
                    },
                .warning = "carried over the 4 settings",
                .movedAside = true},
        // Objects someone else hung on the settings table: one empties the
        // store behind the first write, the other refuses writes.
        Awkward{.name = "TriggerOnTheSettingsTable",
                .alter =
                    [](const fs::path& d) {
                        Alter(d, "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END");
                    },
                .warning = "carried over the 4 settings",
                .movedAside = true},
        Awkward{.name = "IndexOnTheSettingsTable",
                .alter = [](const fs::path& d) { Alter(d, "CREATE UNIQUE INDEX one_value ON prefs(value)"); },
                .warning = "carried over the 4 settings",
                .movedAside = true}),
    [](const auto& info) { return std::string(info.param.name); });

// A first run in a folder that cannot be written yet: nothing to load, and
// every frame played before the folder opens up reaches the new file.
TEST(PrefsAwkwardFirstRun, EverythingPlayedIsSavedOnceTheFolderCanBeWritten) {
    TempDir dir;
    prefs_obstacles::Injected injected(dir.path(), Obstacle::ReadOnlyFolder);
    Debug::Clear();
    SqliteStoreTimings timings;
    timings.retryEvery = std::chrono::milliseconds(20);
    std::optional<PrefsStore> store(std::in_place, OpenSqlitePrefsBackend(dir.path(), timings));
    EXPECT_TRUE(store->All().empty());
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite"));

    uint64_t frame = 0;
    store->SetInt("TotalCash", 500);
    store->SetInt("FirstTime", 1);
    store->EndFrame(++frame);
    store->DeleteAll();  // a tester's erase switch
    store->SetInt("TotalCash", 500);
    store->EndFrame(++frame);
    store->SetString("ProfileName", "Ada");
    const uint64_t last = ++frame;
    store->EndFrame(last);

    injected.Set(Obstacle::None);
    ASSERT_TRUE(PlayUntil(*store, frame, [&] { return store->CommittedFrame() >= last; }));
    store.reset();
    PrefsStore reopened(OpenSqlitePrefsBackend(dir.path()));
    EXPECT_EQ(Sorted(reopened.All()),
              (Progress{{"TotalCash", PrefValue::Int(500)}, {"ProfileName", PrefValue::Text("Ada")}}));
}

// SQLite's file layer for file systems without working POSIX locks: it keeps
// dot-file locks and has no shared memory for a WAL index, so SQLite keeps
// such a store in its rollback journal. Default for every open while alive.
class NoSharedMemoryFileSystem {
public:
    NoSharedMemoryFileSystem() {
        sqlite3_initialize();
        if (sqlite3_vfs* v = sqlite3_vfs_find("unix-dotfile")) sqlite3_vfs_register(v, 1);
        else ADD_FAILURE() << "this SQLite has no unix-dotfile file layer";
    }
    ~NoSharedMemoryFileSystem() { sqlite3_vfs_register(sqlite3_vfs_find("unix"), 1); }
    NoSharedMemoryFileSystem(const NoSharedMemoryFileSystem&) = delete;
    NoSharedMemoryFileSystem& operator=(const NoSharedMemoryFileSystem&) = delete;
};

// The store's commit thread opens the file once the folder opens up, and its
// note that WAL is out of reach reaches the log through a frame on the main
// thread: the log is not safe to write from another thread.
TEST(PrefsAwkwardFirstRun, NoWalOnTheFileSystemIsSaidOnceOnTheMainThread) {
    constexpr const char* kNotice = "WAL journal mode not available for ";
    TempDir dir;
    NoSharedMemoryFileSystem noShm;
    prefs_obstacles::Injected injected(dir.path(), Obstacle::ReadOnlyFolder);
    std::mutex m;
    std::vector<std::pair<std::thread::id, std::string>> written;
    Debug::Clear();
    Debug::SetSink([&](const LogEntry& e) {
        std::lock_guard lk(m);
        written.emplace_back(std::this_thread::get_id(), e.text);
    });
    struct SinkOff {
        ~SinkOff() { Debug::SetSink({}); }
    } sinkOff;  // before `written` goes, even when a check stops the test
    auto notices = [] {
        return std::count_if(Debug::Entries().begin(), Debug::Entries().end(),
                             [](const LogEntry& e) { return e.text.find(kNotice) != std::string::npos; });
    };

    SqliteStoreTimings timings;
    timings.retryEvery = std::chrono::milliseconds(20);
    std::optional<PrefsStore> store(std::in_place, OpenSqlitePrefsBackend(dir.path(), timings));
    uint64_t frame = 0;
    store->SetInt("TotalCash", 500);
    const uint64_t last = ++frame;
    store->EndFrame(last);
    EXPECT_EQ(notices(), 0);  // the start never opened the file

    injected.Set(Obstacle::None);
    ASSERT_TRUE(PlayUntil(*store, frame, [&] { return store->CommittedFrame() >= last && notices() > 0; }));
    store.reset();

    EXPECT_EQ(notices(), 1);
    for (const LogEntry& e : Debug::Entries()) {
        if (e.text.find(kNotice) != std::string::npos) {
            EXPECT_EQ(e.level, LogLevel::Warning) << e.text;
        }
    }
    for (const auto& [thread, text] : written) EXPECT_EQ(thread, std::this_thread::get_id()) << text;
    // SQLite really kept the file in its rollback journal (header byte 18: 1, WAL would be 2).
    const std::string bytes = ReadFile(dir / "prefs.sqlite");
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_EQ(bytes[18], 1);
    PrefsStore reopened(OpenSqlitePrefsBackend(dir.path()));
    EXPECT_EQ(reopened.GetInt("TotalCash"), 500);
}

}  // namespace
