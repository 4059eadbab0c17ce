// The scenario runner: reads a script line by line and dispatches each command
// through the command table; also the core commands (time, taps, the store,
// the log, scenes, driving) and the helpers every command set shares.
#include "app/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>

#include "app/autopilot.h"
#include "platform/ad_network.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/stop_signal.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace app {

using namespace engine;
using namespace scenario;

// ---- Helpers for handlers --------------------------------------------------

namespace scenario {

namespace {

// Scales with the expected number once that passes 1 and stays fixed below it: expecting 250 lets
// the stored value be 0.025 off, expecting 0.5 only 0.0001.
constexpr float kFloatTolerance = 1e-4f;

// Marks that can break a line or turn the rest of it around in a terminal.
bool IsInvisibleMark(uint32_t cp) {
    // In order: the C1 controls, the left-to-right and right-to-left marks, the line and paragraph
    // separators, the direction embeddings and overrides, the isolates, and the byte order mark.
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 if broken.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    // Read as unsigned, since plain char may be signed and bytes from 0x80 up would then compare
    // as negative.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only begin overlong forms. They fall through to
    // the 0 below, as do stray continuation bytes and anything above F4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;  // overlong
        if (lead == 0xED) hi = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
        // After F0 a second byte under 0x90 would be overlong; after F4 one over 0x8F would pass
        // U+10FFFF, the last code point.
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the loop, which reads n bytes without looking at the end of the text again.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char c = b(k);
        if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For E2 82 AC the code point goes 0x2, 0x82,
        // 0x20AC, the euro sign.
        cp = (cp << 6) | (c & 0x3F);
    }
    return n;
}

// The escaped text and whether it was cut.
std::pair<std::string, bool> Escape(std::string_view s, size_t limit) {
    // The limit counts characters of the source, not bytes written: a line break is one though it
    // prints as two, and so is a whole UTF-8 sequence.
    std::string out;
    out.reserve(std::min(s.size(), limit) + 8);
    size_t chars = 0, i = 0;
    char buf[16];
    while (i < s.size()) {
        // Tested only while text remains, so a text of exactly limit characters comes back whole
        // and unmarked. A limit of npos is never reached.
        if (chars == limit) return {out, true};
        ++chars;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            uint32_t cp = 0;
            const size_t n = DecodeUtf8(s, i, cp);
            // Only the one bad byte is escaped and the scan moves on by one, so a good character
            // right after it is still read as such.
            if (n == 0) {
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                if (IsInvisibleMark(cp)) {
                    std::snprintf(buf, sizeof buf, "\\u{%04x}", static_cast<unsigned>(cp));
                    out += buf;
                } else {
                    out.append(s.substr(i, n));
                }
                // Steps over the whole sequence; the continue keeps the single-byte step at the
                // foot of the loop from being added to it.
                i += n;
                continue;
            }
        }
        ++i;
    }
    return {out, false};
}

}  // namespace

// The result is a view into the caller's text, so it lives no longer than that does. Text of
// nothing but blanks gives an empty view.
std::string_view Trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const size_t b = s.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// Cuts at the first space or tab and trims the rest: "set-pref  name text Bob" gives "set-pref"
// and "name text Bob". With one word the second part is empty, which handlers use to tell that an
// argument was left out.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view s) {
    s = Trim(s);
    const size_t end = s.find_first_of(" \t");
    if (end == std::string_view::npos) return {s, {}};
    return {s.substr(0, end), Trim(s.substr(end))};
}

// The mirror of SplitWord: "Big Red Button 3" gives "Big Red Button" and "3". A lone word lands in
// the second part, not the first.
std::pair<std::string_view, std::string_view> SplitLastWord(std::string_view s) {
    s = Trim(s);
    const size_t start = s.find_last_of(" \t");
    if (start == std::string_view::npos) return {{}, s};
    return {Trim(s.substr(0, start)), s.substr(start + 1)};
}

// The dots appear only when something was cut. Passing npos as the limit gives the whole text,
// escaped onto one line.
std::string Excerpt(std::string_view s, size_t limit) {
    auto [text, cut] = Escape(s, limit);
    return cut ? text + "..." : text;
}

// The dots of a cut text go outside the closing quote, so they can't be mistaken for dots that
// belong to the text itself.
std::string Quote(std::string_view s) {
    auto [text, cut] = Escape(s, kQuoteLimit);
    return '"' + text + (cut ? "\"..." : "\"");
}

std::string Found(std::string_view s) { return s.empty() ? std::string("nothing") : Quote(s); }

// Adds a plain "s" for any number but 1, so 0 gives "0 lines"; it suits only nouns with a regular
// plural.
std::string Count(long long n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// to_chars without a precision writes the shortest digits that read back as the same float,
// whatever the locale: 0.1f shows as 0.1, not 0.100000001.
std::string FormatFloat(float f) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, p) : std::string("?");
}

