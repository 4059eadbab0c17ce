#pragma once
// Stopping on SIGINT and SIGTERM the same way whatever runs the frames (the
// window, the headless demo, the autopilot, a scenario): the first signal asks
// for a stop at the next frame, where the run commits, flushes and exits 0; a
// second one ends the process at once. The flag is a lock-free atomic, so the
// kernel may deliver the signal to any thread, workers included.
namespace engine::StopSignal {

// Installs the handlers; again is harmless.
void Install();
// True once a stop was asked for.
bool Requested();
// Forgets an earlier request (tests).
void Reset();

}  // namespace engine::StopSignal
