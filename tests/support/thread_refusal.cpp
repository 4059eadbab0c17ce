#include "tests/support/thread_refusal.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {
std::atomic<int> g_refused{0};  // starts still to refuse; negative: all
}  // namespace

// The test program's own pthread_create comes before the C library's, so
// std::thread reaches this one.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Real = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_create"));
    for (int left = g_refused.load(); left != 0;)
        if (left < 0 || g_refused.compare_exchange_weak(left, left - 1)) return EAGAIN;
    return real(thread, attr, start, arg);
}

namespace testing_support {

ThreadsRefused::ThreadsRefused(int starts) { g_refused.store(starts); }
ThreadsRefused::~ThreadsRefused() { g_refused.store(0); }

}  // namespace testing_support
