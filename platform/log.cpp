#include "log.h"

#include <cstdio>

#include "time.h"

namespace engine {
namespace {
struct LogState {
    std::vector<LogEntry> entries;
    std::function<void(const LogEntry&)> sink;
    size_t capacity = 100000;
    uint64_t written = 0;
    bool echo = false;
};
LogState& State() {
    static LogState s;
    return s;
}
const char* Prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}
}  // namespace

void Debug::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    if (s.capacity && s.entries.size() >= s.capacity)
        s.entries.erase(s.entries.begin(), s.entries.begin() + static_cast<long>(s.capacity / 2));
    s.entries.push_back(LogEntry{level, std::string(text), Time::FrameCount(), ++s.written});
    const LogEntry& e = s.entries.back();
    if (s.echo) {
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    }
    if (s.sink) s.sink(e);
}

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }
const std::vector<LogEntry>& Debug::Entries() { return State().entries; }
void Debug::Clear() { State().entries.clear(); }
bool Debug::Contains(std::string_view part) {
    for (const auto& e : State().entries)
        if (e.text.find(part) != std::string::npos) return true;
    return false;
}
void Debug::SetEcho(bool on) { State().echo = on; }
void Debug::SetSink(std::function<void(const LogEntry&)> sink) { State().sink = std::move(sink); }
void Debug::SetCapacity(size_t maxEntries) { State().capacity = maxEntries; }

}  // namespace engine
