/*
 * Keeps log entries in one process-wide LogState and hands each to stderr and an installed sink.
 * Log, LogWarning and LogError funnel into Write, which makes room, cuts an overlong text, escapes
 * control characters, stores the entry, then echoes and forwards that stored entry. LogQuote
 * stands apart: callers pass text through it while building a line, and it shares AppendEscaped
 * with Write.
 */
#include "log.h"

#include <algorithm>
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
// Built on first use, so logging works even from another file's static initialiser.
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
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

void AppendEscaped(std::string& out, unsigned char c) {
    constexpr const char* kHex = "0123456789abcdef";
    switch (c) {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// The length of the well-formed UTF-8 character at s[i], 0 if there is none.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes 0x80 to 0xc1 and above 0xf4 cannot start a character and give 0; 0xe2, for example,
    // gives 3.
    size_t n = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
    const auto c1 = static_cast<unsigned char>(n > 1 ? s[i + 1] : 0);
    // Overlong forms, surrogates and beyond U+10FFFF.
    if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 > 0x9f) || (c == 0xf0 && c1 < 0x90) || (c == 0xf4 && c1 > 0x8f))
        return 0;
    return n;
}

}  // namespace

std::string LogQuote(std::string_view text, size_t maxBytes) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = Utf8Length(text, i);
        // The limit counts input bytes, so escapes can make the result longer. With maxBytes 4,
        // "abc" plus a 2-byte character stops at i = 3, because 3 + 2 > 4.
        if (i + std::max<size_t>(n, 1) > maxBytes) break;
        const auto c = static_cast<unsigned char>(text[i]);
        // A malformed byte is consumed alone, so decoding picks up again at the very next byte.
        if (n == 0 || IsControl(c)) {
            AppendEscaped(out, c);
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out.append(text.substr(i, n));
        i += n;
    }
    out += '"';
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

void Debug::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    // Dropping half at once keeps the costly shift rare: at 100000 entries the oldest 50000 go,
    // and the next 50000 writes need no trim.
    if (s.capacity && s.entries.size() >= s.capacity)
        s.entries.erase(s.entries.begin(), s.entries.begin() + static_cast<long>(s.capacity / 2));
    // A backstop for a caller that forgot to quote: no entry floods the log.
    constexpr size_t kMaxLine = 4096;
    // Declared outside the block because `text` may view it until the end of the function.
    std::string cut;
    if (text.size() > kMaxLine) {
        // text[keep] is the first byte left out. A 3-byte character starting at 4095 has a
        // continuation byte at 4096, so the cut moves back to 4095.
        size_t keep = kMaxLine;
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xc0) == 0x80) --keep;  // whole characters
        cut = std::string(text.substr(0, keep)) + "... (" + std::to_string(text.size()) + " bytes)";
        text = cut;
    }
    std::string line(text);
    // Tabs stay as they are, and bytes from 0x80 up do not count as control characters, so UTF-8
    // passes unchanged.
    if (std::any_of(line.begin(), line.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)) && c != '\t'; })) {
        line.clear();
        for (unsigned char c : text) {
            if (IsControl(c) && c != '\t') AppendEscaped(line, c);
            else line += static_cast<char>(c);
        }
    }
    s.entries.push_back(LogEntry{level, std::move(line), Time::FrameCount(), ++s.written});
    const LogEntry& e = s.entries.back();
    if (s.echo) {
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(e.text.size()), e.text.data());
    }
    if (s.sink) s.sink(e);
}

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }
// This is the live vector: a later Write or Clear can invalidate references and iterators into it.
const std::vector<LogEntry>& Debug::Entries() { return State().entries; }
void Debug::Clear() { State().entries.clear(); }
bool Debug::Contains(std::string_view part) {
    for (const auto& e : State().entries)
        if (e.text.find(part) != std::string::npos) return true;
    return false;
}
void Debug::SetEcho(bool on) { State().echo = on; }
void Debug::SetSink(std::function<void(const LogEntry&)> sink) { State().sink = std::move(sink); }
// Takes effect at the next Write; entries already held stay until then.
void Debug::SetCapacity(size_t maxEntries) { State().capacity = maxEntries; }

}  // namespace engine
