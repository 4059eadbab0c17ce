/* The headless game under node links the desktop host, whose address opener
   starts a program; emscripten's C library has no process spawning, and a
   headless run opens no addresses anyway. This answers "not supported". */
#include <errno.h>
#include <spawn.h>

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    (void)pid, (void)file, (void)actions, (void)attr, (void)argv, (void)envp;
    return ENOSYS;
}