// Two NaNs count as equal here, unlike with ==, so a script can expect a stored NaN; a NaN against
// a number never matches.
bool NearlyEqual(float found, float expected) {
    if (std::isnan(found) || std::isnan(expected)) return std::isnan(found) && std::isnan(expected);
    if (found == expected) return true;  // infinities
    return std::fabs(found - expected) <= kFloatTolerance * std::max(1.0f, std::fabs(expected));
}

}  // namespace scenario

// ---- The run and the command table ------------------------------------------

ScenarioRun::ScenarioRun(Engine* eng, std::ostream& out, ScenarioHost host)
    : engine_(eng), out_(out), host_(std::move(host)) {
    // Remembers the newest line logged before the run, so that expect-log and expect-no-log ignore
    // what was there already.
    const auto& log = Debug::Entries();
    logStart_ = log.empty() ? 0 : log.back().sequence;
}

// Loads scene 0 and plays one frame, so the first handler that needs the game finds a scene that
// has had a step. It calls Step and not Frame, which would come back here. Restart clears the
// flag, so this runs once for each engine.
void ScenarioRun::StartIfNeeded() {
    if (started_) return;
    started_ = true;
    ++starts_;
    SceneManager::LoadScene(0);
    Step();
}

// A window ticks the engine and draws the frame; headless, the engine ticks alone.
// A stop asked for by a signal ends the run here, between frames.
void ScenarioRun::Step() {
    // Thrown rather than returned, so it leaves even a long wait or drive at once and unwinds to
    // ScenarioRunner::Run. The frame about to be played is neither played nor counted.
    if (StopSignal::Requested()) throw StoppedBySignal{};
    if (host_.frame)
        host_.frame(kScenarioStep);
    else
        engine_->Tick(kScenarioStep);
    ++frames_;
}

// On a game not yet started this plays two frames: the one that starts it and its own.
void ScenarioRun::Frame() {
    StartIfNeeded();
    Step();
}

void ScenarioRun::Frames(long long n) {
    for (long long i = 0; i < n; ++i) Frame();
}

// restart_ is set only for a game the runner owns, so false means there is nothing to reopen. The
// new engine has no scene until the next StartIfNeeded; the frame count runs on across the
// restart.
bool ScenarioRun::Restart() {
    if (!restart_) return false;
    restart_();
    started_ = false;
    return true;
}

// The command's name is the first word of its usage, so "wait SECONDS" registers "wait". An empty
// or already taken name is refused and the earlier entry stays. The name is copied out before
// usage is moved away.
bool ScenarioCommands::Add(std::string usage, ScenarioHandler handler, ScenarioCommand::Setup setup) {
    std::string name(SplitWord(usage).first);
    if (name.empty() || Find(name)) return false;
    commands_.push_back(ScenarioCommand{std::move(name), std::move(usage), std::move(handler), setup});
    return true;
}

// Names must match exactly, case included; null tells RunLines that the command is unknown.
const ScenarioCommand* ScenarioCommands::Find(std::string_view name) const {
    for (const auto& c : commands_)
        if (c.name == name) return &c;
    return nullptr;
}

namespace {

// Every set of commands; a new set is one more entry (see app/scenario.h).
constexpr void (*kCommandSets[])(ScenarioCommands&) = {
    AddCoreScenarioCommands,
    AddPlayerScenarioCommands,
    AddServicesScenarioCommands,
    AddAdsScenarioCommands,
    AddAutopilotScenarioCommands,
    AddWindowScenarioCommands,
};

}  // namespace

// Built at the first call and shared unchanged by later runs. The sets are added in the order of
// kCommandSets, so a name used by two of them belongs to the earlier.
const ScenarioCommands& DefaultScenarioCommands() {
    static const ScenarioCommands table = [] {
        ScenarioCommands t;
        for (auto add : kCommandSets) add(t);
        return t;
    }();
    return table;
}

// ---- Core commands -----------------------------------------------------------

