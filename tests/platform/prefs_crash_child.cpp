// Writes frame after frame into the SQLite store in argv[1] until killed,
// telling the parent through file descriptor argv[2] each frame number that
// CommittedFrame reports durable.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/prefs.h"
#include "tests/platform/prefs_crash_sequence.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int fd = std::atoi(argv[2]);
    engine::PrefsStore store(engine::OpenSqlitePrefsBackend(argv[1]));
    // Go on from the durable state an earlier run left behind.
    auto n = static_cast<uint64_t>(store.GetInt("frame"));
    uint64_t reported = 0;
    // Never outlive a parent that failed to kill us.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
        ++n;
        prefs_crash::WriteFrame(store, n);
        store.EndFrame(n);
        const uint64_t committed = store.CommittedFrame();
        if (committed > reported) {
            if (write(fd, &committed, sizeof committed) != sizeof committed) return 3;
            reported = committed;
        }
        // Bursts of frames with short gaps, so kills land both mid-burst and
        // while the commit thread is alone.
        if (n % 4 == 0) usleep(100);
    }
    return 4;
}
