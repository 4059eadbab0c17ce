#pragma once
// Shared by the services tests: a harness on a fresh engine, log counting, and
// ticking until a worker thread's answer has landed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/log.h"
#include "platform/task.h"
#include "tests/support/harness.h"

namespace testing_support {

inline int LogCount(std::string_view part) {
    int n = 0;
    for (const engine::LogEntry& e : engine::Debug::Entries()) n += e.text.find(part) != std::string::npos;
    return n;
}

// Position of the first log line containing `part`, or -1.
inline int LogIndex(std::string_view part) {
    const auto& all = engine::Debug::Entries();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].text.find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// Ticks frames, letting worker threads run, until `task` has ended or `wallSeconds` pass.
template <class T>
bool TickUntilDone(Harness& h, const engine::Task<T>& task, double wallSeconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
        h.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return task.IsCompleted();
}

}  // namespace testing_support
