/*
 * Counts SIGINT and SIGTERM in one shared atomic, which Requested polls and the handler reads to
 * tell a first signal from a second.
 */
#include "stop_signal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace engine::StopSignal {
namespace {

std::atomic<int> g_signals{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

void OnSignal(int sig) {
    // A second Ctrl+C means now: no flushing, no destructors.
    if (g_signals.fetch_add(1, std::memory_order_relaxed) > 0) _exit(128 + sig);
}

}  // namespace

void Install() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Reads and writes cut short by the first signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool Requested() { return g_signals.load(std::memory_order_relaxed) > 0; }

void Reset() { g_signals.store(0, std::memory_order_relaxed); }

}  // namespace engine::StopSignal