namespace {

// Game time, counted in frames by DriveTo, so a slow machine gets as many tries as a fast one.
constexpr double kDriveTimeoutSeconds = 180;

// A typo like "wait 6000" should fail fast rather than run for hours.
constexpr double kMaxWaitSeconds = 3600;

using Setup = ScenarioCommand::Setup;

// The same words that set-pref takes, so a kind shown by print-prefs can be typed back into a
// script.
const char* KindName(PrefValue::Kind k) {
    switch (k) {
        case PrefValue::Kind::Int: return "int";
        case PrefValue::Kind::Float: return "float";
        case PrefValue::Kind::Text: return "text";
    }
    return "?";
}

// The raw value: a text may hold line breaks or control characters, so callers that print it must
// escape it first.
std::string ValueText(const PrefValue& v) {
    switch (v.kind) {
        case PrefValue::Kind::Int: return std::to_string(v.i);
        case PrefValue::Kind::Float: return FormatFloat(v.f);
        case PrefValue::Kind::Text: return v.s;
    }
    return {};
}

// "int 10", "text "Bob"": a stored value as a message shows it.
std::string Shown(const PrefValue& v) {
    // A text is quoted so that an empty one, or one with spaces at its ends, can be seen in the
    // message.
    if (v.kind == PrefValue::Kind::Text) return std::string("text ") + Quote(v.s);
    return std::string(KindName(v.kind)) + " " + ValueText(v);
}

// Where expect-log and expect-no-log look from: after the newest matched line.
struct LogMatch {
    // Starts at the run's first log position, so before any match the whole of the run's log is in
    // view.
    explicit LogMatch(ScenarioRun& run) : cursor(run.logStart()) {}
    uint64_t cursor;  // sequence of the newest line already accounted for
    int line = 0;     // script line of the last expect-log match
    std::string Since() const {
        // Script lines count from 1, so 0 can stand for no match yet.
        return line ? " after the match on line " + std::to_string(line) : std::string(" since the start");
    }
};

ScenarioResult Wait(ScenarioRun& run, std::string_view args) {
    double seconds = 0;
    // The range test is written as a negation so that NaN, which fails each comparison, is refused
    // as well.
    if (!ParseNumber(args, seconds) || !(seconds >= 0 && seconds <= kMaxWaitSeconds))
        return "expected seconds from 0 to 3600, found " + Found(args);
    // Rounded to the nearest whole frame, so a wait shorter than half a step plays none.
    run.Frames(std::llround(seconds / kScenarioStep));
    return std::nullopt;
}

// The checks run from the object to its button to what covers it, and the first to fail gives the
// message. Each stands for a reason a real tap would do nothing, so a script can't press what a
// player could not.
ScenarioResult Click(ScenarioRun& run, std::string_view path) {
    if (path.empty()) return "expected an object path, found nothing";
    const std::string expected = "expected a shown, interactable button, found ";
    GameObject* go = GameObject::FindByPath(path);
    if (!go) return expected + "no object";
    auto* button = go->GetComponent<Button>();
    if (!button) return expected + "an object without a Button";
    if (!go->activeInHierarchy()) return expected + "hidden";
    if (!button->enabled()) return expected + "its Button disabled";
    if (!button->interactable) return expected + "not interactable";
    // The ad layers are drawn over every screen and take every tap while up.
    if (const char* cover = ads::AdNetwork::Presentation().CoveringLayer()) return expected + "covered by " + cover;
    if (!button->Press()) return expected + "the press refused";
    // Gives the game a frame to act on the press before the next command looks at the result.
    run.Frame();
    return std::nullopt;
}

// KEY and the kind are one word each and the value is the rest of the line, so "set-pref name text
// Bob Lee" stores "Bob Lee". With text and no value it stores an empty text.
ScenarioResult SetPref(ScenarioRun& run, std::string_view args) {
    auto [key, rest] = SplitWord(args);
    auto [kind, value] = SplitWord(rest);
    if (key.empty() || kind.empty()) return "expected KEY int|float|text VALUE, found " + Found(args);
    PrefsStore& prefs = run.engine().Prefs();
    if (kind == "int") {
        int32_t v = 0;
        // The number is parsed before anything is written, so a bad value leaves the store as it
        // was.
        if (!ParseNumber(value, v)) return "expected an int value, found " + Found(value);
        prefs.SetInt(key, v);
    } else if (kind == "float") {
        float v = 0;
        if (!ParseNumber(value, v)) return "expected a float value, found " + Found(value);
        prefs.SetFloat(key, v);
    } else if (kind == "text") {
        prefs.SetString(key, value);
    } else {
        return "expected int, float or text, found " + Quote(kind);
    }
    return std::nullopt;
}

// The script doesn't name a kind: the stored one decides how VALUE is read. "10" therefore matches
// an int 10, a float within tolerance of 10, or the text "10".
ScenarioResult ExpectPref(ScenarioRun& run, std::string_view args) {
    auto [key, expected] = SplitWord(args);
    if (key.empty()) return "expected KEY VALUE, found nothing";
    const PrefMap& all = run.engine().Prefs().All();
    auto it = all.find(key);
    // An empty VALUE can only match an empty text; say so rather than print nothing.
    const std::string shown = expected.empty() ? std::string("an empty value") : Excerpt(expected);
    if (it == all.end()) return "expected " + shown + ", found absent";
    const PrefValue& v = it->second;
    bool same = false;
    switch (v.kind) {
        case PrefValue::Kind::Int: {
            int32_t e = 0;
            // A VALUE that doesn't parse as the stored kind is a plain mismatch, and the message
            // then shows the kind that was found.
            same = ParseNumber(expected, e) && e == v.i;
            break;
        }
        case PrefValue::Kind::Float: {
            float e = 0;
            same = ParseNumber(expected, e) && NearlyEqual(v.f, e);
            break;
        }
        // Exact, with no folding of case. The runner trims each script line, so a stored text that
        // ends in a space can't be matched from a script.
        case PrefValue::Kind::Text: same = expected == v.s; break;
    }
    if (same) return std::nullopt;
    if (v.kind == PrefValue::Kind::Text) return "expected " + Quote(expected) + ", found " + Shown(v);
    return "expected " + shown + ", found " + Shown(v);
}

// One stored key: a single word, as set-pref writes it.
std::optional<std::string_view> OneKey(std::string_view args) {
    // A second word is an error rather than ignored, so expect-absent given a KEY and a VALUE by
    // mistake doesn't quietly check the key alone.
    auto [key, rest] = SplitWord(args);
    if (key.empty() || !rest.empty()) return std::nullopt;
    return key;
}

ScenarioResult ExpectAbsent(ScenarioRun& run, std::string_view args) {
    const auto key = OneKey(args);
    if (!key) return "expected one KEY, found " + Found(args);
    const PrefMap& all = run.engine().Prefs().All();
    auto it = all.find(*key);
    if (it != all.end()) return "expected absent, found " + Shown(it->second);
    return std::nullopt;
}

// Both ends are included and the stored number is compared without the tolerance expect-pref
// allows.
ScenarioResult ExpectPrefBetween(ScenarioRun& run, std::string_view args) {
    auto [key, rest] = SplitWord(args);
    auto [lowText, highText] = SplitWord(rest);
    double low = 0, high = 0;
    // NaN bounds are refused here, since the LOW and HIGH comparison below would let them through.
    if (key.empty() || !ParseNumber(lowText, low) || !ParseNumber(highText, high) || std::isnan(low) ||
        std::isnan(high))
        return "expected KEY LOW HIGH, found " + Found(args);
    if (low > high) return "expected LOW no greater than HIGH, found " + Found(rest);
    const std::string range = "a number from " + Excerpt(lowText) + " to " + Excerpt(highText);
    const PrefMap& all = run.engine().Prefs().All();
    auto it = all.find(key);
    if (it == all.end()) return "expected " + range + ", found absent";
    const PrefValue& v = it->second;
    // A double holds every int32 and float exactly, so one comparison serves both kinds.
    double found = 0;
    switch (v.kind) {
        case PrefValue::Kind::Int: found = v.i; break;
        case PrefValue::Kind::Float: found = v.f; break;
        case PrefValue::Kind::Text: return "expected " + range + ", found " + Shown(v);
    }
    // Negated for the same reason as in Wait: a stored NaN lies in no range and must fail.
    if (!(found >= low && found <= high)) return "expected " + range + ", found " + Shown(v);
    return std::nullopt;
}

ScenarioResult EraseStore(ScenarioRun& run, std::string_view args) {
    if (!args.empty()) return "expected nothing after erase-store, found " + Quote(args);
    run.engine().Prefs().DeleteAll();
    return std::nullopt;
}

// Only closes and reopens the engine; scene 0 is loaded by the next command that needs the game,
// so set-pref lines placed after restart are in the store before it.
ScenarioResult Restart(ScenarioRun& run, std::string_view args) {
    if (!args.empty()) return "expected nothing after restart, found " + Quote(args);
    if (!run.Restart()) return "expected a game the runner started itself, found an engine it was handed";
    return std::nullopt;
}

// A missing object fails both expect-shown and expect-hidden, so a misspelt path can't pass as
// hidden. An object under a hidden parent counts as hidden.
ScenarioResult ExpectShown(std::string_view path, bool shown) {
    if (path.empty()) return "expected an object path, found nothing";
    const std::string expected = shown ? "expected shown, found " : "expected hidden, found ";
    GameObject* go = GameObject::FindByPath(path);
    if (!go) return expected + "no object";
    if (go->activeInHierarchy() != shown) return expected + (shown ? "hidden" : "shown");
    return std::nullopt;
}

// Takes the oldest matching line past the cursor and moves the cursor onto it, so a row of
// expect-log commands checks order. If the log holds A, B, C, expecting B and then A fails,
// because A lies before the match.
ScenarioResult ExpectLog(ScenarioRun& run, std::string_view text) {
    if (text.empty()) return "expected the text of a log line, found nothing";
    LogMatch& match = run.State<LogMatch>();
    size_t looked = 0;
    for (const LogEntry& e : Debug::Entries()) {
        if (e.sequence <= match.cursor) continue;
        // Counts only the lines past the cursor, so the message tells an empty stretch of log from
        // one without the text.
        ++looked;
        if (e.text.find(text) != std::string::npos) {
            match.cursor = e.sequence;
            match.line = run.line();
            return std::nullopt;
        }
    }
    return "expected a log line containing " + Quote(text) + match.Since() + ", found none in " +
           Count(static_cast<long long>(looked), "line");
}

// Searches the same stretch as expect-log but leaves the cursor alone, so several of these in a
// row look at the same lines. Placed after an expect-log, it covers only what was logged later
// than that match.
ScenarioResult ExpectNoLog(ScenarioRun& run, std::string_view text) {
    if (text.empty()) return "expected the text of a log line, found nothing";
    const LogMatch& match = run.State<LogMatch>();
    for (const LogEntry& e : Debug::Entries())
        if (e.sequence > match.cursor && e.text.find(text) != std::string::npos)
            return "expected no log line containing " + Quote(text) + match.Since() + ", found " + Quote(e.text);
    return std::nullopt;
}

ScenarioResult ExpectScene(ScenarioRun&, std::string_view args) {
    int index = 0;
    if (!ParseNumber(args, index)) return "expected a scene build index, found " + Found(args);
    const int found = SceneManager::GetActiveScene().buildIndex;
    if (found != index) return "expected scene " + std::to_string(index) + ", found scene " + std::to_string(found);
    return std::nullopt;
}

ScenarioResult LoadScene(ScenarioRun& run, std::string_view args) {
    int index = 0;
    if (!ParseNumber(args, index)) return "expected a scene build index, found " + Found(args);
    std::string registered;
    bool known = false;
    // One pass both looks for the index and gathers the list for the message. An unknown index is
    // turned away before SceneManager is asked for it.
    for (const auto& [i, name] : run.engine().RegisteredScenes()) {
        known = known || i == index;
        registered += (registered.empty() ? "" : ", ") + std::to_string(i);
    }
    if (!known)
        return "expected a registered scene (" + (registered.empty() ? std::string("none") : registered) +
               "), found " + std::to_string(index);
    SceneManager::LoadScene(index);
    // The load is asked for above; this frame lets the engine step before the next command runs.
    run.Frame();
    return std::nullopt;
}

// The shown object with the tag nearest to the bus.
GameObject* NearestTagged(std::string_view tag, const Vector3& from) {
    GameObject* best = nullptr;
    float bestDist = 0;
    for (GameObject* g : GameObject::FindGameObjectsWithTag(tag)) {
        const float d = Vector3::Distance(g->transform().position(), from);
        if (!best || d < bestDist) {
            best = g;
            bestDist = d;
        }
    }
    return best;
}

VehicleInputPanel* ShownInputPanel() {
    VehicleInputPanel* found = nullptr;
    // A lambda can't name itself, so it is handed itself as the first argument in order to
    // recurse.
    auto walk = [&](auto& self, GameObject* g) -> void {
        // Leaves off at the first panel found, and skips everything below a hidden object.
        if (found || !g->activeInHierarchy()) return;
        if (auto* p = g->GetComponent<VehicleInputPanel>()) {
            found = p;
            return;
        }
        for (int i = 0; i < g->transform().childCount(); ++i) self(self, g->transform().GetChild(i)->gameObject());
    };
    for (GameObject* root : Engine::Current()->Roots()) walk(walk, root);
    return found;
}

// True once the bus's body touches the volume, as the physics sees it (or,
// for objects without boxes, once the bus stands within 4 m of it).
bool Arrived(GameObject* volume, GameObject* bus) {
    auto* target = volume->GetComponent<BoxCollider>();
    auto* body = bus->GetComponent<BoxCollider>();
    // When both have boxes the overlap alone decides, however near or far their centres are.
    if (target && body) return target->worldBox().Overlaps(body->worldBox());
    Vector3 d = volume->transform().position() - bus->transform().position();
    // Height is dropped so that a marker set above or below the road still counts as reached.
    d.y = 0;
    return d.Magnitude() <= 4;
}

// Drives the bus as a player would, through the on-screen controls, to the
// nearest shown volume with the tag: the autopilot's driver, so a car or a wall
// in the way is backed away from and steered round, never pushed at for good.
ScenarioResult DriveTo(ScenarioRun& run, std::string_view tag) {
    if (tag.empty()) return "expected a tag";
    VehicleController* bus = PlayerVehicle::Current();
    if (!bus) return "expected a bus to drive, found none";
    // Chosen once, from where the bus stands now; another volume coming nearer on the way doesn't
    // change the goal.
    GameObject* target = NearestTagged(tag, bus->transform().position());
    if (!target) return "expected a shown object tagged " + Quote(tag) + ", found none";
    // Held through a Ref because the frames played below may destroy the object, and the loop
    // tests for that.
    Ref<GameObject> targetRef(target);
    const int maxFrames = static_cast<int>(std::lround(kDriveTimeoutSeconds / kScenarioStep));
    AutopilotDriver driver;
    Ref<VehicleInputPanel> shown;  // found again only when it is no longer shown
    VehicleInputPanel* panel = nullptr;
    for (int frame = 0; frame < maxFrames; ++frame) {
        // Asked for again each frame, as the game may replace or remove the bus while the frames
        // run.
        bus = PlayerVehicle::Current();
        GameObject* t = targetRef.get();
        if (!bus) return "the bus went away while driving to " + Quote(tag);
        // A target that was hidden or destroyed counts as reached as well as one that was touched,
        // since games often take a volume away once the bus gets there.
        if (!t || !t->activeInHierarchy() || Arrived(t, bus->gameObject())) {
            // Lets go of the controls and plays a frame, so the next command doesn't start with
            // the gas still held.
            driver.Release(ShownInputPanel());
            run.Frame();
            return std::nullopt;
        }
        // The controls move only when the level's screen is hidden or rebuilt.
        panel = shown.get();
        // The walk over the scene is done only when the panel kept from before is gone or not
        // active, not on every frame.
        if (!panel || !panel->isActiveAndEnabled()) shown = panel = ShownInputPanel();
        // With no panel shown the bus isn't driven, but frames still pass and count towards the
        // timeout.
        if (panel) driver.Step(panel, bus, t->transform().position());
        run.Frame();
    }
    driver.Release(ShownInputPanel());
    char buf[64];
    GameObject* t = targetRef.get();
    const float left = t ? Vector3::Distance(t->transform().position(), PlayerVehicle::Current()
                                                                           ? PlayerVehicle::Current()->transform().position()
                                                                           : Vector3{})
                         : 0;
    std::snprintf(buf, sizeof buf, "%.0f", left);
    // Names a missing panel and the number of times the bus backed away, since they tell a drive
    // without controls from one that got stuck.
    return std::string("expected to reach ") + Quote(tag) + " within " + std::to_string(static_cast<int>(kDriveTimeoutSeconds)) +
           " s, found the bus " + buf + " m away" + (panel ? "" : " with no driving controls shown") +
           (driver.reversals ? ", having backed away " + Count(driver.reversals, "time") : std::string());
}

// Sets the bus down at the nearest shown volume with the tag, at rest.
ScenarioResult PlaceBusAt(ScenarioRun& run, std::string_view tag) {
    if (tag.empty()) return "expected a tag";
    VehicleController* bus = PlayerVehicle::Current();
    if (!bus) return "expected a bus, found none";
    GameObject* target = NearestTagged(tag, bus->transform().position());
    if (!target) return "expected a shown object tagged " + Quote(tag) + ", found none";
    bus->transform().SetPositionAndRotation(target->transform().position(), target->transform().rotation());
    if (auto* rb = bus->GetComponent<Rigidbody>()) {
        // Without this the bus would keep the speed and spin it had before the move and leave the
        // spot at once. A bus without a Rigidbody is only moved.
        rb->velocity = {};
        rb->angularVelocity = {};
    }
    run.Frame();
    run.Frame();
    return std::nullopt;
}

// Narration: the text as it stands, for demos and long scenarios.
ScenarioResult Echo(ScenarioRun& run, std::string_view args) {
    // Written unescaped, unlike other output, and flushed so that it shows up in step with the run
    // and not at its end.
    run.out() << args << '\n';
    run.out().flush();
    return std::nullopt;
}

ScenarioResult PrintPrefs(ScenarioRun& run, std::string_view args) {
    if (!args.empty()) return "expected nothing after print-prefs, found " + Quote(args);
    // Sorts pointers to the entries rather than copies, by key, so the listing doesn't depend on
    // the order the store keeps. They stay good because nothing writes to the store here.
    std::vector<const PrefMap::value_type*> sorted;
    for (const auto& entry : run.engine().Prefs().All()) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    // Escaped, so a text holding a line break still lists as one line.
    for (const auto* e : sorted)
        run.out() << Excerpt(e->first, std::string::npos) << ' ' << KindName(e->second.kind) << ' '
                  << Excerpt(ValueText(e->second), std::string::npos) << '\n';
    run.out().flush();
    return std::nullopt;
}

}  // namespace

