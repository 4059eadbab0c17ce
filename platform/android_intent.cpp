/*
 * Imitates the slice of Android's Java classes that a share sheet needs, with plain C++ state in
 * place of real Java calls. An object is a shared State that setAction, setType and putExtra fill
 * in; createChooser makes a second State that points at the first, and startActivity flattens the
 * two into one record. That record goes to the host's intent queue and to a per-engine list kept
 * beside a log of calls. A method the bridge doesn't know is logged as well, then answered with a
 * warning.
 */
#include "platform/android_intent.h"

#include "platform/per_engine.h"
#include "platform/log.h"
#include "platform/present.h"

namespace engine {

namespace {

constexpr std::string_view kIntentClass = "android.content.Intent";

struct BridgeState {
    std::vector<AndroidCall> calls;
    std::vector<AndroidStartedActivity> started;
};

// The records are for tests reading the newest calls; a long run keeps only these many.
constexpr size_t kKept = 64;

template <class T>
void Keep(std::vector<T>& list, T item) {
    // Dropping the front before appending holds the list at 64, oldest first: the 65th item pushes
    // out the first.
    if (list.size() >= kKept) list.erase(list.begin());
    list.push_back(std::move(item));
}

BridgeState& Bridge() { return PerEngine<BridgeState>(); }

void Record(const std::string& cls, std::string_view method, std::vector<std::string> args) {
    Keep(Bridge().calls, AndroidCall{cls, std::string(method), std::move(args)});
}

}  // namespace

// Held through a shared_ptr, so copies of an AndroidJavaObject share one state: an extra put
// through a copy shows on the original too.
struct AndroidJavaObject::State {
    std::string className;
    std::string action, type, chooserTitle;
    std::vector<std::pair<std::string, std::string>> extras;
    std::shared_ptr<State> wrapped;  // the intent inside a chooser
};

AndroidJavaObject::AndroidJavaObject(std::string className) : state_(std::make_shared<State>()) {
    state_->className = std::move(className);
    Record(state_->className, "<init>", {});
}

const std::string& AndroidJavaObject::className() const { return state_->className; }

void AndroidJavaObject::Call(std::string_view method, std::string_view arg) {
    // Logged before the name is checked, so a misspelt method still appears in the records.
    Record(state_->className, method, {std::string(arg)});
    if (method == "setAction")
        state_->action = arg;
    else if (method == "setType")
        state_->type = arg;
    else
        Debug::LogWarning("Android bridge: no method " + std::string(method) + " with a text on " + state_->className);
}

void AndroidJavaObject::Call(std::string_view method, std::string_view key, std::string_view value) {
    Record(state_->className, method, {std::string(key), std::string(value)});
    if (method == "putExtra")
        state_->extras.emplace_back(key, value);
    else
        Debug::LogWarning("Android bridge: no method " + std::string(method) + " with two texts on " + state_->className);
}

void AndroidJavaObject::Call(std::string_view method, const AndroidJavaObject& arg) {
    Record(state_->className, method, {arg.className()});
    if (method != "startActivity") {
        Debug::LogWarning("Android bridge: no method " + std::string(method) + " with an object on " + state_->className);
        return;
    }
    const State& s = *arg.state_;
    // Takes copies, so changing the intent after startActivity doesn't alter what was recorded or
    // queued.
    AndroidStartedActivity a{s.className, s.action, s.extras, s.type, s.chooserTitle, {}};
    if (s.wrapped) {
        // What the chooser offers is the wrapped intent; keep its contents.
        a.extras = s.wrapped->extras;
        a.type = s.wrapped->type;
        // The outer action stays the chooser's own. A shared text reads action CHOOSER with
        // chosenAction SEND; a bare intent leaves chosenAction empty.
        a.chosenAction = s.wrapped->action;
    }
    // The queue is served first because the next line moves the record away.
    HostRequests::Get().intents.Push(a);
    Keep(Bridge().started, std::move(a));
}

AndroidJavaObject AndroidJavaObject::CurrentActivity() {
    // Fills the state directly through the private constructor, so no constructor call is recorded
    // for the activity.
    auto s = std::make_shared<State>();
    s->className = "android.app.Activity";
    return AndroidJavaObject(std::move(s));
}

AndroidJavaClass::AndroidJavaClass(std::string className) : name_(std::move(className)) {}

std::string AndroidJavaClass::GetStatic(std::string_view field) const {
    Record(name_, "getStatic", {std::string(field)});
    if (name_ == kIntentClass) {
        if (field == "ACTION_SEND") return "android.intent.action.SEND";
        if (field == "ACTION_CHOOSER") return "android.intent.action.CHOOSER";
        if (field == "EXTRA_TEXT") return "android.intent.extra.TEXT";
        if (field == "EXTRA_SUBJECT") return "android.intent.extra.SUBJECT";
    }
    Debug::LogWarning("Android bridge: no constant " + std::string(field) + " on " + name_);
    return {};
}

AndroidJavaObject AndroidJavaClass::CallStatic(std::string_view method, const AndroidJavaObject& intent,
                                               std::string_view title) const {
    Record(name_, method, {intent.className(), std::string(title)});
    auto s = std::make_shared<AndroidJavaObject::State>();
    // An unknown method still returns an object with the class's name, but with no action and
    // nothing wrapped, so the caller can go on.
    s->className = name_;
    if (method == "createChooser" && name_ == kIntentClass) {
        s->action = "android.intent.action.CHOOSER";
        s->chooserTitle = title;
        // Shares the intent's state instead of copying it: an extra put on the intent after this
        // call still shows when the chooser is started.
        s->wrapped = intent.state_;
    } else {
        Debug::LogWarning("Android bridge: no static method " + std::string(method) + " on " + name_);
    }
    return AndroidJavaObject(std::move(s));
}

// The reference shows the live list, so the next recorded call can move or drop its elements.
const std::vector<AndroidCall>& AndroidBridge::Calls() { return Bridge().calls; }
const std::vector<AndroidStartedActivity>& AndroidBridge::StartedActivities() { return Bridge().started; }

}  // namespace engine
