/*
 * Tests a key-value store from its plain semantics up to the death of a process in mid-write. A
 * Recorder or a memory backend first shows what reads return and which batches the store hands
 * over; the reopen tests then run over the memory and SQLite backends alike, and the rest damage,
 * lock or interrupt real SQLite files. The reopen tests write through one store, let its
 * destructor save, and compare what a second store loads from the same place. Debug::Clear goes
 * just before the step under test, so that Warnings() holds that step's messages alone. In the
 * crash test the child and Replay both run prefs_crash::WriteFrame, so a frame number fixes the
 * whole expected content.
 */
#include "platform/prefs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "platform/log.h"
#include "tests/platform/prefs_crash_sequence.h"
#include "tests/platform/prefs_test_support.h"

namespace {

using namespace engine;
using namespace prefs_test;
namespace fs = std::filesystem;

// Records what the store hands over.
struct Recorder final : PrefsBackend {
    // These point at variables of the test, because the store owns the Recorder and destroys it:
    // what the destructor hands over can be checked only if the records outlive both.
    std::vector<PrefBatch>* batches;
    int* flushes;
    Recorder(std::vector<PrefBatch>* b, int* f) : batches(b), flushes(f) {}
    // Nothing is loaded, so a store over a Recorder starts empty and whatever shows up in a batch
    // comes from the test's own writes.
    PrefMap Load() override { return {}; }
    // There is no lock here and tests read the vector while the store is alive, so Commit must
    // have run by the time EndFrame or Flush returns.
    void Commit(PrefBatch b) override { batches->push_back(std::move(b)); }
    void Flush() override { ++*flushes; }
    uint64_t CommittedFrame() const override { return 0; }
};

using Writes = std::vector<std::pair<std::string, PrefValue>>;

// ---- Semantics ------------------------------------------------------------

TEST(PrefsStore, ReadsGiveTheValueOnlyForTheStoredKind) {
    PrefsStore store(MakeMemoryPrefsBackend());
    store.SetInt("i", 7);
    store.SetFloat("f", 2.5f);
    store.SetString("s", "bus");
    // Each read twice: with the built-in default, then with the caller's
    // (-4, -4.5, "dflt"), which must come back unless the kind matches.
    struct Case { const char* key; bool has; int32_t i, iDef; float f, fDef; const char* s; const char* sDef; };
    // There is no conversion between the number kinds: the float 2.5 read as an int gives 0 or the
    // caller's -4, not 2. HasKey ignores the kind, so it is true even where two of the three
    // getters fall back to a default.
    const Case cases[] = {
        {"i", true, 7, 7, 0.0f, -4.5f, "", "dflt"},
        {"f", true, 0, -4, 2.5f, 2.5f, "", "dflt"},
        {"s", true, 0, -4, 0.0f, -4.5f, "bus", "bus"},
        {"absent", false, 0, -4, 0.0f, -4.5f, "", "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.HasKey(c.key), c.has);
        EXPECT_EQ(store.GetInt(c.key), c.i);
        EXPECT_EQ(store.GetInt(c.key, -4), c.iDef);
        EXPECT_EQ(store.GetFloat(c.key), c.f);
        EXPECT_EQ(store.GetFloat(c.key, -4.5f), c.fDef);
        EXPECT_EQ(store.GetString(c.key), c.s);
        EXPECT_EQ(store.GetString(c.key, "dflt"), c.sDef);
    }
}

// A key has one value across all kinds, not one per kind. After an int, a text and a float under
// "k", reads of the earlier kinds give the caller's default and All() has one entry rather than
// three.
TEST(PrefsStore, OverwriteWithAnotherKindReplacesTheValue) {
    PrefsStore store(MakeMemoryPrefsBackend());
    store.SetInt("k", 3);
    store.SetString("k", "three");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetString("k"), "three");
    store.SetFloat("k", 3.0f);
    EXPECT_EQ(store.GetString("k", "none"), "none");
    EXPECT_EQ(store.GetFloat("k"), 3.0f);
    EXPECT_EQ(store.All().size(), 1u);
}

TEST(PrefsStore, DeleteAllThenWritesInTheSameFrame) {
    std::vector<PrefBatch> batches;
    int flushes = 0;
    PrefsStore store(std::make_unique<Recorder>(&batches, &flushes));
    // Frame 1 puts a and b into a batch of their own, so that the erase in frame 2 has something
    // handed over earlier to remove.
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.EndFrame(1);

    store.SetInt("b", 20);  // lost with the erase
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    store.SetInt("a", 1);  // same value as before the erase: still a change
    store.SetString("c", "x");
    store.EndFrame(2);

    ASSERT_EQ(batches.size(), 2u);
    EXPECT_FALSE(batches[0].eraseAll);
    EXPECT_TRUE(batches[1].eraseAll);
    EXPECT_EQ(batches[1].frame, 2u);
    // The batch holds a flag and a list, not the order of the calls, so a backend has to apply
    // eraseAll before the writes; the other way round would wipe a and c as well. The value 20 for
    // b is in neither place.
    EXPECT_EQ(batches[1].writes, (Writes{{"a", PrefValue::Int(1)}, {"c", PrefValue::Text("x")}}));
    // Sorted gives a std::map, which keeps the comparison independent of the order in which All()
    // lists its keys.
    EXPECT_EQ(Sorted(store.All()), (std::map<std::string, PrefValue>{{"a", PrefValue::Int(1)},
                                                                       {"c", PrefValue::Text("x")}}));
}

TEST(PrefsStore, EachFrameHandsOverOnlyWhatChanged) {
    std::vector<PrefBatch> batches;
    int flushes = 0;
    PrefsStore store(std::make_unique<Recorder>(&batches, &flushes));
    store.SetFloat("volume", 0.5f);
    // Two writes to one key within a frame become one entry with the last value: batch 10 holds
    // 0.75 once and no trace of 0.5.
    store.SetFloat("volume", 0.75f);
    store.SetInt("stop", 4);
    store.EndFrame(10);
    store.EndFrame(11);  // nothing written
    store.SetFloat("volume", 0.75f);  // unchanged
    store.SetInt("stop", 4);
    store.EndFrame(12);
    store.SetFloat("volume", -0.0f);
    store.EndFrame(13);
    store.SetFloat("volume", 0.0f);  // a different float, bit for bit
    store.EndFrame(14);

    // Five EndFrame calls give three batches. Frame 11 wrote nothing and frame 12 repeated the
    // stored values, so neither reaches Commit.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].frame, 10u);
    EXPECT_EQ(batches[0].writes, (Writes{{"volume", PrefValue::Float(0.75f)}, {"stop", PrefValue::Int(4)}}));
    EXPECT_EQ(batches[1].frame, 13u);
    EXPECT_EQ(batches[2].frame, 14u);
    // -0.0f == 0.0f is true in C++, so a float comparison here would accept the wrong zero; only
    // +0.0f has all bits clear. The same equality is why the store must compare bits to notice
    // frame 14's change.
    EXPECT_EQ(std::bit_cast<uint32_t>(batches[2].writes.at(0).second.f), 0u);
}

TEST(PrefsStore, FlushAndDestructorHandOverTheUnendedFrame) {
    std::vector<PrefBatch> batches;
    int flushes = 0;
    {
        PrefsStore store(std::make_unique<Recorder>(&batches, &flushes));
        store.SetInt("a", 1);
        store.EndFrame(5);
        store.SetInt("b", 2);
        store.Flush();
        EXPECT_EQ(flushes, 1);
        store.SetInt("c", 3);
    }
    // The destructor hands over c and then flushes, which makes the second flush. The three
    // batches are a, b and c, one each, since a batch that was handed over is not sent again.
    EXPECT_EQ(flushes, 2);
    ASSERT_EQ(batches.size(), 3u);
    // Mid-frame changes go under the last ended frame, never a future one.
    EXPECT_EQ(batches[1].frame, 5u);
    EXPECT_EQ(batches[1].writes, (Writes{{"b", PrefValue::Int(2)}}));
    EXPECT_EQ(batches[2].writes, (Writes{{"c", PrefValue::Int(3)}}));
}

TEST(PlayerPrefs, ForwardsToTheCurrentStoreAndIsInertWithout) {
    // The current store is shared by the whole process. One left behind by another test would
    // receive the writes below, so the test stops here if there is one.
    ASSERT_EQ(PrefsStore::Current(), nullptr);
    // Without a store a write is dropped, not queued: once a store becomes current further down,
    // it still has no such key.
    PlayerPrefs::SetInt("dropped", 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("dropped"));
    EXPECT_EQ(PlayerPrefs::GetInt("dropped", 9), 9);
    EXPECT_EQ(PlayerPrefs::GetFloat("dropped", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("dropped", "d"), "d");
    {
        PrefsStore store(MakeMemoryPrefsBackend());
        PrefsStore::SetCurrent(&store);
        PlayerPrefs::SetInt("i", 1);
        PlayerPrefs::SetFloat("f", 2.0f);
        PlayerPrefs::SetString("s", "x");
        EXPECT_EQ(store.GetInt("i"), 1);
        EXPECT_EQ(PlayerPrefs::GetFloat("f"), 2.0f);
        EXPECT_EQ(PlayerPrefs::GetString("s"), "x");
        EXPECT_FALSE(store.HasKey("dropped"));
        PlayerPrefs::DeleteAll();
        EXPECT_TRUE(store.All().empty());
    }
    // A destroyed store does not stay current.
    EXPECT_EQ(PrefsStore::Current(), nullptr);
}

// ---- Durability, for both backends ----------------------------------------

class PrefsReopen : public testing::TestWithParam<const char*> {
protected:
    // The parameter is a const char*, and comparing two of those would compare addresses; the
    // string_view makes it a comparison of text.
    bool Sqlite() const { return GetParam() == std::string_view("sqlite"); }
    std::unique_ptr<PrefsBackend> Open() {
        // Each test calls Open twice and both calls must reach the same storage: the same folder
        // for SQLite, the same shared map for memory. Nothing in the fixture makes nested/data, so
        // opening has to create missing folders too.
        return Sqlite() ? OpenSqlitePrefsBackend(dir_.path() / "nested" / "data") : MakeMemoryPrefsBackend(shared_);
    }
    void SetUp() override { Debug::Clear(); }
    // This runs after the test body's stores are destroyed, so a warning logged while they close
    // fails the test as well.
    void TearDown() override { EXPECT_EQ(Warnings(), std::vector<std::string>{}); }

    TempDir dir_;
    // Plays the part of the disk for the memory backend: it outlives each store, and starts empty
    // for each test because the fixture is built anew.
    std::shared_ptr<PrefMap> shared_ = std::make_shared<PrefMap>();
};

TEST_P(PrefsReopen, TheStateOfTheLastFrameSurvives) {
    PrefMap before;
    {
        PrefsStore store(Open());
        store.SetInt("erased", 1);
        store.SetString("kind", "text first");
        store.EndFrame(1);
        store.DeleteAll();
        store.SetInt("kind", -7);
        store.SetInt("min", INT32_MIN);
        store.SetInt("max", INT32_MAX);
        store.SetFloat("neg zero", -0.0f);
        store.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        // A NaN is unequal to itself, so the comparison of whole maps after reopening can hold
        // only if PrefValue does not compare floats with plain ==.
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetFloat("inf", -std::numeric_limits<float>::infinity());
        store.SetString("empty", "");
        // The lengths are given because a plain char* would end at the zero byte, leaving the key
        // "nul" and the value "a".
        store.SetString(std::string_view("nul\0key", 7), std::string_view("a\0b", 3));
        // The literal is split after each escape because a hex escape takes every hex digit that
        // follows: the b of "berlandstra" and the last e would otherwise be read as part of the
        // number.
        store.SetString("unicode", "Haltestelle \xC3\x9C" "berlandstra\xC3\x9F" "e");
        store.EndFrame(2);
        store.SetFloat("speed", 12.25f);
        store.EndFrame(3);
        store.Flush();
        EXPECT_EQ(store.CommittedFrame(), 3u);
        before = store.All();
    }
    PrefsStore reopened(Open());
    EXPECT_FALSE(reopened.HasKey("erased"));
    EXPECT_EQ(reopened.GetInt("kind"), -7);
    EXPECT_EQ(Sorted(reopened.All()), Sorted(before));
    // Ten keys written after the erase in frame 2, plus "speed" from frame 3. The count catches a
    // key lost before the copy was taken, which would be absent from both sides of the comparison
    // above.
    EXPECT_EQ(reopened.All().size(), 11u);
}

TEST_P(PrefsReopen, WritesNotYetEndedAreSavedOnDestruction) {
    {
        PrefsStore store(Open());
        // Neither EndFrame nor Flush is called, so the destructor alone can save this value.
        store.SetInt("late", 5);
    }
    PrefsStore reopened(Open());
    EXPECT_EQ(reopened.GetInt("late"), 5);
}

INSTANTIATE_TEST_SUITE_P(Backends, PrefsReopen, testing::Values("memory", "sqlite"),
                         [](const auto& info) { return std::string(info.param); });

// ---- SQLite: damaged files and failed commits -----------------------------

// A store written by us, then a b-tree page overwritten.
void MakeDamagedStore(const fs::path& dir) {
    {
        PrefsStore store(OpenSqlitePrefsBackend(dir));
        // Enough keys to make the file span more than three pages, so that there is a third one to
        // damage.
        for (int i = 0; i < 300; ++i) store.SetInt("key" + std::to_string(i), i);
    }
    std::string bytes = ReadFile(dir / "prefs.sqlite");
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // With 4096-byte pages the third starts at byte 8192, and this overwrites bytes 8292 to 8591.
    // The start of the page, with its header, stays as it was, so the damage lies in the content.
    std::fill(bytes.begin() + 2 * 4096 + 100, bytes.begin() + 2 * 4096 + 400, '\x37');
    WriteFile(dir / "prefs.sqlite", bytes);
}

struct Damage {
    const char* name;
    std::function<void(const fs::path& dir)> make;
};

// gtest finds this by argument type when it prints a parameter; without it, messages would show
// the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class PrefsDamagedFile : public testing::TestWithParam<Damage> {};

TEST_P(PrefsDamagedFile, IsMovedAsideAndTheStoreStartsEmpty) {
    TempDir dir;
    GetParam().make(dir.path());
    // Both files are read before the store opens, because opening is what moves them away.
    const std::string original = ReadFile(dir / "prefs.sqlite");
    const std::string originalWal = ReadFile(dir / "prefs.sqlite-wal");
    Debug::Clear();
    {
        PrefsStore store(OpenSqlitePrefsBackend(dir.path()));
        EXPECT_TRUE(store.All().empty());
        store.SetInt("fresh", 1);
    }
    // SQLite may drop companions it finds useless when it closes the file;
    // whatever is left of them moves along under the same name.
    const auto moved = MovedAside(dir.path());
    ASSERT_GE(moved.size(), 1u);
    // Needs MovedAside to list the main file ahead of its companions, whose expected names are
    // built from this one. The bytes must match in full: moving aside keeps the damaged data as it
    // was found.
    EXPECT_EQ(ReadFile(moved[0]), original);
    for (size_t i = 1; i < moved.size(); ++i)
        EXPECT_TRUE(moved[i] == moved[0].string() + "-wal" || moved[i] == moved[0].string() + "-shm") << moved[i];
    if (!originalWal.empty()) {
        // The old log must not stay beside the fresh database under the name SQLite looks for.
        EXPECT_NE(ReadFile(dir / "prefs.sqlite-wal"), originalWal);
    }
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(moved[0].string()), std::string::npos) << warnings[0];

    // The fresh file is a working store.
    Debug::Clear();
    PrefsStore reopened(OpenSqlitePrefsBackend(dir.path()));
    EXPECT_EQ(Sorted(reopened.All()), (std::map<std::string, PrefValue>{{"fresh", PrefValue::Int(1)}}));
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
}

// Each entry leaves something unusable at prefs.sqlite in an empty folder, and its name becomes
// the test's suffix. In the last case that is a directory, with a child inside so that it cannot
// be removed as an empty one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrefsDamagedFile,
    testing::Values(
        Damage{"Garbage",
               [](const fs::path& d) {
                   // A repeatable pattern: byte 0 is 0, byte 1 is 7919 % 251 = 138, and so on,
                   // which is not how a SQLite header begins. The largest product, 4095 * 7919, is
                   // about 32 million and fits an int.
                   std::string junk;
                   for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 251);
                   WriteFile(d / "prefs.sqlite", junk);
                   WriteFile(d / "prefs.sqlite-wal", "not a log either");
               }},
        Damage{"WrongColumns",
               [](const fs::path& d) {
                   // A well-formed database with a table of the expected name. SQLite has no
                   // complaint about it, so it takes a look at the columns to reject it.
                   MakeDatabase(d / "prefs.sqlite", "CREATE TABLE prefs(name TEXT, data BLOB); "
                                                    "INSERT INTO prefs VALUES('a', x'00');");
               }},
        Damage{"ForeignTable",
               [](const fs::path& d) {
                   MakeDatabase(d / "prefs.sqlite", "CREATE TABLE routes(id INTEGER PRIMARY KEY, stops TEXT);");
               }},
        Damage{"DamagedPage", [](const fs::path& d) { MakeDamagedStore(d); }},
        // The schema format number in the header: SQLite answers "unsupported
        // file format", which is no machine's fault.
        Damage{"ChangedHeader",
               [](const fs::path& d) {
                   { PrefsStore(OpenSqlitePrefsBackend(d)).SetInt("TotalCash", 700); }
                   // The temporary store above is destroyed at its semicolon, so its value has
                   // been saved and the file closed before the bytes are read and changed.
                   std::string bytes = ReadFile(d / "prefs.sqlite");
                   ASSERT_GT(bytes.size(), 100u);
                   bytes[47] = 9;  // the low byte of a big-endian 4
                   WriteFile(d / "prefs.sqlite", bytes);
               }},
        Damage{"Directory", [](const fs::path& d) { fs::create_directories(d / "prefs.sqlite" / "x"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsSqlite, DamagedFilesMovedAsideNeverOverwriteEachOther) {
    TempDir dir;
    for (int round = 0; round < 3; ++round) {
        // The round number makes each content different, and the rounds follow each other at once,
        // so the names chosen for moved files must differ even when hardly any time has passed.
        WriteFile(dir / "prefs.sqlite", "garbage " + std::to_string(round) + std::string(600, '!'));
        PrefsStore store(OpenSqlitePrefsBackend(dir.path()));
        EXPECT_TRUE(store.All().empty());
    }
    const auto moved = MovedAside(dir.path());
    ASSERT_EQ(moved.size(), 3u);
    std::set<std::string> contents;
    for (const auto& p : moved) contents.insert(ReadFile(p));
    EXPECT_EQ(contents.size(), 3u);
}

TEST(PrefsSqlite, TablesSqliteAddsItselfAreNotTakenForDamage) {
    TempDir dir;
    {
        PrefsStore store(OpenSqlitePrefsBackend(dir.path()));
        store.SetInt("kept", 1);
    }
    // ANALYZE makes SQLite add its own sqlite_stat1 table to the file, so a check for foreign
    // tables has to let such names through.
    MakeDatabase(dir / "prefs.sqlite", "ANALYZE");
    Debug::Clear();
    PrefsStore reopened(OpenSqlitePrefsBackend(dir.path()));
    EXPECT_EQ(reopened.GetInt("kept"), 1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
}

// A store whose key index holds records that point past their cell: the
// quick check passes and every row reads, but each write fails as corrupt.
void DamageKeyIndex(const fs::path& file) {
    int root = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        // SQLite names the index behind a table's first unique constraint this way. If the query
        // fails or finds no row, root stays 0 and the assertion below stops the test.
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_prefs_1'", -1, &q,
                           nullptr);
        if (sqlite3_step(q) == SQLITE_ROW) root = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
    ASSERT_GT(root, 1);
    std::string bytes = ReadFile(file);
    // SQLite counts pages from 1, so root 3, for example, starts at byte 8192.
    const size_t page = 4096 * static_cast<size_t>(root - 1);
    ASSERT_GE(bytes.size(), page + 4096);
    // SQLite stores these numbers high byte first. Each char goes through unsigned char, since a
    // signed one above 127 would spread its sign over the high bits.
    auto u16 = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                                           static_cast<unsigned char>(bytes[at + 1])); };
    ASSERT_EQ(bytes[page], '\x0a');  // an index leaf: the few keys fit one page
    for (size_t cell = 0, cells = u16(page + 3); cell < cells; ++cell) {
        // Cell: payload size, then the record: header size, the key's serial type.
        const size_t at = page + u16(page + 8 + 2 * cell);
        // Text of n bytes has serial type 13 + 2n, so 127 means (127 - 13) / 2 = 57 bytes. The
        // payload and header sizes take one byte each for such short keys, which puts the type at
        // offset 2.
        bytes[at + 2] = 127;  // a 57-byte text where a few bytes lie
    }
    WriteFile(file, bytes);
}

TEST(PrefsSqlite, DamageFoundByAWriteMovesTheFileAsideAndKeepsEveryValue) {
    TempDir dir;
    {
        PrefsStore store(OpenSqlitePrefsBackend(dir.path()));
        store.SetInt("TotalCash", 12345);
        store.SetInt("DayLevelsCompleted", 4);
        store.SetString("ProfileName", "Ada");
    }
    DamageKeyIndex(dir / "prefs.sqlite");
    const std::string damaged = ReadFile(dir / "prefs.sqlite");
    Debug::Clear();
    {
        PrefsStore store(OpenSqlitePrefsBackend(dir.path()));
        ASSERT_EQ(store.GetInt("TotalCash"), 12345);
        // Opening and reading did not notice the damage, so the file is still in place; the move
        // has to come from the write that follows.
        EXPECT_TRUE(MovedAside(dir.path()).empty());
        store.SetInt("TotalCash", 12445);
        store.EndFrame(1);
        store.Flush();
        // One Flush covers the failed write, the move and the new file: frame 1 counts as durable
        // when it returns.
        EXPECT_EQ(store.CommittedFrame(), 1u);
        store.SetInt("LevelsCompleted", 5);
        store.EndFrame(2);
    }
    const auto moved = MovedAside(dir.path());
    ASSERT_GE(moved.size(), 1u);
    EXPECT_EQ(ReadFile(moved[0]), damaged);
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find(moved[0].string()), std::string::npos) << warnings[0];