// Commands marked BeforeStart don't start the game, so a script can prepare the store before scene
// 0 first reads it. The rest start it if need be. Shown and hidden share one handler, told apart
// by the flag.
void AddCoreScenarioCommands(ScenarioCommands& t) {
    t.Add("wait SECONDS", Wait);
    t.Add("click PATH", Click);
    t.Add("set-pref KEY int|float|text VALUE", SetPref, Setup::BeforeStart);
    t.Add("erase-store", EraseStore, Setup::BeforeStart);
    t.Add("restart", Restart, Setup::BeforeStart);
    t.Add("expect-pref KEY VALUE", ExpectPref);
    t.Add("expect-absent KEY", ExpectAbsent);
    t.Add("expect-pref-between KEY LOW HIGH", ExpectPrefBetween);
    t.Add("expect-shown PATH", [](ScenarioRun&, std::string_view a) { return ExpectShown(a, true); });
    t.Add("expect-hidden PATH", [](ScenarioRun&, std::string_view a) { return ExpectShown(a, false); });
    t.Add("expect-log TEXT", ExpectLog);
    t.Add("expect-no-log TEXT", ExpectNoLog);
    t.Add("expect-scene INDEX", ExpectScene);
    t.Add("load-scene INDEX", LoadScene);
    t.Add("print-prefs", PrintPrefs);
    t.Add("echo TEXT", Echo, Setup::BeforeStart);
    t.Add("drive-to TAG", DriveTo);
    t.Add("place-bus-at TAG", PlaceBusAt);
}

