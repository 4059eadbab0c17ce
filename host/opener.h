#pragma once
// Opening an address the game asks for (links, mail, the store page) with the
// desktop's opener. Only http, https and mailto addresses go out, each handed to
// the opener as one argument with no shell in between; anything else is refused
// with a warning, since an address can come from remote configuration.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/android_intent.h"

namespace host {

// True for an address the opener may be given.
bool MayOpen(std::string_view url);

// What a started intent asks a share sheet to send: the text of a plain-text SEND
// intent, alone or inside a chooser. Nothing for any other intent.
std::optional<std::string> SharedText(const engine::AndroidStartedActivity& intent);

class Opener {
public:
    // `program` is found on the PATH ("xdg-open" on a desktop).
    explicit Opener(std::string program = "xdg-open") : program_(std::move(program)) {}
    ~Opener();
    // Starts the opener for an allowed address; false (and a warning) otherwise.
    bool Open(const std::string& url);
    // Collects openers that have finished.
    void Reap();

private:
    std::string program_;
    std::vector<int> running_;
};

}  // namespace host
