#include "app/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace app {

using namespace engine;

namespace {

constexpr double kDriveTimeoutSeconds = 180;

// A typo like "wait 6000" should fail fast rather than run for hours.
constexpr double kMaxWaitSeconds = 3600;
constexpr float kFloatTolerance = 1e-4f;

std::string_view Trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const size_t b = s.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// The first word and the trimmed rest.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view s) {
    s = Trim(s);
    const size_t end = s.find_first_of(" \t");
    if (end == std::string_view::npos) return {s, {}};
    return {s.substr(0, end), Trim(s.substr(end))};
}

template <class T>
bool ParseNumber(std::string_view s, T& out) {
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

std::string Quoted(std::string_view s) {
    std::string q;
    q.reserve(s.size() + 2);
    q += '"';
    q += s;
    q += '"';
    return q;
}

std::string Count(long long n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string Found(std::string_view s) { return s.empty() ? std::string("nothing") : Quoted(s); }

std::string FormatFloat(float f) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, p) : std::string("?");
}

const char* KindName(PrefValue::Kind k) {
    switch (k) {
        case PrefValue::Kind::Int: return "int";
        case PrefValue::Kind::Float: return "float";
        case PrefValue::Kind::Text: return "text";
    }
    return "?";
}

std::string ValueText(const PrefValue& v) {
    switch (v.kind) {
        case PrefValue::Kind::Int: return std::to_string(v.i);
        case PrefValue::Kind::Float: return FormatFloat(v.f);
        case PrefValue::Kind::Text: return v.s;
    }
    return {};
}

bool NearlyEqual(float found, float expected) {
    if (std::isnan(found) || std::isnan(expected)) return std::isnan(found) && std::isnan(expected);
    if (found == expected) return true;  // infinities
    return std::fabs(found - expected) <= kFloatTolerance * std::max(1.0f, std::fabs(expected));
}

class Runner {
public:
    Runner(Engine& eng, std::ostream& out, const ScenarioHost& host) : eng_(eng), out_(out), host_(host) {
        const auto& log = Debug::Entries();
        logCursor_ = log.empty() ? 0 : log.back().sequence;
    }

    void Frame() {
        if (host_.frame)
            host_.frame(kScenarioStep);
        else
            eng_.Tick(kScenarioStep);
        ++frames_;
    }

    // Empty when the line passed, else what was expected and what was found.
    std::optional<std::string> Execute(std::string_view command, std::string_view args, int line) {
        if (command == "wait") return Wait(args);
        if (command == "click") return Click(args);
        if (command == "set-pref") return SetPref(args);
        if (command == "expect-pref") return ExpectPref(args);
        if (command == "expect-shown") return ExpectShown(args, true);
        if (command == "expect-hidden") return ExpectShown(args, false);
        if (command == "expect-log") return ExpectLog(args, line);
        if (command == "expect-scene") return ExpectScene(args);
        if (command == "load-scene") return LoadScene(args);
        if (command == "print-prefs") return PrintPrefs(args);
        if (command == "echo") return Echo(args);
        if (command == "drive-to") return DriveTo(args);
        if (command == "place-bus-at") return PlaceBusAt(args);
        if (command == "screenshot") return Screenshot(args);
        return "unknown command " + Quoted(command);
    }

    int frames() const { return frames_; }

private:
    std::optional<std::string> Wait(std::string_view args) {
        double seconds = 0;
        if (!ParseNumber(args, seconds) || !(seconds >= 0 && seconds <= kMaxWaitSeconds))
            return "expected seconds from 0 to 3600, found " + Found(args);
        const auto frames = std::llround(seconds / kScenarioStep);
        for (long long i = 0; i < frames; ++i) Frame();
        return std::nullopt;
    }

    std::optional<std::string> Click(std::string_view path) {
        if (path.empty()) return "expected an object path, found nothing";
        const std::string expected = "expected a shown, interactable button, found ";
        GameObject* go = GameObject::FindByPath(path);
        if (!go) return expected + "no object";
        auto* button = go->GetComponent<Button>();
        if (!button) return expected + "an object without a Button";
        if (!go->activeInHierarchy()) return expected + "hidden";
        if (!button->enabled()) return expected + "its Button disabled";
        if (!button->interactable) return expected + "not interactable";
        if (!button->Press()) return expected + "the press refused";
        Frame();
        return std::nullopt;
    }