    Debug::Clear();
    PrefsStore reopened(OpenSqlitePrefsBackend(dir.path()));
    // DayLevelsCompleted and ProfileName were not written in the second session, so they can be
    // here only if the new file received everything the store had loaded, not just the batch that
    // failed.
    EXPECT_EQ(Sorted(reopened.All()), (std::map<std::string, PrefValue>{{"DayLevelsCompleted", PrefValue::Int(4)},
                                                                        {"LevelsCompleted", PrefValue::Int(5)},
                                                                        {"ProfileName", PrefValue::Text("Ada")},
                                                                        {"TotalCash", PrefValue::Int(12445)}}));
    reopened.SetInt("TotalCash", 1);
    reopened.Flush();
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
}

TEST(PrefsSqlite, AFailedCommitIsReportedOnTheMainThreadAndRetried) {
    TempDir dir;
    PrefsStore store(OpenSqlitePrefsBackend(dir.path()));
    store.SetInt("saved", 1);
    store.EndFrame(1);
    store.Flush();

    // Another connection holds the write lock past the busy timeout.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, without waiting for a first write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Debug::Clear();
    store.SetInt("later", 2);
    store.EndFrame(2);
    store.Flush();
    // Flush comes back although the commit failed, and the durable frame stays at 1 instead of
    // claiming frame 2.
    EXPECT_EQ(store.CommittedFrame(), 1u);
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("locked"), std::string::npos) << warnings[0];

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Nothing new was written since the failure, so this succeeds only because the store kept
    // frame 2's changes to try again.
    store.Flush();
    EXPECT_EQ(store.CommittedFrame(), 2u);

    PrefsStore reopened(OpenSqlitePrefsBackend(dir.path()));
    EXPECT_EQ(reopened.GetInt("later"), 2);
}