// ---- The runner ----------------------------------------------------------------

namespace {

// One engine's view of the store kept for the whole run. Each engine counts
// its frames from 1 again; they reach the store after every frame the engines
// before handed over (durable or not yet), so frame numbers only grow.
class ReopenedStore final : public PrefsBackend {
public:
    // The base is copied and stays fixed for this engine, while handed is a reference to the
    // game's own counter, which must outlive this object.
    ReopenedStore(std::shared_ptr<PrefsBackend> store, uint64_t frameBase, uint64_t& handed)
        : store_(std::move(store)), base_(frameBase), handed_(handed) {}
    PrefMap Load() override { return store_->Load(); }
    void Commit(PrefBatch batch) override {
        // With a base of 500 the engine's frame 3 reaches the store as 503, later than anything an
        // earlier engine handed over.
        batch.frame += base_;
        handed_ = std::max(handed_, batch.frame);
        store_->Commit(std::move(batch));
    }
    void Flush() override { store_->Flush(); }
    bool TakeLateLoad(PrefMap& loaded) override { return store_->TakeLateLoad(loaded); }
    bool Unread() const override { return store_->Unread(); }
    uint64_t CommittedFrame() const override {
        const uint64_t c = store_->CommittedFrame();
        // Turns the store's number back into the engine's own: 503 on a base of 500 is 3. While
        // the store is still at work on an earlier engine's frames, say at 480, the answer is 0,
        // as the unsigned subtraction would wrap round.
        return c > base_ ? c - base_ : 0;
    }

private:
    // Shared with OwnedGame, so the store lives on when an engine is destroyed together with its
    // view of it.
    std::shared_ptr<PrefsBackend> store_;
    uint64_t base_;
    uint64_t& handed_;
};

// A game the runner owns: started once, and again at each restart.
class OwnedGame {
public:
    // Takes the store out of the config, or makes one in memory if none was given. settings_.prefs
    // stays empty, since each engine gets its own ReopenedStore instead.
    explicit OwnedGame(ScenarioGame game)
        : store_(game.config.prefs ? std::move(game.config.prefs) : MakeMemoryPrefsBackend()),
          registerScenes_(std::move(game.registerScenes)) {
        // The settings besides the store, for each engine.
        settings_.asyncLoadSeconds = game.config.asyncLoadSeconds;
        settings_.fixedDeltaTime = game.config.fixedDeltaTime;
        settings_.maxFixedStepsPerFrame = game.config.maxFixedStepsPerFrame;
        Open();
    }
    // Closed by hand because engine_ is declared before the counters: left to the members' own
    // order, it would go after handed_, which its commits still write to.
    ~OwnedGame() { Close(); }

