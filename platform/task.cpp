/*
 * Carries answers to the main thread and runs them at a single delivery point. Worker posts wait
 * in the mutex-guarded inbox, main-thread posts in the sorted timed_ list; Deliver merges the
 * first into the second and runs whatever is due. Finish and QueueContinuation post task
 * continuations to this same queue instead of calling them.
 */
#include "task.h"

#include <algorithm>
#include <iterator>

#include "engine.h"
#include "time.h"

namespace engine {

namespace {
// Real time is summed from frame steps; a due time set from the same sums must
// not miss its frame by a rounding error.
constexpr double kDueEpsilon = 1e-9;
}  // namespace

void MainThreadQueue::Inbox::Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (!closed_) items_.push_back(std::move(fn));
}

MainThreadQueue::MainThreadQueue() : inbox_(std::make_shared<Inbox>()) {}

// Workers may still share the inbox after the queue is gone; closing it under the lock makes their
// later posts do nothing.
MainThreadQueue::~MainThreadQueue() {
    std::lock_guard lock(inbox_->mutex_);
    inbox_->closed_ = true;
    inbox_->items_.clear();
}

MainThreadQueue& MainThreadQueue::Current() {
    return RunningEngine().GetOrAddService<MainThreadQueue>();
}

void MainThreadQueue::Post(std::function<void()> fn) { PostAt(Time::RealTime(), std::move(fn)); }

void MainThreadQueue::PostAt(double realTime, std::function<void()> fn) {
    // The rising order number breaks ties: with 1.0 and 2.0 queued, a new 1.0 lands between them,
    // behind the earlier 1.0.
    Item item{realTime, nextOrder_++, std::move(fn)};
    auto at = std::upper_bound(timed_.begin(), timed_.end(), item, [](const Item& a, const Item& b) {
        return a.due < b.due || (a.due == b.due && a.order < b.order);
    });
    timed_.insert(at, std::move(item));
}

void MainThreadQueue::Deliver() {
    // Answers from worker threads join the timed work as due now.
    {
        std::vector<std::function<void()>> arrived;
        {
            std::lock_guard lock(inbox_->mutex_);
            // Swapping keeps the lock short, so workers are not held up while the items are sorted
            // in.
            arrived.swap(inbox_->items_);
        }
        for (auto& fn : arrived) Post(std::move(fn));
    }
    const double now = Time::RealTime() + kDueEpsilon;
    size_t due = 0;
    while (due < timed_.size() && timed_[due].due <= now) ++due;
    if (due == 0) return;
    // Taken out first: what runs may post more, which waits for the next frame.
    if (delivering_) return;
    // A nested Deliver returns above, because refilling batch_ would break the loop walking it.
    delivering_ = true;
    batch_.assign(std::make_move_iterator(timed_.begin()), std::make_move_iterator(timed_.begin() + static_cast<long>(due)));
    timed_.erase(timed_.begin(), timed_.begin() + static_cast<long>(due));
    for (Item& item : batch_)
        if (item.fn) item.fn();
    batch_.clear();
    delivering_ = false;
}

size_t MainThreadQueue::PendingCount() const {
    std::lock_guard lock(inbox_->mutex_);
    return timed_.size() + inbox_->items_.size();
}

namespace detail {

bool Finish(const std::shared_ptr<TaskCoreBase>& core, TaskStatus s, std::string err) {
    // Only the first end counts; a later one leaves status and error as they are.
    if (core->status != TaskStatus::Pending) return false;
    core->status = s;
    core->error = std::move(err);
    if (!core->continuations.empty()) {
        MainThreadQueue& q = MainThreadQueue::Current();
        for (auto& fn : core->continuations) q.Post([fn = std::move(fn), core] { fn(core); });
        core->continuations.clear();
    }
    return true;
}

void QueueContinuation(const std::shared_ptr<TaskCoreBase>& core, Continuation fn) {
    // An ended task's list has already been handed over by Finish, so a continuation added there
    // would never run.
    if (core->status == TaskStatus::Pending)
        core->continuations.push_back(std::move(fn));
    else
        MainThreadQueue::Current().Post([fn = std::move(fn), core] { fn(core); });
}

}  // namespace detail

}  // namespace engine