// ---- Crash: SIGKILL mid-write leaves one whole frame ----------------------

// What the store holds after frame n, by replaying the child's writes.
class Replay {
public:
    // Moves forward from where the last call stopped: At(40) and then At(55) replays frames 41 to
    // 55. A smaller n starts over from an empty map, as a frame cannot be undone. The returned
    // reference shows the new state after the next call.
    const PrefMap& At(uint64_t n) {
        if (n < at_) *this = Replay{};
        for (; at_ < n;) prefs_crash::WriteFrame(*this, ++at_);
        return map_;
    }
    // The setters mirror the store's, which is what lets the WriteFrame template run on this
    // class. insert_or_assign replaces a value of another kind, as the "mixed" key needs on every
    // frame.
    void SetInt(const std::string& k, int32_t v) { map_.insert_or_assign(k, PrefValue::Int(v)); }
    void SetFloat(const std::string& k, float v) { map_.insert_or_assign(k, PrefValue::Float(v)); }
    void SetString(const std::string& k, std::string v) { map_.insert_or_assign(k, PrefValue::Text(std::move(v))); }
    void DeleteAll() { map_.clear(); }

private:
    PrefMap map_;
    uint64_t at_ = 0;
};

// Reads the frame numbers the child reported until `until` or end of pipe;
// keeps the newest in `last`. Returns false at end of pipe.
bool ReadReports(int fd, std::chrono::steady_clock::time_point until, uint64_t& last) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // The time left is worked out anew on each pass, so reports and interruptions do not
        // extend the deadline. It is held at 0 or more because poll takes a negative timeout as
        // wait forever.
        int r = poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (r == 0) return true;
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        uint64_t buf[64];
        ssize_t got = read(fd, buf, sizeof buf);
        if (got <= 0) return false;
        // Writes of one number are atomic on a pipe, so reads come whole.
        for (ssize_t i = 0; i < got / 8; ++i) last = std::max(last, buf[i]);
    }
}

