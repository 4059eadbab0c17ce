/*
 * Replaces the system calls that SQLite's unix VFS makes with hooks that either fail as the chosen
 * obstacle demands or pass through to the saved originals. The hooks share one process-wide State:
 * calls that take a path are matched against the folder prefix, and calls that take a descriptor
 * against the set that the open and close hooks maintain. Injected sets the folder and the
 * obstacle, and its first use installs the hooks for the rest of the process. The file lock works
 * without any hook: a forked child takes it and keeps it until it is killed.
 */
#include "tests/platform/prefs_obstacles.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_set>

namespace prefs_obstacles {
namespace {

using OpenFn = int (*)(const char*, int, int);
using CloseFn = int (*)(int);
using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using FallocateFn = int (*)(int, off_t, off_t);
using UnlinkFn = int (*)(const char*);
using MkdirFn = int (*)(const char*, mode_t);

// The calls as they were before Install. An entry stays null where SQLite has no such call, and
// its hook is then not installed, so no hook calls through a null entry.
struct Real {
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    ReadFn read = nullptr;
    PreadFn pread = nullptr, pread64 = nullptr;
    WriteFn write = nullptr;
    PwriteFn pwrite = nullptr, pwrite64 = nullptr;
    FallocateFn fallocate = nullptr;
    UnlinkFn unlink = nullptr;
    MkdirFn mkdir = nullptr;
};

// The hooks run on the store's commit thread as well as the test's.
struct State {
    // Guards dir and inDir. The obstacle is atomic instead, so Set and the hooks need no lock for
    // it.
    std::mutex m;
    std::string dir;                // with a trailing slash; empty = none
    std::unordered_set<int> inDir;  // descriptors SQLite opened under dir
    std::atomic<Obstacle> obstacle{Obstacle::None};
    Real real;
    bool installed = false;
};

// The hooks are plain functions with no context argument, so they can reach their state only
// through a global like this one.
State& S() {
    static State s;
    return s;
}

// The trailing slash keeps neighbours out: with dir "/tmp/a/", "/tmp/a/prefs.sqlite" matches and
// "/tmp/ab/x" does not. An empty dir needs its own test, because every path starts with the empty
// string.
bool Under(const char* path) {
    std::lock_guard lk(S().m);
    return path && !S().dir.empty() && std::string_view(path).starts_with(S().dir);
}

bool Tracked(int fd) {
    std::lock_guard lk(S().m);
    return S().inDir.count(fd) != 0;
}

Obstacle Now() { return S().obstacle.load(); }

int Fail(int err) {
    errno = err;
    return -1;
}

int HookOpen(const char* path, int flags, int mode) {
    const bool under = Under(path);
    // O_RDONLY has none of these bits, so a purely reading open still succeeds and an existing
    // store can be loaded from the read-only folder.
    if (under && Now() == Obstacle::ReadOnlyFolder && (flags & (O_WRONLY | O_RDWR | O_CREAT)))
        return Fail(EACCES);
    int fd = S().real.open(path, flags, mode);
    if (fd >= 0) {
        std::lock_guard lk(S().m);
        // The kernel reuses descriptor numbers, so a file opened elsewhere must also clear any old
        // entry under its number.
        if (under) S().inDir.insert(fd);
        else S().inDir.erase(fd);
    }
    return fd;
}

int HookClose(int fd) {
    {
        // Forget the number before closing it. Once closed, another thread's open may get the same
        // number, and a late erase would drop that new file's entry.
        std::lock_guard lk(S().m);
        S().inDir.erase(fd);
    }
    return S().real.close(fd);
}

// Which errno a data call on `fd` meets, 0 for none.
int ReadError(int fd) { return Now() == Obstacle::IoError && Tracked(fd) ? EIO : 0; }
// A read-only folder lets these calls through: permission is checked at open, so a descriptor that
// was already writable goes on working.
int WriteError(int fd) {
    if (!Tracked(fd)) return 0;
    switch (Now()) {
        case Obstacle::DiskFull: return ENOSPC;
        case Obstacle::IoError: return EIO;
        default: return 0;
    }
}

ssize_t HookRead(int fd, void* b, size_t n) {
    if (int e = ReadError(fd)) return Fail(e);
    return S().real.read(fd, b, n);
}
ssize_t HookPread(int fd, void* b, size_t n, off_t o) {
    if (int e = ReadError(fd)) return Fail(e);
    return S().real.pread(fd, b, n, o);
}
ssize_t HookPread64(int fd, void* b, size_t n, off_t o) {
    if (int e = ReadError(fd)) return Fail(e);
    return S().real.pread64(fd, b, n, o);
}
ssize_t HookWrite(int fd, const void* b, size_t n) {
    if (int e = WriteError(fd)) return Fail(e);
    return S().real.write(fd, b, n);
}
ssize_t HookPwrite(int fd, const void* b, size_t n, off_t o) {
    if (int e = WriteError(fd)) return Fail(e);
    return S().real.pwrite(fd, b, n, o);
}
ssize_t HookPwrite64(int fd, const void* b, size_t n, off_t o) {
    if (int e = WriteError(fd)) return Fail(e);
    return S().real.pwrite64(fd, b, n, o);
}
// posix_fallocate reports its error as the return value.
int HookFallocate(int fd, off_t o, off_t n) {
    if (int e = WriteError(fd)) return e;
    return S().real.fallocate(fd, o, n);
}
int HookUnlink(const char* path) {
    if (Under(path) && Now() == Obstacle::ReadOnlyFolder) return Fail(EACCES);
    return S().real.unlink(path);
}
int HookMkdir(const char* path, mode_t mode) {
    if (Under(path) && Now() == Obstacle::ReadOnlyFolder) return Fail(EACCES);
    return S().real.mkdir(path, mode);
}

template <class Fn>
void Hook(sqlite3_vfs* vfs, const char* name, Fn& real, Fn hook) {
    // Must be filled before the hook goes in, since the hook calls through it from then on.
    real = reinterpret_cast<Fn>(vfs->xGetSystemCall(vfs, name));
    if (!real) return;  // this build of SQLite does not make that call
    vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(hook));
}

// Once per process, before SQLite opens anything the tests watch: from then
// on every descriptor is tracked, so an obstacle can also meet a store that
// was opened before it appeared.
void Install() {
    State& s = S();
    // A second round would fetch the hooks themselves as the originals, and each would then call
    // itself without end.
    if (s.installed) return;
    sqlite3_initialize();
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    // The system call members exist only from version 3 of the VFS structure, so the version is
    // tested before the pointer is read.
    if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall) std::abort();
    Real& r = s.real;
    Hook(vfs, "open", r.open, &HookOpen);
    Hook(vfs, "close", r.close, &HookClose);
    Hook(vfs, "read", r.read, &HookRead);
    Hook(vfs, "pread", r.pread, &HookPread);
    Hook(vfs, "pread64", r.pread64, &HookPread64);
    Hook(vfs, "write", r.write, &HookWrite);
    Hook(vfs, "pwrite", r.pwrite, &HookPwrite);
    Hook(vfs, "pwrite64", r.pwrite64, &HookPwrite64);
    Hook(vfs, "fallocate", r.fallocate, &HookFallocate);
    Hook(vfs, "unlink", r.unlink, &HookUnlink);
    Hook(vfs, "mkdir", r.mkdir, &HookMkdir);
    s.installed = true;
}

}  // namespace

