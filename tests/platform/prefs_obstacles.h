#pragma once
// Awkward machines for the store's tests, made through SQLite's own file
// layer: the unix VFS lets a test replace the system calls it makes, so a full
// disk or a read-only folder looks to SQLite exactly as the real thing would
// (the same errno from the same call), but only for files in one folder.
#include <sys/types.h>

#include <filesystem>

namespace prefs_obstacles {

enum class Obstacle {
    None,
    DiskFull,        // every write and allocation fails with ENOSPC
    ReadOnlyFolder,  // opening for writing, creating and removing fail with EACCES
    IoError,         // reads and writes fail with EIO
};

// While alive, SQLite's calls on files under `dir` meet `obstacle`. One at a
// time; Set changes the obstacle (None lets everything through again).
class Injected {
public:
    Injected(std::filesystem::path dir, Obstacle obstacle);
    ~Injected();
    Injected(const Injected&) = delete;
    Injected& operator=(const Injected&) = delete;
    void Set(Obstacle obstacle);
};

// Another process holding a POSIX lock on the whole of `file`, which no
// SQLite connection can get past, not even to read. Released when destroyed.
class LockedByAnotherProcess {
public:
    explicit LockedByAnotherProcess(const std::filesystem::path& file);
    ~LockedByAnotherProcess();
    void Release();
    bool Holding() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

}  // namespace prefs_obstacles