    Engine* engine() { return engine_.get(); }

    // As a player closing the app and opening it again.
    void Reopen() {
        // Close must come first, as it works out the frame base that Open gives to the next
        // engine.
        Close();
        Open();
    }

private:
    void Open() {
        EngineConfig config;
        config.asyncLoadSeconds = settings_.asyncLoadSeconds;
        config.fixedDeltaTime = settings_.fixedDeltaTime;
        config.maxFixedStepsPerFrame = settings_.maxFixedStepsPerFrame;
        config.prefs = std::make_unique<ReopenedStore>(store_, frameBase_, handed_);
        engine_ = std::make_unique<Engine>(std::move(config));
        // Done anew for each engine, and only once that engine exists.
        if (registerScenes_) registerScenes_();
    }
    void Close() {
        // Nothing to do if no engine is open.
        if (!engine_) return;
        engine_->Prefs().Flush();  // the final commit
        engine_.reset();           // what the teardown writes is flushed by the store itself
        // Read only after the engine is gone, as its teardown may hand over more frames. With a
        // base of 500, 620 handed over and 610 durable, the new base is 620, and the next engine's
        // frame 1 becomes 621.
        frameBase_ = std::max({frameBase_, handed_, store_->CommittedFrame()});
    }

    std::shared_ptr<PrefsBackend> store_;
    std::function<void()> registerScenes_;
    EngineConfig settings_;
    std::unique_ptr<Engine> engine_;
    uint64_t frameBase_ = 0;
    uint64_t handed_ = 0;  // the newest frame any engine handed to the store
};

}  // namespace