TEST(PrefsCrash, AKilledWriterLeavesExactlyOneWholeFrame) {
    TempDir dir;
    const uint64_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> delayMs(0, 150);
    Replay replay;
    uint64_t stored = 0;  // the frame the store held after the last round

    // A few kills in the suite; scripts/soak asks for 200 (PREFS_CRASH_ROUNDS).
    const char* asked = std::getenv("PREFS_CRASH_ROUNDS");
    // Text that is not a number makes atoi return 0, which still gives one round.
    const int rounds = asked ? std::max(1, std::atoi(asked)) : 6;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The read end closes when the child program starts; the write end must stay open across
        // exec, as its number is the child's second argument.
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);  // no allocating after fork
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl(PREFS_CRASH_CHILD, PREFS_CRASH_CHILD, dir.path().c_str(), fd.c_str(), nullptr);
            // Leaves without running the exit handlers copied from the parent. The status then
            // shows a normal exit, which the check for SIGKILL below reports.
            _exit(127);
        }
        // While the parent held a write end, the pipe would never report its end, and the last
        // read after the kill would wait its full five seconds.
        close(fds[1]);

        // Kill only once something is durable, at a random moment after that.
        uint64_t reported = 0;
        const auto start = std::chrono::steady_clock::now();
        while (reported == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            if (!ReadReports(fds[0], std::chrono::steady_clock::now() + std::chrono::milliseconds(5), reported)) break;
        const int delay = delayMs(rng);
        // Serves as the random wait, and keeps the pipe drained meanwhile.
        ReadReports(fds[0], std::chrono::steady_clock::now() + std::chrono::milliseconds(delay), reported);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // The child may have reported more just before it died. Those numbers are still in the
        // pipe and raise the bar for what the store must hold.
        ReadReports(fds[0], std::chrono::steady_clock::now() + std::chrono::seconds(5), reported);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own: " << status;
        // The child goes on from the stored frame, so the first number it can report is stored +
        // 1; each round has to make progress.
        ASSERT_GT(reported, stored) << "the child never reported a commit";

        Debug::Clear();
        PrefsStore store(OpenSqlitePrefsBackend(dir.path()));
        EXPECT_EQ(Warnings(), std::vector<std::string>{});
        EXPECT_EQ(MovedAside(dir.path()), std::vector<fs::path>{});
        const auto frame = static_cast<uint64_t>(store.GetInt("frame"));
        // More than reported is fine, since a commit can finish just before the kill with no time
        // to report it. Less would mean that a frame called durable was lost.
        ASSERT_GE(frame, reported) << "delay " << delay << " ms";
        ASSERT_EQ(Sorted(store.All()), Sorted(replay.At(frame))) << "frame " << frame;
        stored = frame;
    }
}

}  // namespace
