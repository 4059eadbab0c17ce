#pragma once
// A small bridge to the Android system's classes, enough for the share sheet:
// intents with an action, text extras and a type, a chooser around one, and the
// game's current activity to start it. Nothing is sent anywhere from here: every
// call is recorded per engine (the newest 64), and started activities wait in
// HostRequests for a host on a phone to carry out. Tests read the records.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// One call through the bridge, as the game made it.
struct AndroidCall {
    std::string className;  // of the object or class called
    std::string method;
    std::vector<std::string> args;  // texts as passed; an object argument by its class name
};

// An intent handed to startActivity, as the system would receive it.
struct AndroidStartedActivity {
    std::string intentClass;
    std::string action;
    std::vector<std::pair<std::string, std::string>> extras;
    std::string type;
    std::string chooserTitle;  // empty when the intent was not wrapped in a chooser
    std::string chosenAction;  // the action of the intent inside the chooser
};

class AndroidJavaObject {
public:
    // A new object of `className` made with no arguments.
    explicit AndroidJavaObject(std::string className);

    const std::string& className() const;
    // "setAction" and "setType" with a text.
    void Call(std::string_view method, std::string_view arg);
    // "putExtra" with a key and a text.
    void Call(std::string_view method, std::string_view key, std::string_view value);
    // "startActivity" with an intent.
    void Call(std::string_view method, const AndroidJavaObject& arg);

    // The activity the game runs in.
    static AndroidJavaObject CurrentActivity();

    struct State;

private:
    explicit AndroidJavaObject(std::shared_ptr<State> s) : state_(std::move(s)) {}
    friend class AndroidJavaClass;
    std::shared_ptr<State> state_;
};

class AndroidJavaClass {
public:
    explicit AndroidJavaClass(std::string className);
    const std::string& className() const { return name_; }
    // A static text constant of the class ("ACTION_SEND", "EXTRA_TEXT" of the intent
    // class); an unknown one reads empty, with a warning.
    std::string GetStatic(std::string_view field) const;
    // "createChooser": a chooser intent around `intent`, titled `title`.
    AndroidJavaObject CallStatic(std::string_view method, const AndroidJavaObject& intent, std::string_view title) const;

private:
    std::string name_;
};

class AndroidBridge {
public:
    static const std::vector<AndroidCall>& Calls();
    static const std::vector<AndroidStartedActivity>& StartedActivities();
};

}  // namespace engine