// Plays a script against a ScenarioRun. RunHanded uses an engine that someone else owns, RunOwned
// one that it opens and can reopen; both go through Run, which catches a stop by signal, to
// RunLines, which does the work. The result is 0 for a pass or a stop by signal and 1 for a
// failure or an unreadable script.
class ScenarioRunner {
public:
    static int Run(ScenarioRun& run, std::istream& script, const std::string& name, std::ostream& out,
                   std::ostream& err) {
        const ScenarioCommands& table = DefaultScenarioCommands();
        // Escaped once here, so an odd file name can't break up the one-line messages.
        const std::string shownName = Excerpt(name, std::string::npos);
        try {
            return RunLines(run, table, script, shownName, out, err);
        } catch (const StoppedBySignal&) {
            // Whatever was under way stops as if the player had closed the app:
            // the caller commits and flushes as after a finished run.
            out.flush();
            err << shownName << ": stopped by a signal after " << Count(run.frames(), "frame") << '\n';
            err.flush();
            return 0;
        }
    }

    static int RunLines(ScenarioRun& run, const ScenarioCommands& table, std::istream& script,
                        const std::string& shownName, std::ostream& out, std::ostream& err) {
        std::string raw;
        int lineNo = 0, commands = 0;
        while (std::getline(script, raw)) {
            // Blank lines and remarks are counted too, so the number in a message is the one an
            // editor shows.
            ++lineNo;
            std::string_view line = raw;
            // A UTF-8 byte order mark can stand only at the very start; left in, it would become
            // part of the first command's name.
            if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            // Also takes off the carriage return of a file with Windows line ends, which getline
            // leaves in place.
            line = Trim(line);
            // Only a line that begins with # is a remark; further along, # is part of the
            // arguments.
            if (line.empty() || line.front() == '#') continue;
            ++commands;
            // Kept for handlers that name a script line later, as expect-log does with its last
            // match.
            run.line_ = lineNo;
            auto [command, args] = SplitWord(line);
            ScenarioResult failure;
            if (const ScenarioCommand* c = table.Find(command)) {
                // Done before the handler is called, so handlers of NeedsGame commands can count
                // on a started game.
                if (c->setup == ScenarioCommand::Setup::NeedsGame) run.StartIfNeeded();
                failure = c->handler(run, args);
            } else {
                failure = "unknown command " + Quote(command);
            }
            if (failure) {
                // Flushed before the error is written, so that earlier output comes first when
                // both go to the same terminal.
                out.flush();
                err << shownName << ':' << lineNo << ": " << Excerpt(line) << ": " << *failure << '\n';
                err.flush();
                // The first failure ends the run, as the commands after it would rest on a state
                // that was never reached.
                return 1;
            }
        }
        // getline stops in the same way at the end and at a read error; only bad() tells them
        // apart. Without this a script cut short by a disk error would pass.
        if (script.bad()) {
            err << shownName << ':' << lineNo + 1 << ": the script could not be read to the end\n";
            return 1;
        }
        run.StartIfNeeded();  // a script of setup lines still plays the first frame
        char time[32];
        // Game time, the frames played times the fixed step, not how long the run took.
        std::snprintf(time, sizeof time, "%.2f", run.frames() * kScenarioStep);
        out << shownName << ": passed, " << Count(commands, "command") << ", " << Count(run.frames(), "frame")
            << " (" << time << " s)\n";
        out.flush();
        return 0;
    }

