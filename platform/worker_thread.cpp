/*
 * Turns a refused thread start into a logged warning and a false return, so the caller can fall
 * back to its own thread.
 */
#include "worker_thread.h"

#include <string>
#include <system_error>

#include "log.h"

namespace engine {

bool StartWorkerThread(std::thread& thread, std::function<void()> body, std::string_view what) {
    try {
        // `thread` must come in not joinable, since assigning over a running thread ends the
        // program; a failed start throws before the assignment and leaves it untouched.
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error& e) {
        Debug::LogWarning(std::string(what) + ": no thread could be started (" + e.what() +
                          "); working on the main thread instead");
        return false;
    }
}

}  // namespace engine
