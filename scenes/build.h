#pragma once
// Small helpers for scene builders: objects, UI pieces and wired buttons.
// Every object gets a stable name, so its path ("Menu/MainMenu/PlayButton") is unique.
// Where UI sits and what it says comes from the scene's layout (content/ui/);
// what it does is wired here, in code, with labels derived from the bound call.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/audio.h"
#include "platform/event.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/ui_layout.h"

namespace scenes {

// What a button (or any event) calls, and how listings name it
// ("sceneSwitchManager.turnOnModule(2)").
struct Call {
    std::function<void()> fn;
    std::string label;
};

// The same for an event that hands values on (a slider's value).
template <class... Args>
struct Handler {
    std::function<void(Args...)> fn;
    std::string label;
};

namespace detail {

// "&BusSelection::onBuyButtonClick" -> "onBuyButtonClick".
std::string MemberName(const char* token);
inline std::string TargetName(const engine::Component* c) { return c->TypeName(); }
inline std::string TargetName(const engine::GameObject* g) { return g->name(); }

inline std::string ArgText(const std::string& s) { return s; }
inline std::string ArgText(const char* s) { return s; }
inline std::string ArgText(bool b) { return b ? "true" : "false"; }
template <class T>
    requires std::is_arithmetic_v<T>
std::string ArgText(T v) {
    return std::to_string(v);
}

template <class T, class... A>
std::string Label(const T* target, const char* token, const A&... args) {
    std::string s = TargetName(target) + "." + MemberName(token);
    if constexpr (sizeof...(A) > 0) {
        std::string list;
        ((list += (list.empty() ? "" : ", ") + ArgText(args)), ...);
        s += "(" + list + ")";
    }
    return s;
}

// The member may be declared in a base class of the target's (`&T::Open` in a
// template for any screen); the label names the target's own class.
template <class T, class C, class... P, class... A>
    requires std::is_base_of_v<C, T>
Call MakeCall(T* target, void (C::*method)(P...), const char* token, A... args) {
    engine::Ref<T> ref(target);
    return Call{[ref, method, args...] {
                    if (T* t = ref.get()) (t->*method)(args...);
                },
                Label(target, token, args...)};
}

template <class T, class C, class... P>
    requires std::is_base_of_v<C, T>
Handler<P...> MakeHandler(T* target, void (C::*method)(P...), const char* token) {
    engine::Ref<T> ref(target);
    return Handler<P...>{[ref, method](P... v) {
                             if (T* t = ref.get()) (t->*method)(v...);
                         },
                         Label(target, token)};
}

}  // namespace detail

}  // namespace scenes

// A member called on a scene object through a weak handle, with its label taken
// from the member itself: BIND(sw, &sceneSwitchManager::turnOnModule, 2) is
// labelled "sceneSwitchManager.turnOnModule(2)".
#define BIND(target, member, ...) ::scenes::detail::MakeCall(target, member, #member __VA_OPT__(, ) __VA_ARGS__)
// The label alone, for a wiring that does more than one call.
#define BIND_LABEL(target, member) ::scenes::detail::Label(target, #member)
// A member that takes the event's own values: BIND_EVENT(mm, &MainMenuManager::Sound).
#define BIND_EVENT(target, member) ::scenes::detail::MakeHandler(target, member, #member)

namespace scenes {

engine::GameObject* Obj(const std::string& name, engine::GameObject* parent = nullptr, bool active = true);

// Wires another call onto a button, or a call onto any event (its values ignored).
void Wire(engine::Button* b, Call call);
template <class... Args>
void Listen(engine::Event<Args...>& e, Call call) {
    auto fn = std::move(call.fn);
    e.AddListener([fn](Args...) { fn(); }, std::move(call.label));
}
template <class... Args>
void Listen(engine::Event<Args...>& e, Handler<Args...> h) {
    e.AddListener(std::move(h.fn), std::move(h.label));
}

// Shows or hides an object: wiring for a button that opens or closes a panel
// ("Menu/Garage/ControlsPanel shown").
Call SetShown(engine::GameObject* g, bool on);

// Builds UI objects from a scene's layout: each takes its rect (and its text or
// caption) from the entry keyed by its path. An object without an entry fills
// its parent and says nothing. Objects made in a loop are built through
// Item(i), which lets them share one entry: its rect stepped i times.
class UiBuilder {
public:
    explicit UiBuilder(const UiLayout& layout) : layout_(&layout) {}
    // The builder for item `index` of a row or grid.
    UiBuilder Item(int index) const {
        UiBuilder b = *this;
        b.index_ = index;
        return b;
    }

    // A screen root with a canvas (or a screen within one).
    engine::GameObject* Screen(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) const;
    // A UI object with a rect.
    engine::GameObject* Ui(const std::string& name, engine::GameObject* parent, bool active = true) const;
    // A text: its content from the layout, or `text` where other content gives it.
    engine::Text* Label(const std::string& name, engine::GameObject* parent) const;
    engine::Text* Label(const std::string& name, engine::GameObject* parent, const std::string& text) const;
    engine::Image* Picture(const std::string& name, engine::GameObject* parent, const std::string& sprite,
                           bool active = true) const;
    // A button: its caption from the layout, or `caption` where other content gives it.
    engine::Button* Btn(const std::string& name, engine::GameObject* parent, Call call, bool active = true) const;
    engine::Button* Btn(const std::string& name, engine::GameObject* parent, const std::string& caption, Call call,
                        bool active = true) const;

private:
    const UiEntry* EntryOf(engine::GameObject* g) const;
    engine::GameObject* Place(engine::GameObject* g, const UiEntry** entry = nullptr) const;
    engine::Button* MakeButton(const std::string& name, engine::GameObject* parent, const std::string* caption,
                               Call call, bool active) const;

    const UiLayout* layout_;
    int index_ = -1;
};

// Panels open over their screen: they go after its buttons, so they draw on top
// and take the taps there. Names stay; only the drawing order changes.
void RaisePanels(engine::GameObject* screen);

// A panel comes in and goes out in a fifth of a second of real time (a paused game
// too), its buttons live once it is in.
void AnimatePanel(engine::GameObject* panel);
// Wiring for a button that closes `panel`: its outro starts at once, whatever the
// game does before hiding it.
Call StartOutro(engine::GameObject* panel);

// Fills "{name}" in a button's caption with `value` ("+{coins} coins").
void FillCaption(engine::Button* b, const std::string& name, const std::string& value);

// Raises `shown` each time its object is shown: scene wiring for "when this panel opens".
class ShownHook : public engine::Component {
public:
    ENGINE_COMPONENT(ShownHook)
    engine::Event<> shown;
    void OnEnable() override { shown.Invoke(); }
};

engine::AudioSource* Sound(const std::string& name, engine::GameObject* parent, const engine::AudioClipPtr& clip,
                           bool loop = false);

}  // namespace scenes