// Build this before opening the store, even with Obstacle::None: a descriptor is tracked only if
// it was opened while dir was set.
Injected::Injected(std::filesystem::path dir, Obstacle obstacle) {
    Install();
    std::string d = dir.string();
    if (!d.ends_with('/')) d += '/';
    {
        std::lock_guard lk(S().m);
        S().dir = std::move(d);
    }
    Set(obstacle);
}

Injected::~Injected() {
    // The hooks stay installed. With no obstacle and no folder they only pass calls on.
    Set(Obstacle::None);
    std::lock_guard lk(S().m);
    S().dir.clear();
}

void Injected::Set(Obstacle obstacle) { S().obstacle.store(obstacle); }

// POSIX locks belong to a process and never conflict within it, so a lock taken here would not
// stop SQLite in the same process. On failure pid_ stays -1 and Holding() is false.
LockedByAnotherProcess::LockedByAnotherProcess(const std::filesystem::path& file) {
    int ready[2];
    if (pipe(ready) != 0) return;
    const std::string path = file.string();  // no allocating after fork
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        int fd = open(path.c_str(), O_RDWR);
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;  // start 0, length 0: the whole file and beyond
        if (fd < 0 || fcntl(fd, F_SETLKW, &l) != 0) _exit(1);
        char c = 1;
        // Sent only after the lock is granted, so the parent's read doubles as the wait for it.
        if (write(ready[1], &c, 1) != 1) _exit(1);
        // Parent gone (a crashed test): do not hold the lock forever.
        for (int i = 0; i < 600 && getppid() != 1; ++i) sleep(1);
        // _exit skips the exit handlers and static destructors copied from the test process.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before reporting ends the read below
    // with 0 instead of leaving it blocked.
    close(ready[1]);
    char c = 0;
    if (pid > 0 && read(ready[0], &c, 1) == 1) pid_ = pid;
    else if (pid > 0) waitpid(pid, nullptr, 0);
    close(ready[0]);
}

LockedByAnotherProcess::~LockedByAnotherProcess() { Release(); }

// The kernel drops the lock when the child dies, and waitpid returns only after that, so the file
// is free on return. Resetting pid_ makes a second call, such as the destructor's, do nothing.
void LockedByAnotherProcess::Release() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace prefs_obstacles
