#pragma once
// Asynchronous answers of the client libraries (remote configuration, the
// dependency check, analytics, later the ads SDK), as the game sees them.
//
// A Task is pending until its source completes, faults (with an error text) or
// is cancelled. Completion never happens inside the caller's own call: the
// simulated services and the worker threads hand their answers to the engine's
// main-thread queue, which delivers them at one point of the frame (after the
// components' Update, before timed sequences resume). A continuation attached
// with ContinueWithOnMainThread runs at that point too, on the main thread, in
// the order the answers arrived; attached to a task that has already ended, it
// runs at the next delivery point, never at once.
//
// Continuations that name a scene object hold a weak handle (engine::Ref): the
// queue outlives scenes, not the other way round.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

enum class TaskStatus : uint8_t { Pending, Completed, Faulted, Canceled };

// Work handed to the main thread. Post and PostAt are for the main thread; a
// worker thread posts through its Inbox, which stays safe to use after the
// engine is gone (its posts are then dropped).
class MainThreadQueue {
public:
    class Inbox {
    public:
        void Post(std::function<void()> fn);

    private:
        friend class MainThreadQueue;
        std::mutex mutex_;
        std::vector<std::function<void()>> items_;
        bool closed_ = false;
    };

    MainThreadQueue();
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // The running engine's queue, made on first use.
    static MainThreadQueue& Current();

    // At the next delivery point.
    void Post(std::function<void()> fn);
    // At the first delivery point at or after `realTime` (the engine's real clock).
    void PostAt(double realTime, std::function<void()> fn);
    std::shared_ptr<Inbox> WorkerInbox() const { return inbox_; }

    // The delivery point: runs what is due, in order of due time, then of posting.
    // Work posted while it runs waits for the next frame. The engine calls it once
    // a frame; benchmarks call it directly.
    void Deliver();
    // Posted work not yet delivered (timed work included).
    size_t PendingCount() const;

private:
    struct Item {
        double due;
        uint64_t order;
        std::function<void()> fn;
    };
    std::vector<Item> timed_;  // kept sorted by (due, order)
    std::vector<Item> batch_;  // reused by Deliver
    uint64_t nextOrder_ = 1;
    bool delivering_ = false;
    std::shared_ptr<Inbox> inbox_;
};

namespace detail {

// A continuation gets the core it waited on, so it holds no reference to it while
// it waits: a task that never ends leaves no cycle behind.
struct TaskCoreBase;
using Continuation = std::function<void(const std::shared_ptr<TaskCoreBase>&)>;

struct TaskCoreBase {
    TaskStatus status = TaskStatus::Pending;
    std::string error;
    std::vector<Continuation> continuations;
};

// Marks the end and queues the continuations for the delivery point.
bool Finish(const std::shared_ptr<TaskCoreBase>& core, TaskStatus s, std::string err);

template <class T>
struct TaskCore : TaskCoreBase {
    T result{};
};

void QueueContinuation(const std::shared_ptr<TaskCoreBase>& core, Continuation fn);

}  // namespace detail

using Unit = std::monostate;

template <class T = Unit>
class Task {
public:
    Task() = default;

    TaskStatus Status() const { return core_ ? core_->status : TaskStatus::Canceled; }
    // Ended in any way: completed, faulted or cancelled.
    bool IsCompleted() const { return Status() != TaskStatus::Pending; }
    bool IsCompletedSuccessfully() const { return Status() == TaskStatus::Completed; }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    // The result once completed; a default value otherwise.
    const T& Result() const {
        static const T empty{};
        return core_ && core_->status == TaskStatus::Completed ? core_->result : empty;
    }
    // Why it faulted or was cancelled; empty otherwise.
    const std::string& Error() const {
        static const std::string none;
        return core_ ? core_->error : none;
    }

    // Runs `fn(task)` on the main thread once this task has ended. The returned
    // task completes when `fn` has run (it never faults: `fn` must not throw).
    Task<Unit> ContinueWithOnMainThread(std::function<void(const Task&)> fn) const;

    explicit operator bool() const { return static_cast<bool>(core_); }

private:
    template <class U>
    friend class TaskCompletionSource;
    template <class U>
    friend class Task;
    explicit Task(std::shared_ptr<detail::TaskCore<T>> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::TaskCore<T>> core_;
};

// The producing side. Each Set... is for the main thread (the delivery point or a
// simulation's step); only the first one counts, and it returns whether it did.
template <class T = Unit>
class TaskCompletionSource {
public:
    TaskCompletionSource() : core_(std::make_shared<detail::TaskCore<T>>()) {}
    Task<T> task() const { return Task<T>(core_); }

    bool SetResult(T value = T{}) {
        if (core_->status != TaskStatus::Pending) return false;
        core_->result = std::move(value);
        return detail::Finish(core_, TaskStatus::Completed, {});
    }
    bool SetException(std::string error) { return detail::Finish(core_, TaskStatus::Faulted, std::move(error)); }
    bool SetCanceled(std::string why = "cancelled") { return detail::Finish(core_, TaskStatus::Canceled, std::move(why)); }

private:
    std::shared_ptr<detail::TaskCore<T>> core_;
};

template <class T>
Task<Unit> Task<T>::ContinueWithOnMainThread(std::function<void(const Task&)> fn) const {
    TaskCompletionSource<Unit> next;
    if (!core_) {
        next.SetCanceled("no task");
        return next.task();
    }
    detail::QueueContinuation(core_, [fn = std::move(fn), next](const std::shared_ptr<detail::TaskCoreBase>& core) mutable {
        if (fn) fn(Task(std::static_pointer_cast<detail::TaskCore<T>>(core)));
        next.SetResult();
    });
    return next.task();
}

// A task that has already ended; its continuations still wait for the delivery point.
template <class T>
Task<T> CompletedTask(T value) {
    TaskCompletionSource<T> s;
    s.SetResult(std::move(value));
    return s.task();
}

}  // namespace engine