    std::optional<std::string> SetPref(std::string_view args) {
        auto [key, rest] = SplitWord(args);
        auto [kind, value] = SplitWord(rest);
        if (key.empty() || kind.empty()) return "expected KEY int|float|text VALUE, found " + Found(args);
        PrefsStore& prefs = eng_.Prefs();
        if (kind == "int") {
            int32_t v = 0;
            if (!ParseNumber(value, v)) return "expected an int value, found " + Found(value);
            prefs.SetInt(key, v);
        } else if (kind == "float") {
            float v = 0;
            if (!ParseNumber(value, v)) return "expected a float value, found " + Found(value);
            prefs.SetFloat(key, v);
        } else if (kind == "text") {
            prefs.SetString(key, value);
        } else {
            return "expected int, float or text, found " + Quoted(kind);
        }
        return std::nullopt;
    }

    std::optional<std::string> ExpectPref(std::string_view args) {
        auto [key, expected] = SplitWord(args);
        if (key.empty()) return "expected KEY VALUE, found nothing";
        const PrefMap& all = eng_.Prefs().All();
        auto it = all.find(key);
        // An empty VALUE can only match an empty text; say so rather than print nothing.
        const std::string shown = expected.empty() ? std::string("an empty value") : std::string(expected);
        if (it == all.end()) return "expected " + shown + ", found absent";
        const PrefValue& v = it->second;
        bool same = false;
        switch (v.kind) {
            case PrefValue::Kind::Int: {
                int32_t e = 0;
                same = ParseNumber(expected, e) && e == v.i;
                break;
            }
            case PrefValue::Kind::Float: {
                float e = 0;
                same = ParseNumber(expected, e) && NearlyEqual(v.f, e);
                break;
            }
            case PrefValue::Kind::Text: same = expected == v.s; break;
        }
        if (same) return std::nullopt;
        if (v.kind == PrefValue::Kind::Text) return "expected " + Quoted(expected) + ", found text " + Quoted(v.s);
        return "expected " + shown + ", found " + KindName(v.kind) + " " + ValueText(v);
    }

    std::optional<std::string> ExpectShown(std::string_view path, bool shown) {
        if (path.empty()) return "expected an object path, found nothing";
        const std::string expected = shown ? "expected shown, found " : "expected hidden, found ";
        GameObject* go = GameObject::FindByPath(path);
        if (!go) return expected + "no object";
        if (go->activeInHierarchy() != shown) return expected + (shown ? "hidden" : "shown");
        return std::nullopt;
    }

    std::optional<std::string> ExpectLog(std::string_view text, int line) {
        if (text.empty()) return "expected the text of a log line, found nothing";
        size_t looked = 0;
        for (const LogEntry& e : Debug::Entries()) {
            if (e.sequence <= logCursor_) continue;
            ++looked;
            if (e.text.find(text) != std::string::npos) {
                logCursor_ = e.sequence;
                logMatchLine_ = line;
                return std::nullopt;
            }
        }
        const std::string since =
            logMatchLine_ ? " after the match on line " + std::to_string(logMatchLine_) : std::string(" since the start");
        return "expected a log line containing " + Quoted(text) + since + ", found none in " +
               Count(static_cast<long long>(looked), "line");
    }

    std::optional<std::string> ExpectScene(std::string_view args) {
        int index = 0;
        if (!ParseNumber(args, index)) return "expected a scene build index, found " + Found(args);
        const int found = SceneManager::GetActiveScene().buildIndex;
        if (found != index) return "expected scene " + std::to_string(index) + ", found scene " + std::to_string(found);
        return std::nullopt;
    }

    std::optional<std::string> LoadScene(std::string_view args) {
        int index = 0;
        if (!ParseNumber(args, index)) return "expected a scene build index, found " + Found(args);
        std::string registered;
        bool known = false;
        for (const auto& [i, name] : eng_.RegisteredScenes()) {
            known = known || i == index;
            registered += (registered.empty() ? "" : ", ") + std::to_string(i);
        }
        if (!known)
            return "expected a registered scene (" + (registered.empty() ? std::string("none") : registered) +
                   "), found " + std::to_string(index);
        SceneManager::LoadScene(index);
        Frame();
        return std::nullopt;
    }

