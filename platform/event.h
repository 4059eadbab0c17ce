#pragma once
// Multicast events with subscription tokens. A listener that names a scene
// object holds a weak handle to it (see Bind), so an event raised after the
// object is gone does nothing for it.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "object.h"

namespace engine {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    // `label` names the call for listings ("GameManager.StartButtonFun").
    uint64_t AddListener(Fn fn, std::string label = {}) {
        slots_.push_back(Slot{next_, std::move(fn), std::move(label)});
        return next_++;
    }
    void RemoveListener(uint64_t token) {
        for (auto& s : slots_)
            if (s.token == token) s.fn = nullptr;
        Prune();
    }
    void RemoveAllListeners() {
        for (auto& s : slots_) s.fn = nullptr;
        Prune();
    }
    // Listeners added while raising wait for the next raise; removed ones are skipped.
    void Invoke(Args... args) {
        ++depth_;
        const size_t n = slots_.size();
        for (size_t i = 0; i < n; ++i) {
            if (!slots_[i].fn) continue;
            Fn fn = slots_[i].fn;  // the listener may remove itself
            fn(args...);
        }
        --depth_;
        Prune();
    }
    size_t ListenerCount() const {
        size_t k = 0;
        for (auto& s : slots_) k += static_cast<bool>(s.fn);
        return k;
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (auto& s : slots_)
            if (s.fn) out.push_back(s.label);
        return out;
    }

private:
    struct Slot {
        uint64_t token;
        Fn fn;
        std::string label;
    };
    void Prune() {
        if (depth_ > 0) return;
        std::erase_if(slots_, [](const Slot& s) { return !s.fn; });
    }
    std::vector<Slot> slots_;
    uint64_t next_ = 1;
    int depth_ = 0;
};

// A call on a scene object through a weak handle: does nothing once it is gone.
template <class T, class... P, class... A>
std::function<void()> Bind(T* target, void (T::*method)(P...), A... args) {
    Ref<T> ref(target);
    return [ref, method, args...]() {
        if (T* t = ref.get()) (t->*method)(args...);
    };
}

}  // namespace engine
