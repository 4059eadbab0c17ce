#pragma once
// The engine's debug log. Texts are data, never format strings, and every
// entry is one line: control characters in a text are written escaped.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel : uint8_t { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
    uint64_t frame;  // frame count when written
    // Counts every line ever written, from 1; survives Clear and the capacity
    // trim, so a reader can tell which lines are new since it last looked.
    uint64_t sequence = 0;
};

class Debug {
public:
    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Every line written since the last Clear, oldest first.
    static const std::vector<LogEntry>& Entries();
    static void Clear();
    // True when some line since the last Clear contains `part`.
    static bool Contains(std::string_view part);

    // Echo to stderr as lines are written (the command-line tool turns this on).
    static void SetEcho(bool on);
    // An extra sink, e.g. a host's console. Empty function removes it.
    static void SetSink(std::function<void(const LogEntry&)> sink);
    // Keep at most this many entries (oldest dropped); 0 = unbounded.
    static void SetCapacity(size_t maxEntries);
};

// Text from outside the game's code (stored values, content files, remote
// answers, scenario lines) as a log line quotes it: in double quotes, at most
// `maxBytes` of it (whole UTF-8 characters) followed by "... (N bytes)" when
// cut, with control characters, quotes, backslashes and bytes that are not
// UTF-8 escaped. So a 10 MB value gives a short line and junk stays off the
// terminal.
std::string LogQuote(std::string_view text, size_t maxBytes = 64);

}  // namespace engine
