/*
 * Turns the words of the command line into an Options value and picks the seed of the run.
 * ParseOptions reads the words from left to right, then checks options that exclude each other,
 * and last fills in the folders that were not given. The first mistake ends it with a text in
 * `error`, which leaves the later steps undone, so a caller must look at `error` before it relies
 * on the folders. RunSeed works on the finished result, since its choice depends on which tool was
 * asked for.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "app/autopilot.h"
#include "platform/log.h"
#include "scenes/content.h"

namespace app {

// A given seed is told by its presence, not its value, so `--seed 0` counts and wins even for the
// tools. The built-in demo has no script and so takes its seed from the clock. There the high half
// is folded onto the low one and the cast keeps 32 bits: ticks of 0x0000000200000005 give 5 xor 2,
// which is 7.
uint32_t RunSeed(const Options& o, uint64_t clockTicks) {
    if (o.seed) return *o.seed;
    if (o.autoplay || o.list || !o.script.empty()) return kFixedSeed;
    // Both halves of the clock, so launches a moment apart still differ.
    return static_cast<uint32_t>(clockTicks ^ (clockTicks >> 32));
}

// getenv gives null for an unset variable, and a std::string must not be built from null. Unset
// and set to nothing therefore look the same to ParseOptions, which passes over both.
std::string DefaultEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The adjacent literals join into one string that lives as long as the program, so the caller
// frees nothing. Its ranges and defaults are typed by hand: change them here together with the
// checks in ParseOptions and the defaults in Options.
const char* UsageText() {
    return "usage: busgame [options]\n"
           "\n"
           "  --help             show this text\n"
           "  --headless         run without a window, printing the game's log\n"
           "                     (with no script: the built-in demo)\n"
           "  --window           open a window (the default when a display is available);\n"
           "                     with --script, play the scenario in the window\n"
           "  --screenshot-dir DIR  where a scenario's screenshot commands save their PNG files\n"
           "                     (default: the current folder)\n"
           "  --world-scale K    draw the window's world at K (0.25 to 1) of its resolution\n"
           "                     (default: lower while frames are slow; 1 for a scenario)\n"
           "  --quiet            do not print the game's log\n"
           "  --data-dir DIR     keep saved progress in DIR\n"
           "                     (default: $XDG_DATA_HOME/busgame, else ~/.local/share/busgame)\n"
           "  --memory-store     keep saved progress in memory only: start from a fresh store\n"
           "                     and leave the data folder untouched\n"
           "  --content-dir DIR  read levels, buses, weathers and music from DIR\n"
           "                     (default: content/ beside the game, else the install\n"
           "                     prefix's share/busgame/content)\n"
           "  --script FILE      run the scenario in FILE on the game's scenes and exit:\n"
           "                     0 when every expectation holds, 1 at the first that fails\n"
           "  --list [SCENE]     print the object tree of the scene with build index SCENE\n"
           "                     (every scene when omitted), with components and button calls\n"
           "  --remote-config PATH|URL\n"
           "                     read the remote switches from this JSON file or http(s) address\n"
           "                     (default: content/remote_config.json when playing, none in a scenario)\n"
           "  --offline          play as if the phone had no network\n"
           "  --analytics-tail   print the analytics events recorded in the data folder and exit\n"
           "  --sim-config FILE  knobs of the simulated ad network and consent module (JSON, the\n"
           "                     layout of content/ad_network.json's sections) on top of the defaults\n"
           "  --sim-seed N       seed of the simulated ad network's random numbers\n"
           "  --ads-debug        write the advertising status lines to the log\n"
           "  --autoplay         let the autopilot play the campaign and print how each level\n"
           "                     went: 0 when every level is completed\n"
           "  --levels A-B       the autopilot's levels, from 1 to 40 (default: all)\n"
           "  --driver regular|rookie\n"
           "                     who drives for the autopilot: its own driver, who knows the way,\n"
           "                     or a rookie who goes by what the screen shows (default: regular)\n"
           "  --seed N           seed the random level times and music with N (printed in the\n"
           "                     log); the game seeds from the clock, the tools with a fixed seed\n"
           "\n"
           "Scenario commands are described in docs/scenarios.md.\n";
}

namespace {

// The whole text must be the number: comparing `p` with the end refuses "12x", and from_chars
// itself refuses an empty text, a sign or a leading space. 4294967295 passes, while 4294967296 is
// out of range. `out` may be written even when the result is false, as with "12x", so callers
// parse into a local first.
bool ParseSeed(std::string_view s, uint32_t& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Here `out` is signed, so "-1" does parse and it takes the last test to refuse it. As with
// ParseSeed, `out` means nothing after a false.
bool ParseIndex(std::string_view s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && out >= 0;
}

}  // namespace

// A value option given twice keeps its last value. `env` is called only when no data folder was
// given, and `--help` does not stop the reading, so a later mistake can still set `error` beside
// `help`.
Options ParseOptions(const std::vector<std::string>& args, std::string (*env)(const char*)) {
    Options o;
    // "--name VALUE" or "--name=VALUE"; false with o.error set when the value is missing.
    auto value = [&](size_t& i, std::string_view name, std::string& out) {
        // Both spellings end up in `out`, and the caller words its own error when the result is
        // false.
        const std::string& a = args[i];
        if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
            out = a.substr(name.size() + 1);
        } else if (i + 1 < args.size()) {
            // `i` is the main loop's own index, taken by reference: moving it on keeps the value
            // from being read again as an option.
            out = args[++i];
        } else {
            out.clear();
        }
        // An empty value counts as missing, so `--script=` fails like a last word `--script`. This
        // also lets an empty field stand for "not given" further down.
        return !out.empty();
    };
    // The name must be the whole word or be followed by '=', so `--levelsX` does not pass for
    // `--levels`. The size test comes first to keep the index inside the word. Plain flags are
    // compared with == instead, which makes `--quiet=1` an unknown option.
    auto is = [](const std::string& a, std::string_view name) {
        return a == name || (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=');
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--window") {
            o.window = true;
        } else if (is(a, "--screenshot-dir")) {
            if (!value(i, "--screenshot-dir", v)) {
                o.error = "--screenshot-dir needs a folder";
                return o;
            }
            o.screenshotDir = v;
        } else if (is(a, "--world-scale")) {
            // `end` stays null when the value is missing, because strtof is then not called.
            char* end = nullptr;
            const float k = value(i, "--world-scale", v) ? std::strtof(v.c_str(), &end) : 0;
            // The tests run in this order so that a null `end` is not read through. `*end` refuses
            // trailing text such as "0.5x", and the range is written as a negated "inside" test
            // because NaN fails both comparisons and is refused that way.
            if (!end || end == v.c_str() || *end || !(k >= 0.25f && k <= 1)) {
                o.error = "--world-scale needs a number from 0.25 to 1";
                return o;
            }
            o.worldScale = k;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--memory-store") {
            o.memoryStore = true;
        } else if (is(a, "--data-dir")) {
            if (!value(i, "--data-dir", v)) {
                o.error = "--data-dir needs a folder";
                return o;
            }
            o.dataDir = v;
        } else if (is(a, "--content-dir")) {
            if (!value(i, "--content-dir", v)) {
                o.error = "--content-dir needs a folder";
                return o;
            }
            o.contentDir = v;
        } else if (is(a, "--script")) {
            if (!value(i, "--script", v)) {
                o.error = "--script needs a scenario file";
                return o;
            }
            o.script = v;
        } else if (is(a, "--remote-config")) {
            if (!value(i, "--remote-config", v)) {
                o.error = "--remote-config needs a file or an http(s) address";
                return o;
            }
            o.remoteConfig = v;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--analytics-tail") {
            o.analyticsTail = true;
        } else if (is(a, "--sim-config")) {
            if (!value(i, "--sim-config", v)) {
                o.error = "--sim-config needs a JSON file";
                return o;
            }
            o.simConfig = v;
        } else if (is(a, "--sim-seed")) {
            int seed = 0;
            if (!value(i, "--sim-seed", v) || !ParseIndex(v, seed)) {
                o.error = "--sim-seed needs a whole number";
                return o;
            }
            o.simSeed = seed;
        } else if (a == "--ads-debug") {
            o.adsDebug = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (is(a, "--levels")) {
            LevelRange range;
            // The value is fetched first, as ParseLevelRange needs the `v` it fills in. Both ends
            // are copied to the options only after the range has been accepted.
            if (!value(i, "--levels", v) || !ParseLevelRange(v, range)) {
                o.error = "--levels needs A-B, from 1 to 40";
                return o;
            }
            o.firstLevel = range.first;
            o.lastLevel = range.last;
        } else if (is(a, "--driver")) {
            if (!value(i, "--driver", v) || (v != "regular" && v != "rookie")) {
                o.error = "--driver needs regular or rookie";
                return o;
            }
            // Assigned rather than just switched on, so a later `--driver regular` undoes an
            // earlier `--driver rookie`.
            o.rookie = v == "rookie";
        } else if (is(a, "--seed")) {
            uint32_t seed = 0;
            if (!value(i, "--seed", v) || !ParseSeed(v, seed)) {
                o.error = "--seed needs a whole number from 0 to 4294967295";
                return o;
            }
            o.seed = seed;
        } else if (a == "--list") {
            o.list = true;
            // The scene is optional: only a following word that is not an option.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                int index = 0;
                // `--list 2` lists scene 2, while `--list foo` is an error rather than a listing
                // of every scene. "-1" starts with a single dash, so it is tried as an index too
                // and refused here.
                if (!ParseIndex(args[i + 1], index)) {
                    o.error = "--list takes a scene build index, not " + engine::LogQuote(args[i + 1]);
                    return o;
                }
                o.listScene = index;
                // The index has been used up; without this step the loop would meet it again and
                // call it an unknown option.
                ++i;
            }
        } else if (a.rfind("--list=", 0) == 0) {
            o.list = true;
            int index = 0;
            // 7 is the length of "--list=". Nothing after the '=' is an error here, unlike a bare
            // `--list`, which leaves `listScene` unset and so means every scene.
            if (!ParseIndex(std::string_view(a).substr(7), index)) {
                o.error = "--list takes a scene build index, not " + engine::LogQuote(a.substr(7));
                return o;
            }
            o.listScene = index;
        } else {
            // Bare words end here as well: there are no positional arguments, so a scenario file
            // has to follow `--script`.
            o.error = "unknown option: " + engine::LogQuote(a);
            return o;
        }
    }
    // Pairs that exclude each other are checked after the loop, when every word has been read, so
    // their order on the command line makes no difference.
    if (o.window && o.headless) {
        o.error = "--window and --headless cannot be used together";
        return o;
    }
    if (o.list && !o.script.empty()) {
        o.error = "--list and --script cannot be used together";
        return o;
    }
    // Together with the check above, this leaves at most one of listing, script and autopilot, so
    // RunTool need not choose between them.
    if (o.autoplay && (o.list || !o.script.empty())) {
        o.error = "--autoplay cannot be used with --list or --script";
        return o;
    }
    if (o.contentDir.empty()) o.contentDir = scenes::DefaultContentDir();
    // Listing and the memory store never touch saved progress, so they need no data folder.
    const bool needsDataDir = !o.memoryStore && !o.list;
    // A folder given with `--data-dir` is kept as it is and the environment is not consulted.
    if (o.dataDir.empty()) {
        // Only an absolute XDG_DATA_HOME counts, as the base directory rules say.
        std::string xdg = env("XDG_DATA_HOME");
        std::string home = env("HOME");
        // The empty test guards front(), which is undefined on an empty string. With
        // XDG_DATA_HOME=/srv/d the folder is /srv/d/busgame; with the relative "d" it is passed
        // over, and HOME=/home/u gives /home/u/.local/share/busgame.
        if (!xdg.empty() && xdg.front() == '/') {
            o.dataDir = std::filesystem::path(xdg) / "busgame";
        } else if (!home.empty()) {
            o.dataDir = std::filesystem::path(home) / ".local" / "share" / "busgame";
        } else if (needsDataDir) {
            // Reached when neither variable helps. A run that needs no data folder skips this
            // error and goes on with `dataDir` empty.
            o.error = "cannot find a data folder: set HOME or pass --data-dir";
            return o;
        }
    }
    return o;
}

}  // namespace app
