#pragma once
// Saved progress in the browser: the SQLite store (and the analytics files) in a
// folder the page keeps in IndexedDB. The folder is read back before the game
// starts; after every frame whose changes SQLite committed or in which an analytics
// batch was written, a copy to IndexedDB is started in the background
// (never waited for), so a reload keeps what the last completed frame saved once
// that copy has landed. Copies never overlap: one asked for while another runs
// starts when it ends.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/prefs.h"

namespace web {

inline constexpr const char* kDataDir = "/data";
inline constexpr const char* kAnalyticsDir = "/data/analytics";

// Mounts kDataDir, fills it from IndexedDB, then calls `ready` (on a later turn of
// the browser's event loop). A failed read is logged and the game starts empty.
void LoadDataDir(std::function<void()> ready);

// The SQLite store in kDataDir (a damaged file is moved aside there, as on the desktop).
std::unique_ptr<engine::PrefsBackend> OpenStore();

// After a frame: starts a copy to IndexedDB when SQLite committed a newer frame
// or analytics were written.
void AfterFrame(engine::PrefsStore& store);

// The page is going away or hidden: copy whatever is there now.
void SaveNow();

}  // namespace web
