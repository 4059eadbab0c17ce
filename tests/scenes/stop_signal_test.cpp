// Ctrl+C or SIGTERM stops the game the same way in every mode it runs
// headless: at the next frame, with everything played so far saved, and
// status 0.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs.h"
#include "platform/stop_signal.h"
#include "tests/platform/prefs_obstacles.h"
#include "tests/platform/prefs_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Child {
    pid_t pid = -1;
    fs::path errFile;

    // The game with `args`, its error stream into a file.
    Child(const std::vector<std::string>& args, fs::path err) : errFile(std::move(err)) {
        std::vector<std::string> all{BUSGAME_EXE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string errPath = errFile.string();  // no allocating after fork
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(null, 1);
            dup2(e, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    // The exit status, or -1 when it did not exit by itself within `limit`.
    int Wait(std::chrono::seconds limit) {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        int st = 0;
        while (waitpid(pid, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
                return -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct Mode {
    const char* name;
    std::vector<std::string> args;  // after --headless --quiet --data-dir D
    int signal;
    const char* savedKey;  // a key the run writes early
};

void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

class StopSignalTest : public testing::TestWithParam<Mode> {};

TEST_P(StopSignalTest, StopsAtTheNextFrameWithProgressSaved) {
    const Mode& m = GetParam();
    prefs_test::TempDir dir;
    // Far longer than the test waits: only the signal ends it.
    std::ofstream(dir / "long.scenario") << "set-pref Marker int 7\nwait 3600\nwait 3600\nwait 3600\nwait 3600\n";
    std::vector<std::string> args{"--headless", "--quiet", "--data-dir", dir.path().string()};
    for (const std::string& a : m.args) args.push_back(a == "SCRIPT" ? (dir / "long.scenario").string() : a);
    Child game(args, dir / "err.txt");
    ASSERT_GT(game.pid, 0);
    std::this_thread::sleep_for(700ms);
    kill(game.pid, m.signal);
    EXPECT_EQ(game.Wait(30s), 0);
    const std::string err = prefs_test::ReadFile(dir / "err.txt");
    EXPECT_NE(err.find("stopped by a signal"), std::string::npos) << err;
    engine::PrefsStore store(engine::OpenSqlitePrefsBackend(dir.path()));
    EXPECT_TRUE(store.HasKey(m.savedKey)) << m.savedKey;
}

INSTANTIATE_TEST_SUITE_P(Modes, StopSignalTest,
                         testing::Values(Mode{"Script", {"--script", "SCRIPT"}, SIGINT, "Marker"},
                                         Mode{"ScriptTerminated", {"--script", "SCRIPT"}, SIGTERM, "Marker"},
                                         Mode{"Autoplay", {"--autoplay", "--levels", "1-40"}, SIGINT, "TotalCash"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The demo waits for a store another program holds: a Ctrl+C ends the wait
// at once, with nothing written over the store.
TEST(StopSignal, EndsTheDemosWaitForTheStore) {
    prefs_test::TempDir dir;
    { engine::PrefsStore(engine::OpenSqlitePrefsBackend(dir.path())).SetInt("TotalCash", 900); }
    const std::string before = prefs_test::ReadFile(dir / "prefs.sqlite");
    prefs_obstacles::LockedByAnotherProcess locked(dir / "prefs.sqlite");
    ASSERT_TRUE(locked.Holding());
    Child game({"--headless", "--quiet", "--data-dir", dir.path().string()}, dir / "err.txt");
    std::this_thread::sleep_for(1500ms);
    kill(game.pid, SIGINT);
    EXPECT_EQ(game.Wait(10s), 0) << prefs_test::ReadFile(dir / "err.txt");
    locked.Release();
    EXPECT_EQ(prefs_test::ReadFile(dir / "prefs.sqlite"), before);
}

// A second signal does not wait for the first stop to finish.
TEST(StopSignal, ASecondSignalEndsTheProcessAtOnce) {
    const pid_t pid = fork();
    if (pid == 0) {
        engine::StopSignal::Install();
        raise(SIGINT);
        if (!engine::StopSignal::Requested()) _exit(3);
        raise(SIGINT);
        _exit(0);  // not reached
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGINT);
}

}  // namespace
