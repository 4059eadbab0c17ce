// Scenario commands for what a player does and notices on screen: typing,
// sliders, held controls, texts, gauges, sounds, opened links, the time scale.
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/scenario.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace app {

using namespace engine;
using namespace scenario;

namespace {

using Setup = ScenarioCommand::Setup;

// A typo like "wait-until-shown X 6000" should fail fast rather than run for hours.
constexpr double kMaxWaitSeconds = 3600;

// The object a "PATH TEXT" line names: the longest start of the line, ending
// at a space, that is the path of an object (names may hold spaces); the rest
// is the text. Without a match, the first word is taken for the path.
struct PathAndText {
    // Null when no start of the line names an object; Require then turns that into a "no object"
    // failure.
    GameObject* object = nullptr;
    // Both are views into the handler's args, so they must not outlive the line being run.
    std::string_view path, text;
};
// Tries the whole line first, then drops one word at a time from the right. With an object
// "Menu/Play Button", the line "Menu/Play Button Start now" fails as a whole and as "Menu/Play
// Button Start", then matches and leaves "Start now" as the text.
PathAndText SplitPathAndText(std::string_view args) {
    args = Trim(args);
    for (size_t end = args.size(); end > 0;) {
        const std::string_view path = Trim(args.substr(0, end));
        if (GameObject* go = GameObject::FindByPath(path)) return {go, path, Trim(args.substr(end))};
        // Searching from end - 1 skips the space the last try ended at, so end shrinks on each
        // pass and the loop finishes. The trimmed line cannot start with a space, so end - 1 does
        // not wrap.
        const size_t space = args.find_last_of(" \t", end - 1);
        if (space == std::string_view::npos) break;
        end = space;
    }
    // No object matched, so the path here only shows where the text would begin; the null object
    // is what callers act on.
    auto [first, rest] = SplitWord(args);
    return {nullptr, first, rest};
}

// "a shown input field": what a command needs of the object at PATH.
template <class T>
struct Needed {
    // Set exactly when failure is empty, so callers must test failure before using it.
    T* component = nullptr;
    ScenarioResult failure;
};
// `expected` is the start of the message and ends in "found "; each check appends what it found
// instead. With `shown` false, a hidden object or a disabled component still passes.
template <class T>
Needed<T> Require(GameObject* go, const std::string& expected, std::string_view typeName, bool shown) {
    if (!go) return {nullptr, expected + "no object"};
    T* c = go->GetComponent<T>();
    // Position 0 means the type name starts with a vowel: "an Image", but "a Slider".
    const std::string article = typeName.find_first_of("AEIOU") == 0 ? "an " : "a ";
    if (!c) return {nullptr, expected + "an object without " + article + std::string(typeName)};
    // Tested before the component's own switch, so a disabled component on a hidden object is
    // reported as hidden.
    if (shown && !go->activeInHierarchy()) return {nullptr, expected + "hidden"};
    if (shown && !c->enabled()) return {nullptr, expected + "its " + std::string(typeName) + " disabled"};
    return {c, std::nullopt};
}

// Compares the whole text exactly, on hidden objects too. A line with only a path expects an empty
// text.
ScenarioResult ExpectText(ScenarioRun&, std::string_view args) {
    if (Trim(args).empty()) return "expected PATH TEXT, found nothing";
    const PathAndText at = SplitPathAndText(args);
    auto [text, failure] = Require<Text>(at.object, "expected a text, found ", "Text", false);
    if (failure) return failure;
    if (text->text == at.text) return std::nullopt;
    const std::string wanted = at.text.empty() ? std::string("an empty text") : Quote(at.text);
    return "expected " + wanted + ", found " + (text->text.empty() ? std::string("an empty text") : Quote(text->text));
}

// Length of the UTF-8 character at s[i] (a broken byte counts as one).
size_t CharLength(std::string_view s, size_t i) {
    // Starts at one so that Type's loop moves on whatever the byte is. Bytes of the form 10xxxxxx
    // continue a character: "é" is C3 A9 and gives 2.
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Key by key, each raising the field's change event, then done editing.
ScenarioResult Type(ScenarioRun& run, std::string_view args) {
    // The text may be empty: no key is typed then, but the edit still ends and a frame passes.
    if (Trim(args).empty()) return "expected PATH TEXT, found nothing";
    const PathAndText at = SplitPathAndText(args);
    auto [field, failure] =
        Require<InputField>(at.object, "expected a shown input field, found ", "InputField", true);
    if (failure) return failure;
    // A change event can run game code that destroys the field, so the field is fetched through
    // the Ref before each key and again before the edit ends, and skipped once gone.
    Ref<InputField> ref(field);
    for (size_t i = 0; i < at.text.size();) {
        const size_t n = CharLength(at.text, i);
        if (InputField* f = ref.get()) f->TypeText(at.text.substr(i, n));
        i += n;
    }
    if (InputField* f = ref.get()) f->EndEdit();
    // Gives the game a frame to react before the next line checks the result.
    run.Frame();
    return std::nullopt;
}

// The value is the last word, so the path before it may hold spaces.
ScenarioResult Drag(ScenarioRun& run, std::string_view args) {
    auto [path, valueText] = SplitLastWord(args);
    float value = 0;
    // "nan" parses as a number, so it is refused here; "inf" gets past this test and fails the
    // range check below.
    if (path.empty() || !ParseNumber(valueText, value) || std::isnan(value))
        return "expected PATH VALUE, found " + Found(args);
    auto [slider, failure] =
        Require<Slider>(GameObject::FindByPath(path), "expected a shown slider, found ", "Slider", true);
    if (failure) return failure;
    if (!slider->interactable) return std::string("expected a slider a finger can move, found a gauge");
    // minValue may be the larger of the two on a slider that runs backwards, so the ends are put
    // in order before the range check.
    const float lo = std::min(slider->minValue(), slider->maxValue());
    const float hi = std::max(slider->minValue(), slider->maxValue());
    // A finger stops at the ends; a value past them is a typo in the script.
    if (!(value >= lo && value <= hi))
        return "expected a value from " + FormatFloat(lo) + " to " + FormatFloat(hi) + ", found " + Quote(valueText);
    slider->SetValue(value);
    run.Frame();
    return std::nullopt;
}

// Why a tap on the button would do nothing; empty when it would press it.
std::string WhyNotInteractable(const GameObject& go, const Button& b) {
    // The first reason that applies is the one reported, from the object down to the button's own
    // flag.
    if (!go.activeInHierarchy()) return "hidden";
    if (!b.enabled()) return "its Button disabled";
    if (!b.interactable) return "not interactable";
    return {};
}

// A missing object or one without a Button fails both commands, so a mistyped path cannot pass as
// "not interactable". A hidden button does count as not interactable, which is why Require is
// called with `shown` false.
ScenarioResult ExpectInteractable(std::string_view path, bool interactable) {
    if (path.empty()) return "expected an object path, found nothing";
    const std::string expected =
        interactable ? "expected an interactable button, found " : "expected a button that is not interactable, found ";
    GameObject* go = GameObject::FindByPath(path);
    auto [button, failure] = Require<Button>(go, expected, "Button", false);
    if (failure) return failure;
    const std::string why = WhyNotInteractable(*go, *button);
    if (interactable && !why.empty()) return expected + why;
    if (!interactable && why.empty()) return expected + "an interactable one";
    return std::nullopt;
}

// Where expect-opened looks from: after the newest matched address of this start.
struct OpenedMatch {
    // 0 stands for no start yet, so the first use within a started game resets the record.
    int starts = 0;
    size_t next = 0;  // index of the first address not yet matched
    // 0 until an address has matched in this start; it picks the wording of the failure message.
    int line = 0;
};

// Matches must come in the order the addresses were opened. With A and B opened, expecting B moves
// next to 2, and expecting A afterwards fails.
ScenarioResult ExpectOpened(ScenarioRun& run, std::string_view text) {
    if (text.empty()) return "expected the text of an address, found nothing";
    OpenedMatch& match = run.State<OpenedMatch>();
    // The list of addresses begins afresh with each start, so an index kept over a restart would
    // skip new entries.
    if (match.starts != run.starts()) match = OpenedMatch{run.starts(), 0, 0};
    const auto& opened = Application::OpenedURLs();
    for (size_t i = match.next; i < opened.size(); ++i) {
        if (opened[i].find(text) != std::string::npos) {
            // Moves only on a match, so one opened address cannot satisfy two lines.
            match.next = i + 1;
            match.line = run.line();
            return std::nullopt;
        }
    }
    // The subtraction is unsigned; the min keeps it from wrapping should the list be shorter than
    // next.
    const long long looked = static_cast<long long>(opened.size() - std::min(match.next, opened.size()));
    const std::string since =
        match.line ? " after the match on line " + std::to_string(match.line) : std::string(" since the start");
    std::string message = "expected an opened address containing " + Quote(text) + since + ", found none in " +
                          std::to_string(looked) + (looked == 1 ? " address" : " addresses");
    // A count above zero also means the list is not empty, so back() is valid and is one of the
    // addresses searched.
    if (looked > 0) message += ", the last " + Quote(opened.back());
    return message;
}

// What a player hears of the source: nothing, or how it is kept quiet.
std::string Hearing(const AudioSource& s) {
    // An empty result means the source can be heard; ExpectPlaying relies on that.
    if (!s.isPlaying()) return "stopped";
    if (AudioListener::pause()) return "playing with the sound paused";
    if (s.EffectiveVolume() <= 0) return "playing at volume 0";
    return {};
}

// One audible source is enough for expect-playing, while expect-silent needs every source on the
// object to be quiet. An object without a source fails both.
ScenarioResult ExpectPlaying(std::string_view path, bool playing) {
    if (path.empty()) return "expected an object path, found nothing";
    const std::string expected = playing ? "expected playing, found " : "expected silent, found ";
    GameObject* go = GameObject::FindByPath(path);
    if (!go) return expected + "no object";
    const auto sources = go->GetComponents<AudioSource>();
    if (sources.empty()) return expected + "an object without an AudioSource";
    for (const AudioSource* s : sources) {
        if (!Hearing(*s).empty()) continue;
        if (playing) return std::nullopt;
        return expected + "playing " + (s->clip ? Quote(s->clip->name()) + " " : std::string()) + "at volume " +
               FormatFloat(s->EffectiveVolume());
    }
    if (!playing) return std::nullopt;
    // No source was audible, so the reason given is that of the first one; the list is known not
    // to be empty here.
    return expected + Hearing(*sources.front());
}

// Objects, shown or hidden, whose path from a loaded scene's root is `path`.
long long CountAt(std::string_view path) {
    // "Road/Cone" becomes "Road" and "Cone". A doubled or leading slash yields an empty part,
    // which matches only an object with an empty name.
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    long long n = 0;
    // A std::function rather than auto, so that the lambda can call itself. It follows every child
    // whose name fits, so three "Cone" objects under "Road" count as 3.
    std::function<void(GameObject*, size_t)> walk = [&](GameObject* g, size_t depth) {
        if (!g->IsAlive() || g->name() != parts[depth]) return;
        if (depth + 1 == parts.size()) {
            ++n;
            return;
        }
        for (int i = 0; i < g->transform().childCount(); ++i) walk(g->transform().GetChild(i)->gameObject(), depth + 1);
    };
    for (GameObject* root : Engine::Current()->Roots()) walk(root, 0);
    return n;
}

// N may be 0, which checks that no such object exists.
ScenarioResult ExpectCount(ScenarioRun&, std::string_view args) {
    auto [path, countText] = SplitLastWord(args);
    long long expected = 0;
    if (path.empty() || !ParseNumber(countText, expected) || expected < 0)
        return "expected PATH N, found " + Found(args);
    const long long found = CountAt(path);
    if (found != expected) return "expected " + Count(expected, "object") + ", found " + std::to_string(found);
    return std::nullopt;
}

// Only a press needs the control shown and enabled; a release also works after the game has hidden
// it. The control stays pressed over the following lines until something releases it.
ScenarioResult Hold(ScenarioRun& run, std::string_view path, bool down) {
    if (path.empty()) return "expected an object path, found nothing";
    const std::string expected = "expected a shown press-and-hold control, found ";
    auto [control, failure] = Require<PedalControl>(GameObject::FindByPath(path), expected, "PedalControl", down);
    if (failure) return failure;
    // A second press, or a release without a press, fails the line instead of passing without
    // effect.
    if (control->pressed() == down)
        return down ? std::string("expected a control not held down, found it held")
                    : std::string("expected a held control, found it not held");
    control->SetPressed(down);
    run.Frame();
    return std::nullopt;
}

ScenarioResult ExpectFill(ScenarioRun&, std::string_view args) {
    // PATH VALUE TOLERANCE when the words before the last two name an object, else PATH VALUE.
    auto [front, last] = SplitLastWord(args);
    // With "Tank 2 0.5" this gives path "Tank" and prev "2". Unless an object "Tank" exists, the
    // line is then read as path "Tank 2" and value 0.5.
    auto [path, prev] = SplitLastWord(front);
    float value = 0, tolerance = -1;
    if (!path.empty() && ParseNumber(prev, value) && ParseNumber(last, tolerance) && GameObject::FindByPath(path)) {
        if (!(tolerance >= 0 && tolerance <= 1)) return "expected a tolerance from 0 to 1, found " + Quote(last);
    } else {
        path = front;
        // The attempt above may have left a number here; a negative tolerance selects NearlyEqual
        // below.
        tolerance = -1;
        // Clearing the path sends a bad number to the usage message below.
        if (!ParseNumber(last, value)) path = {};
    }
    if (path.empty() || std::isnan(value)) return "expected PATH VALUE [TOLERANCE], found " + Found(args);
    auto [image, failure] = Require<Image>(GameObject::FindByPath(path), "expected an image, found ", "Image", false);
    if (failure) return failure;
    const float found = image->fillAmount();
    const bool same = tolerance < 0 ? NearlyEqual(found, value) : std::fabs(found - value) <= tolerance;
    if (same) return std::nullopt;
    return "expected fill " + FormatFloat(value) + (tolerance < 0 ? "" : " (within " + FormatFloat(tolerance) + ")") +
           ", found " + FormatFloat(found);
}

ScenarioResult WaitUntilShown(ScenarioRun& run, std::string_view args) {
    auto [path, secondsText] = SplitLastWord(args);
    double seconds = 0;
    if (path.empty() || !ParseNumber(secondsText, seconds) || !(seconds >= 0 && seconds <= kMaxWaitSeconds))
        return "expected PATH MAXSECONDS (0 to 3600), found " + Found(args);
    // Rounded, since the step is not exact in binary: 0.5 s gives 30 frames.
    const long long frames = std::llround(seconds / kScenarioStep);
    // Looks before the first frame and again after the last, so 0 seconds checks once without
    // advancing the game.
    for (long long i = 0;; ++i) {
        // Looked up anew each time, because the object may be created or destroyed while waiting.
        GameObject* go = GameObject::FindByPath(path);
        if (go && go->activeInHierarchy()) return std::nullopt;
        if (i == frames) return "expected shown within " + Excerpt(secondsText) + " s, found " + (go ? "hidden" : "no object");
        run.Frame();
    }
}

ScenarioResult ExpectTimeScale(ScenarioRun&, std::string_view args) {
    float expected = 0;
    if (!ParseNumber(args, expected)) return "expected a time scale, found " + Found(args);
    const float found = Time::TimeScale();
    if (!NearlyEqual(found, expected))
        return "expected time scale " + FormatFloat(expected) + ", found " + FormatFloat(found);
    return std::nullopt;
}

}  // namespace

// No command passes a Setup, so each takes the default NeedsGame. The lambdas fix the flag that
// lets a pair of opposite commands share one handler.
void AddPlayerScenarioCommands(ScenarioCommands& t) {
    t.Add("type PATH TEXT", Type);
    t.Add("drag PATH VALUE", Drag);
    t.Add("press PATH", [](ScenarioRun& r, std::string_view a) { return Hold(r, a, true); });
    t.Add("release PATH", [](ScenarioRun& r, std::string_view a) { return Hold(r, a, false); });
    t.Add("wait-until-shown PATH MAXSECONDS", WaitUntilShown);
    t.Add("expect-text PATH TEXT", ExpectText);
    t.Add("expect-interactable PATH", [](ScenarioRun&, std::string_view a) { return ExpectInteractable(a, true); });
    t.Add("expect-not-interactable PATH",
          [](ScenarioRun&, std::string_view a) { return ExpectInteractable(a, false); });
    t.Add("expect-count PATH N", ExpectCount);
    t.Add("expect-fill PATH VALUE [TOLERANCE]", ExpectFill);
    t.Add("expect-playing PATH", [](ScenarioRun&, std::string_view a) { return ExpectPlaying(a, true); });
    t.Add("expect-silent PATH", [](ScenarioRun&, std::string_view a) { return ExpectPlaying(a, false); });
    t.Add("expect-opened TEXT", ExpectOpened);
    t.Add("expect-time-scale VALUE", ExpectTimeScale);
}

}  // namespace app
