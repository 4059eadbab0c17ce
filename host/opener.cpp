/*
 * Hands web and mail addresses to an external program and keeps track of the processes it starts.
 * Open checks the address with MayOpen, spawns the program and remembers its process id; Reap must
 * be called from time to time to collect the ones that have ended, which would otherwise stay as
 * zombies. SharedText is separate and only reads the text out of an Android send intent.
 */
#include "host/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>

#include "platform/log.h"

extern char** environ;

namespace host {

namespace {

// Only `s` is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool MayOpen(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;  // no control characters or newlines
    if (StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "http://"))
        return url.size() > url.find("//") + 2;  // a host after the scheme
    if (StartsWithNoCase(url, "mailto:")) return url.size() > 7;
    return false;
}

std::optional<std::string> SharedText(const engine::AndroidStartedActivity& intent) {
    constexpr std::string_view kSend = "android.intent.action.SEND";
    // With a chooser title the intent wraps another, so the action to test is the chosen one.
    const bool send = intent.chooserTitle.empty() ? intent.action == kSend : intent.chosenAction == kSend;
    if (!send || intent.type != "text/plain") return std::nullopt;
    for (const auto& [key, value] : intent.extras)
        if (key == "android.intent.extra.TEXT") return value;
    return std::nullopt;
}

bool Opener::Open(const std::string& url) {
    if (!MayOpen(url)) {
        engine::Debug::LogWarning("Not opening the address: only http, https and mailto addresses are opened");
        return false;
    }
    // The address is one argument of its own: no shell ever reads it.
    std::string prog = program_;
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) {
        engine::Debug::LogWarning("Could not start " + program_ + " to open the address");
        return false;
    }
    running_.push_back(pid);
    return true;
}

void Opener::Reap() {
    for (size_t i = 0; i < running_.size();) {
        int status = 0;
        // Zero means still running. An ended process and a failed call both drop the entry: the
        // last one fills its slot, and `i` stays put so that one is checked too.
        if (waitpid(running_[i], &status, WNOHANG) != 0) {
            running_[i] = running_.back();
            running_.pop_back();
        } else {
            ++i;
        }
    }
}

Opener::~Opener() {
    for (int pid : running_) {
        int status = 0;
        waitpid(pid, &status, WNOHANG);  // never hold up quitting for a browser
    }
}

}  // namespace host
