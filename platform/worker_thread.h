#pragma once
// Starting a worker thread that may not start: a system out of threads (or
// out of memory) refuses it with std::system_error. Rather than end the game,
// the caller then does the work on the main thread.
#include <functional>
#include <string_view>
#include <thread>

namespace engine {

// Starts `body` on `thread` and returns true; or logs one warning naming `what`
// (and that its work is done on the main thread) and returns false, leaving
// `thread` not joinable. Main thread only: it may write the log.
bool StartWorkerThread(std::thread& thread, std::function<void()> body, std::string_view what);

}  // namespace engine