    static int RunHanded(Engine& eng, std::istream& script, const std::string& name, std::ostream& out,
                         std::ostream& err, const ScenarioHost& host) {
        // restart_ is left unset, so the restart command reports that the engine isn't the
        // runner's to reopen.
        ScenarioRun run(&eng, out, host);
        return Run(run, script, name, out, err);
    }

    static int RunOwned(ScenarioGame game, std::istream& script, const std::string& name, std::ostream& out,
                        std::ostream& err, const ScenarioHost& host) {
        // Declared before run so that it is destroyed after it, since run keeps a pointer to its
        // engine.
        OwnedGame owned(std::move(game));
        ScenarioRun run(owned.engine(), out, host);
        // Reopening destroys the engine that run points to, so the pointer must be renewed at
        // once. Capturing by reference is sound because both locals outlast the call to Run below.
        run.restart_ = [&] {
            owned.Reopen();
            run.engine_ = owned.engine();
        };
        return Run(run, script, name, out, err);
    }
};

int RunScenario(Engine& eng, std::istream& script, const std::string& name, std::ostream& out, std::ostream& err,
                const ScenarioHost& host) {
    return ScenarioRunner::RunHanded(eng, script, name, out, err, host);
}

int RunScenario(ScenarioGame game, std::istream& script, const std::string& name, std::ostream& out,
                std::ostream& err, const ScenarioHost& host) {
    return ScenarioRunner::RunOwned(std::move(game), script, name, out, err, host);
}

int RunScenarioFile(const std::filesystem::path& file, EngineConfig config,
                    const std::function<void()>& registerScenes, std::ostream& out, std::ostream& err,
                    const ScenarioHost& host) {
    std::error_code ec;
    // Opened as binary, so the bytes come through as they are; RunLines deals with line ends and
    // the byte order mark.
    std::ifstream in(file, std::ios::binary);
    // On some platforms a directory opens as a stream and fails only when read, so it is tested
    // for by itself. The error code form reports trouble without throwing.
    if (!in || std::filesystem::is_directory(file, ec)) {
        err << Excerpt(file.string(), std::string::npos) << ": cannot read the scenario\n";
        return 1;
    }
    return RunScenario(ScenarioGame{std::move(config), registerScenes}, in, file.string(), out, err, host);
}

}  // namespace app