    // The shown object with the tag nearest to the bus.
    static GameObject* NearestTagged(std::string_view tag, const Vector3& from) {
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

    static VehicleInputPanel* ShownInputPanel() {
        VehicleInputPanel* found = nullptr;
        auto walk = [&](auto& self, GameObject* g) -> void {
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
    static bool Arrived(GameObject* volume, GameObject* bus) {
        auto* target = volume->GetComponent<BoxCollider>();
        auto* body = bus->GetComponent<BoxCollider>();
        if (target && body) return target->worldBox().Overlaps(body->worldBox());
        Vector3 d = volume->transform().position() - bus->transform().position();
        d.y = 0;
        return d.Magnitude() <= 4;
    }

    static void Hold(PedalControl* p, bool on) {
        if (p && p->pressed() != on) p->SetPressed(on);
    }

    // Drives the bus as a player would, through the on-screen controls, to the
    // nearest shown volume with the tag.
    std::optional<std::string> DriveTo(std::string_view tag) {
        if (tag.empty()) return "expected a tag";
        VehicleController* bus = PlayerVehicle::Current();
        if (!bus) return "expected a bus to drive, found none";
        GameObject* target = NearestTagged(tag, bus->transform().position());
        if (!target) return "expected a shown object tagged " + Quoted(tag) + ", found none";
        Ref<GameObject> targetRef(target);
        const int maxFrames = static_cast<int>(std::lround(kDriveTimeoutSeconds / kScenarioStep));
        auto release = [](VehicleInputPanel* panel) {
            if (!panel) return;
            for (auto& slot : panel->slots) Hold(slot.get(), false);
            if (SteeringWheelControl* w = panel->steeringWheel.get()) w->SetInput(0);
        };
        Ref<VehicleInputPanel> shown;  // found again only when it is no longer shown
        VehicleInputPanel* panel = nullptr;
        for (int frame = 0; frame < maxFrames; ++frame) {
            bus = PlayerVehicle::Current();
            GameObject* t = targetRef.get();
            if (!bus) return "the bus went away while driving to " + Quoted(tag);
            if (!t || !t->activeInHierarchy() || Arrived(t, bus->gameObject())) {
                release(ShownInputPanel());
                Frame();
                return std::nullopt;
            }
            // The controls move only when the level's screen is hidden or rebuilt.
            panel = shown.get();
            if (!panel || !panel->isActiveAndEnabled()) shown = panel = ShownInputPanel();
            if (panel) {
                Transform& bt = bus->transform();
                Vector3 to = t->transform().position() - bt.position();
                to.y = 0;
                const float dist = to.Magnitude();
                const float ahead = Vector3::Dot(to, bt.forward());
                const float side = Vector3::Dot(to, bt.right());
                const float angle = std::atan2(side, ahead) * kRadToDeg;  // + means the target is to the right
                const float wanted = std::clamp(dist * 1.5f, 10.0f, 45.0f) * (std::fabs(angle) > 45 ? 0.5f : 1.0f);
                const float kmh = bus->speed();
                Hold(panel->slots[VehicleInputPanel::Gas].get(), kmh < wanted);
                Hold(panel->slots[VehicleInputPanel::Brake].get(), kmh > wanted + 10);
                if (panel->mode == VehicleInputMode::SteeringWheel) {
                    if (SteeringWheelControl* w = panel->steeringWheel.get()) w->SetInput(std::clamp(angle / 30, -1.0f, 1.0f));
                } else {
                    Hold(panel->slots[VehicleInputPanel::Right].get(), angle > 4);
                    Hold(panel->slots[VehicleInputPanel::Left].get(), angle < -4);
                }
            }
            Frame();
        }
        release(ShownInputPanel());
        char buf[64];
        GameObject* t = targetRef.get();
        const float left = t ? Vector3::Distance(t->transform().position(), PlayerVehicle::Current()
                                                                               ? PlayerVehicle::Current()->transform().position()
                                                                               : Vector3{})
                             : 0;
        std::snprintf(buf, sizeof buf, "%.0f", left);
        return std::string("expected to reach ") + Quoted(tag) + " within " + std::to_string(static_cast<int>(kDriveTimeoutSeconds)) +
               " s, found the bus " + buf + " m away" + (panel ? "" : " with no driving controls shown");
    }

    // Sets the bus down at the nearest shown volume with the tag, at rest.
    std::optional<std::string> PlaceBusAt(std::string_view tag) {
        if (tag.empty()) return "expected a tag";
        VehicleController* bus = PlayerVehicle::Current();
        if (!bus) return "expected a bus, found none";
        GameObject* target = NearestTagged(tag, bus->transform().position());
        if (!target) return "expected a shown object tagged " + Quoted(tag) + ", found none";
        bus->transform().SetPositionAndRotation(target->transform().position(), target->transform().rotation());
        if (auto* rb = bus->GetComponent<Rigidbody>()) {
            rb->velocity = {};
            rb->angularVelocity = {};
        }
        Frame();
        Frame();
        return std::nullopt;
    }

    // Saves the frame as NAME.png where the host keeps screenshots; a headless run has none.
    std::optional<std::string> Screenshot(std::string_view name) {
        if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name.front() == '.')
            return "expected a file name without folders, found " + Found(name);
        if (!host_.screenshot) {
            out_ << "screenshot " << name << " skipped: no window\n";
            out_.flush();
            return std::nullopt;
        }
        std::string failure = host_.screenshot(std::string(name));
        if (!failure.empty()) return failure;
        return std::nullopt;
    }

    // Narration: the text as it stands, for demos and long scenarios.
    std::optional<std::string> Echo(std::string_view args) {
        out_ << args << '\n';
        out_.flush();
        return std::nullopt;
    }

    std::optional<std::string> PrintPrefs(std::string_view args) {
        if (!args.empty()) return "expected nothing after print-prefs, found " + Quoted(args);
        std::vector<const PrefMap::value_type*> sorted;
        for (const auto& entry : eng_.Prefs().All()) sorted.push_back(&entry);
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
        for (const auto* e : sorted)
            out_ << e->first << ' ' << KindName(e->second.kind) << ' ' << ValueText(e->second) << '\n';
        out_.flush();
        return std::nullopt;
    }

    Engine& eng_;
    std::ostream& out_;
    const ScenarioHost& host_;
    int frames_ = 0;
    uint64_t logCursor_ = 0;  // sequence of the newest line already accounted for
    int logMatchLine_ = 0;    // script line of the last expect-log match
};

}  // namespace

int RunScenario(Engine& eng, std::istream& script, const std::string& name, std::ostream& out, std::ostream& err,
                const ScenarioHost& host) {
    Runner runner(eng, out, host);
    SceneManager::LoadScene(0);
    runner.Frame();

    std::string raw;
    int lineNo = 0, commands = 0;
    while (std::getline(script, raw)) {
        ++lineNo;
        std::string_view line = raw;
        if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;
        ++commands;
        auto [command, args] = SplitWord(line);
        if (auto failure = runner.Execute(command, args, lineNo)) {
            out.flush();
            err << name << ':' << lineNo << ": " << line << ": " << *failure << '\n';
            err.flush();
            return 1;
        }
    }
    if (script.bad()) {
        err << name << ':' << lineNo + 1 << ": the script could not be read to the end\n";
        return 1;
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", runner.frames() * kScenarioStep);
    out << name << ": passed, " << Count(commands, "command") << ", " << Count(runner.frames(), "frame") << " ("
        << time << " s)\n";
    out.flush();
    return 0;
}

int RunScenarioFile(const std::filesystem::path& file, EngineConfig config,
                    const std::function<void()>& registerScenes, std::ostream& out, std::ostream& err,
                    const ScenarioHost& host) {
    std::error_code ec;
    std::ifstream in(file, std::ios::binary);
    if (!in || std::filesystem::is_directory(file, ec)) {
        err << file.string() << ": cannot read the scenario\n";
        return 1;
    }
    Engine eng(std::move(config));
    if (registerScenes) registerScenes();
    const int status = RunScenario(eng, in, file.string(), out, err, host);
    eng.Prefs().Flush();
    return status;
}

}  // namespace app
