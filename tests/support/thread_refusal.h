#pragma once
// While one of these lives, new threads fail to start as on a system out of
// threads (pthread_create answers EAGAIN, std::thread throws
// std::system_error), so a test can watch a worker's fallback: every start, or
// only the next `starts` (a local server's own threads may follow).
namespace testing_support {

class ThreadsRefused {
public:
    explicit ThreadsRefused(int starts = -1);
    ~ThreadsRefused();
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;
};

}  // namespace testing_support
