/*
 * Prints scenes as text, one line per live object. ListScenes asks a short-lived engine which
 * scenes are registered, then gives each chosen scene an engine of its own, loads it, ticks once
 * and calls PrintSceneTree. That function takes no engine: it works on whatever Engine::Current()
 * returns and walks the live roots through PrintObject, so the engine to list has to be the
 * current one at the call.
 */
#include "app/scene_list.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/scenario.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace app {

using namespace engine;

namespace {

void PrintObject(std::ostream& out, GameObject* go, int activeScene) {
    // Returning here drops the whole subtree too, since children are reached only through the
    // recursion at the end.
    if (!go->IsAlive()) return;
    out << go->Path();
    if (!go->activeInHierarchy()) out << "  (hidden)";
    // Roots() holds the active scene and the one that survives loads, nothing else.
    if (go->sceneHandle() != activeScene) out << "  (kept across loads)";
    // Buttons and text are collected while the component list prints and written after its closing
    // bracket. With several live Text components the last one wins.
    std::vector<Button*> buttons;
    const Text* text = nullptr;
    bool first = true;
    for (const auto& c : go->components()) {
        if (!c->IsAlive()) continue;
        out << (first ? "  [" : ", ") << c->TypeName();
        first = false;
        if (!c->enabled()) out << " (disabled)";
        if (auto* b = dynamic_cast<Button*>(c.get())) {
            if (!b->interactable) out << " (not interactable)";
            buttons.push_back(b);
        }
        if (auto* t = dynamic_cast<Text*>(c.get())) text = t;
    }
    // Still true means no live component was found, so no bracket was opened.
    if (!first) out << ']';
    // What a text says, on one line, so a changed caption shows in the listing.
    if (text && !text->text.empty()) {
        out << "  text: \"";
        for (char ch : text->text) {
            if (ch == '\n') out << "\\n";
            else if (ch == '"' || ch == '\\') out << '\\' << ch;
            else out << ch;
        }
        out << '"';
    }
    for (Button* b : buttons) {
        out << "  onClick:";
        const auto labels = b->onClick.Labels();
        if (labels.empty()) out << " (nothing)";
        for (size_t i = 0; i < labels.size(); ++i)
            out << (i ? " | " : " ") << (labels[i].empty() ? std::string("(unlabelled)") : labels[i]);
    }
    out << '\n';
    Transform& t = go->transform();
    for (int i = 0; i < t.childCount(); ++i) PrintObject(out, t.GetChild(i)->gameObject(), activeScene);
}

}  // namespace

void PrintSceneTree(std::ostream& out) {
    Engine* eng = Engine::Current();
    if (!eng) return;
    const int active = eng->ActiveScene().handle;
    // Counts live roots only, so a scene whose roots are all dead also reports no objects.
    bool any = false;
    for (GameObject* r : eng->Roots()) {
        if (!r->IsAlive()) continue;
        any = true;
        PrintObject(out, r, active);
    }
    if (!any) out << "(no objects)\n";
}

int ListScenes(std::optional<int> buildIndex, const std::function<void()>& registerScenes, std::ostream& out,
               std::ostream& err) {
    std::vector<std::pair<int, std::string>> scenes;
    {
        // The block ends the probe's life before the loop creates its own engines; the list
        // outlives it.
        Engine probe;
        if (registerScenes) registerScenes();
        scenes = probe.RegisteredScenes();
    }
    // Pairs compare by build index first, so the output order does not depend on the order of
    // registration.
    std::sort(scenes.begin(), scenes.end());
    if (buildIndex) {
        auto it = std::find_if(scenes.begin(), scenes.end(), [&](auto& s) { return s.first == *buildIndex; });
        if (it == scenes.end()) {
            err << "no scene with build index " << *buildIndex << " (registered:";
            for (auto& s : scenes) err << ' ' << s.first;
            err << ")\n";
            return 1;
        }
        // The pair is copied into the initializer list before the vector's contents are replaced,
        // so reading through the iterator is valid here.
        scenes = {*it};
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (i) out << '\n';
        out << "== scene " << scenes[i].first << ": " << scenes[i].second << " ==\n";
        Engine eng;
        if (registerScenes) registerScenes();
        SceneManager::LoadScene(scenes[i].first);
        eng.Tick(kScenarioStep);
        PrintSceneTree(out);
    }
    out.flush();
    return 0;
}

}  // namespace app
