#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Coroutine Blink() {
//       co_await WaitSeconds{2};          // game time
//       co_await WaitRealSeconds{5};      // real time
//       co_await WaitUntil{[&] { return ready; }};  // tested once per frame
//       co_await NextFrame{};
//       co_await OtherSequence();         // runs it to its end, then goes on
//   }
//   StartCoroutine(Blink());
//
// A wait set in one frame is first tested in the next. A sequence ends when its
// owner's object is destroyed or deactivated, or when stopped through its handle;
// its frame is destroyed then, so its locals' destructors run.
#include <coroutine>
#include <cstdint>
#include <utility>

namespace engine {

enum class WaitKind : uint8_t { Frame, GameTime, RealTime, Condition };

struct SequenceState {
    uint64_t id = 0;
    WaitKind kind = WaitKind::Frame;
    uint64_t setFrame = 0;  // frame in which the current wait began
    double until = 0;
    bool (*cond)(void*) = nullptr;
    void* condCtx = nullptr;
    std::coroutine_handle<> root, leaf;
    bool running = false, cancelled = false, finished = false;
};

class Coroutine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        SequenceState* seq = nullptr;
        std::coroutine_handle<> parent;
        Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };

    Coroutine() = default;
    explicit Coroutine(Handle h) : h_(h) {}
    Coroutine(Coroutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Coroutine& operator=(Coroutine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Coroutine() { Reset(); }

    Handle Release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

    // co_await a nested sequence: it starts at once and the caller resumes when it ends.
    struct NestedAwaiter;
    NestedAwaiter operator co_await() &&;

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_{};
};

struct Coroutine::NestedAwaiter {
    Coroutine child;
    bool await_ready() noexcept { return !child.h_ || child.h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        auto& cp = child.h_.promise();
        cp.seq = parent.promise().seq;
        cp.parent = parent;
        cp.seq->leaf = child.h_;
        return child.h_;
    }
    void await_resume() noexcept {}
};
inline Coroutine::NestedAwaiter Coroutine::operator co_await() && { return NestedAwaiter{std::move(*this)}; }

namespace detail {
uint64_t CurrentFrame();
double CurrentGameTime();
double CurrentRealTime();
}  // namespace detail

// Suspends until `seconds` of game time have passed (stands still at time scale 0).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) const noexcept {
        SequenceState* s = h.promise().seq;
        s->kind = WaitKind::GameTime;
        s->until = detail::CurrentGameTime() + seconds;
        s->setFrame = detail::CurrentFrame();
    }
    void await_resume() const noexcept {}
};

// Suspends until `seconds` of real time have passed, whatever the time scale.
struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) const noexcept {
        SequenceState* s = h.promise().seq;
        s->kind = WaitKind::RealTime;
        s->until = detail::CurrentRealTime() + seconds;
        s->setFrame = detail::CurrentFrame();
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) const noexcept {
        SequenceState* s = h.promise().seq;
        s->kind = WaitKind::Frame;
        s->setFrame = detail::CurrentFrame();
    }
    void await_resume() const noexcept {}
};

// Suspends until the predicate holds; tested once per frame, from the next frame on.
template <class F>
struct WaitUntil {
    F pred;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) noexcept {
        SequenceState* s = h.promise().seq;
        s->kind = WaitKind::Condition;
        s->cond = [](void* self) { return static_cast<bool>(static_cast<WaitUntil*>(self)->pred()); };
        s->condCtx = this;
        s->setFrame = detail::CurrentFrame();
    }
    void await_resume() const noexcept {}
};
template <class F>
WaitUntil(F) -> WaitUntil<F>;

// Ids of running sequences; empty (0) until one is started.
struct CoroutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const CoroutineHandle&) const = default;
};

}  // namespace engine
