// Every screen state of the menus and the level, laid out on three phones, a
// tablet and two desktop windows, read as a player would: nothing drawn over
// something else unless it is its backdrop or declared layered, every text
// inside its box at its type-scale size, controls big enough for a thumb, all
// inside the room the banners leave, and nothing under a modal panel reachable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ads/BannerPlacements.h"
#include "host/font.h"
#include "host/painter.h"
#include "platform/ad_network.h"
#include "platform/engine.h"
#include "platform/present.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "scenes/scenes.h"
#include "tests/support/game_scenes.h"
#include "tests/support/harness.h"

using namespace engine;
namespace sdk = engine::ads;

namespace {

struct Size {
    const char* name;
    Vector2 dp;
    float density;
};
const Size kSizes[] = {{"844x390", {844, 390}, 3}, {"740x360", {740, 360}, 4}, {"667x375", {667, 375}, 2},
                       {"1180x820", {1180, 820}, 2}, {"1280x720", {1280, 720}, 1}, {"1920x1080", {1920, 1080}, 1}};

host::Font& TheFont() {
    static host::Font font;
    static bool loaded = [] {
        std::string error;
        const bool ok = font.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error);
        if (!ok) ADD_FAILURE() << error;
        return ok;
    }();
    (void)loaded;
    return font;
}

GameObject* ObjectOf(ObjectId id) { return dynamic_cast<GameObject*>(ObjectRegistry::Resolve(id)); }

bool IsAncestor(const GameObject* a, const GameObject* of) {
    for (const GameObject* p = of->parent(); p; p = p->parent())
        if (p == a) return true;
    return false;
}

bool Overlap(const Rect& a, const Rect& b, float slack) {
    return a.x + slack < b.xMax() && b.x + slack < a.xMax() && a.y + slack < b.yMax() && b.y + slack < a.yMax();
}

std::string Dp(const Rect& r, float d) {
    std::ostringstream s;
    s << std::lround(r.width / d) << "x" << std::lround(r.height / d) << " dp";
    return s.str();
}

// Whether the layout declares the object (or one of its ancestors) drawn over its siblings.
bool Layered(const GameObject* g, const scenes::UiLayout& layout) {
    for (; g; g = g->parent())
        if (const scenes::UiEntry* e = layout.Find(g->Path(), true); e && e->layered) return true;
    return false;
}

struct Element {
    const UiQuad* quad;
    GameObject* object;
    Rect box;  // what is drawn: a text's words, else its rect
    int layer;  // modal panels opened under it
    bool control;
};

// The faults of one screen state at one size, one line each.
std::vector<std::string> Faults(Presenter& p, const Size& size, const scenes::UiLayout& layout) {
    const FrameView& v = p.view();
    const float d = v.density;
    const bool phone = v.compact;
    std::vector<std::string> out;
    std::vector<Element> els;
    std::vector<std::string_view> lines;
    int layer = 0;
    const size_t gameQuads = std::min(v.adQuadsFrom, v.ui.size());
    for (size_t i = 0; i < gameQuads; ++i) {
        const UiQuad& q = v.ui[i];
        if (q.backdrop) {
            ++layer;
            continue;
        }
        GameObject* g = ObjectOf(q.object);
        if (!g) continue;
        const Rect& r = q.rect;
        // Parked wholly off the screen: a place this layout does not use.
        if (r.xMax() <= 0 || r.x >= v.screen.x || r.yMax() <= 0 || r.y >= v.screen.y) continue;
        // A slider no finger moves is a gauge.
        const bool control = q.kind != UiKind::Text && q.kind != UiKind::Image && !(q.kind == UiKind::Slider && !q.interactable);
        if (!control && q.kind == UiKind::Image && q.color.a <= 0.01f) continue;
        Element e{&q, g, r, layer, control};
        if (q.kind == UiKind::Text) {
            const int px = host::Painter::BakedPx(static_cast<float>(q.fontSize));
            if (!host::Painter::Wrap(TheFont(), q.text, px, r, lines))
                out.push_back(g->Path() + " \"" + std::string(q.text) + "\" does not fit its " + Dp(r, d) + " box at " +
                              std::to_string(std::lround(px / d)) + " dp");
            float w = 0;
            for (std::string_view l : lines) w = std::max(w, TheFont().Measure(l, px));
            const float h = static_cast<float>(lines.size()) * static_cast<float>(px) * 1.2f;
            e.box = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
        }
        els.push_back(e);
    }
    const Rect& safe = v.safeArea;
    for (const Element& e : els) {
        const std::string at = e.object->Path();
        const Rect& r = e.quad->rect;
        if (r.x < safe.x - 0.5f || r.y < safe.y - 0.5f || r.xMax() > safe.xMax() + 0.5f || r.yMax() > safe.yMax() + 0.5f)
            out.push_back(at + " lies outside the safe area");
        if (e.control && e.quad->kind != UiKind::Image) {
            // On a tablet or the desktop a control grows with the screen.
            const float least = std::max(kControlDp * d, phone ? 0 : 0.06f * std::min(v.screen.x, v.screen.y));
            if (std::min(r.width, r.height) < least - 0.5f)
                out.push_back(at + " is a control of " + Dp(r, d) + ", under " +
                              std::to_string(std::lround(least / d)) + " dp");
        }
        // Under a modal panel: a tap there must not reach it.
        if (e.control && e.layer < layer && e.quad->target) {
            const Hit h = p.HitTest({r.x + r.width / 2, r.y + r.height / 2});
            if (h.target == e.quad->target) out.push_back(at + " takes a tap under a modal panel");
        }
    }
    const float slack = 1.0f * d;
    for (size_t i = 0; i < els.size(); ++i)
        for (size_t j = i + 1; j < els.size(); ++j) {
            const Element &a = els[i], &b = els[j];
            if (a.layer != b.layer || a.object == b.object) continue;
            // A picture behind what it holds is its backdrop.
            if (IsAncestor(a.object, b.object) && a.quad->kind != UiKind::Text) continue;
            if (IsAncestor(b.object, a.object) && b.quad->kind != UiKind::Text) continue;
            if (!Overlap(a.box, b.box, slack)) continue;
            if (Layered(a.object, layout) || Layered(b.object, layout)) continue;
            // Named by the two branches that meet: a button over another, not each caption too.
            const GameObject *x = a.object, *y = b.object;
            while (x->parent() && !IsAncestor(x->parent(), y)) x = x->parent();
            while (y->parent() && y->parent() != x->parent()) y = y->parent();
            const std::string pair = x->Path() + " and " + y->Path() + " are drawn over each other";
            if (std::find(out.begin(), out.end(), pair) == out.end()) out.push_back(pair);
        }
    (void)size;
    return out;
}

// The object at `path` and every object above it shown; with `alone`, its
// siblings hidden, so it is the only one of its kind on the screen.
void ShowPath(const std::string& path, bool alone = true) {
    GameObject* g = GameObject::FindByPath(path);
    ASSERT_NE(g, nullptr) << path;
    for (GameObject* p = g; p; p = p->parent()) {
        p->SetActive(true);
        if (!alone || !p->parent()) continue;
        const Transform& t = p->parent()->transform();
        for (int i = 0; i < t.childCount(); ++i) {
            GameObject* s = t.GetChild(i)->gameObject();
            if (s != p && s->GetComponent<RectTransform>() && s->GetComponent<Image>() &&
                s->GetComponent<Image>()->sprite() == "panel")
                s->SetActive(false);
        }
        alone = false;
    }
}

// The menu's screens, one at a time: each module shown alone.
void OnlyModule(const std::string& module) {
    GameObject* menu = GameObject::FindByPath("Menu");
    const Transform& t = menu->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject* s = t.GetChild(i)->gameObject();
        if (s->GetComponent<RectTransform>()) s->SetActive(false);
    }
    GameObject* m = GameObject::FindByPath("Menu/" + module);
    ASSERT_NE(m, nullptr) << module;
    m->SetActive(true);
}

// The panels a screen opens over itself.
std::vector<std::string> PanelsOf(const std::string& path) {
    std::vector<std::string> out;
    GameObject* g = GameObject::FindByPath(path);
    if (!g) return out;
    const Transform& t = g->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject* s = t.GetChild(i)->gameObject();
        const Image* img = s->GetComponent<Image>();
        if (img && img->sprite() == "panel") out.push_back(s->Path());
    }
    return out;
}

void HidePanels(const std::string& path) {
    for (const std::string& p : PanelsOf(path)) GameObject::FindByPath(p)->SetActive(false);
}

struct State {
    std::string name;
    std::function<void()> setup;
};

std::shared_ptr<sdk::BannerView> TopBanner() {
    auto b = sdk::AdNetwork::CreateBanner(sdk::TestUnitId(sdk::AdFormat::Banner),
                                          sdk::AdSize::AnchoredAdaptive(sdk::AdSize::FullWidth), sdk::AdPosition::Top);
    b->LoadAd({});
    return b;
}

std::shared_ptr<sdk::BannerView> MediumRectangle() {
    auto b = sdk::AdNetwork::CreateBanner(sdk::TestUnitId(sdk::AdFormat::Banner), sdk::AdSize::MediumRectangle(),
                                          sdk::AdPosition::BottomLeft);
    b->LoadAd({});
    return b;
}

// Whether a shown object of the scene puts the medium rectangle up with it.
bool ShowsTheRectangle() {
    bool found = false;
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        if (found || !g->activeInHierarchy()) return;
        if (g->GetComponent<ExitSetingAds>() || g->GetComponent<FAilPauseComp>() || g->GetComponent<PauseAds>() ||
            g->GetComponent<RecBannerobj>())
            found = true;
        const Transform& t = g->transform();
        for (int i = 0; i < t.childCount(); ++i) walk(t.GetChild(i)->gameObject());
    };
    Engine::Current()->ForEachRoot([&](GameObject* root) { walk(root); });
    return found;
}

// Where each shown element of the game's UI sits, and under how many modal panels.
struct Placed {
    ObjectId object;
    UiKind kind;
    Rect rect;
    int layer;
};
std::vector<Placed> Placements(const FrameView& v) {
    std::vector<Placed> out;
    int layer = 0;
    for (size_t i = 0; i < std::min(v.adQuadsFrom, v.ui.size()); ++i) {
        const UiQuad& q = v.ui[i];
        if (q.backdrop) ++layer;
        else if (q.object) out.push_back({q.object, q.kind, q.rect, layer});
    }
    return out;
}

const FrameView& BuildAt(Presenter& p, const Size& z) {
    const Vector2 px{z.dp.x * z.density, z.dp.y * z.density};
    p.Build(px, z.density);  // lays the banners out for this screen
    return p.Build(px, z.density);
}

std::string PathOf(ObjectId id) {
    GameObject* g = ObjectOf(id);
    return g ? g->Path() : "?";
}

// The faults of the medium rectangle's coming and going at one size: `asked` is
// the layout the moment it was asked for, `with` once it shows, `without` once
// it has gone. The screen under the dialog keeps its place throughout, the
// dialog its place from the request on, and nothing of the dialog lies under the ad.
std::vector<std::string> RectangleFaults(const std::vector<Placed>& asked, const std::vector<Placed>& with,
                                         const std::vector<Placed>& without, const sdk::AdPresentation& ads) {
    std::vector<std::string> out;
    auto find = [](const std::vector<Placed>& in, const Placed& e) -> const Placed* {
        for (const Placed& o : in)
            if (o.object == e.object && o.kind == e.kind) return &o;
        return nullptr;
    };
    int top = 0;
    for (const Placed& e : with) top = std::max(top, e.layer);
    for (const Placed& e : with) {
        const std::string at = PathOf(e.object);
        if (const Placed* a = find(asked, e); !a || !(a->rect == e.rect))
            out.push_back(at + " moves when the medium rectangle arrives");
        if (e.layer < top) {
            if (const Placed* o = find(without, e); !o || !(o->rect == e.rect))
                out.push_back(at + " under the dialog moves when the medium rectangle comes or goes");
            continue;
        }
        for (int i = 0; i < ads.bannerCount; ++i) {
            const auto& b = ads.banners[static_cast<size_t>(i)];
            if (b.visible && Overlap(e.rect, b.rect, 0.5f)) out.push_back(at + " lies under the " + b.label);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Each state laid out at every size under the top banner, and with the medium
// rectangle too where the state shows it; all the faults, each with where it
// was seen. `rectangle` gets the names of the states laid out with it.
std::vector<std::string> CheckStates(testing_support::Harness& h, const std::vector<State>& states,
                                     const scenes::UiLayout& layout, std::vector<std::string>& rectangle) {
    std::vector<std::string> all;
    std::set<std::string> seen;
    auto note = [&](const Size& z, const State& s, const std::string& f) {
        // One line for a fault seen at several sizes.
        if (seen.insert(s.name + ": " + f).second) all.push_back(std::string(z.name) + " " + s.name + ": " + f);
    };
    for (const State& s : states) {
        s.setup();
        h.Run(0.3);  // panels in
        std::shared_ptr<sdk::BannerView> mrec;
        std::vector<std::vector<Placed>> asked;
        if (ShowsTheRectangle()) {
            rectangle.push_back(s.name);
            mrec = MediumRectangle();
            for (const Size& z : kSizes) {
                Presenter p;
                asked.push_back(Placements(BuildAt(p, z)));
            }
            h.Run(0.5);  // it loads
        }
        for (size_t k = 0; k < std::size(kSizes); ++k) {
            const Size& z = kSizes[k];
            Presenter p;
            BuildAt(p, z);
            for (const std::string& f : Faults(p, z, layout)) note(z, s, f);
            if (!mrec) continue;
            const std::vector<Placed> with = Placements(p.view());
            mrec->Hide();
            const std::vector<Placed> without = Placements(BuildAt(p, z));
            mrec->Show();
            for (const std::string& f : RectangleFaults(asked[k], with, without, sdk::AdNetwork::Presentation()))
                note(z, s, f);
        }
        if (mrec) mrec->Destroy();
    }
    return all;
}

std::string Report(const std::vector<std::string>& faults) {
    std::string s;
    for (const std::string& f : faults) s += "\n  " + f;
    return s;
}

std::vector<State> MenuStates() {
    std::vector<State> states;
    auto add = [&](const std::string& name, std::function<void()> f) { states.push_back({name, std::move(f)}); };
    for (const char* module : {"MainMenu", "Garage", "ModeSelection", "LevelSelection"}) {
        const std::string path = std::string("Menu/") + module;
        add(module, [=] {
            OnlyModule(module);
            HidePanels(path);
        });
        for (const std::string& panel : PanelsOf(path))
            add(panel, [=] {
                OnlyModule(module);
                HidePanels(path);
                ShowPath(panel);
            });
    }
    add("WeatherPanel", [] {
        OnlyModule("ModeSelection");
        HidePanels("Menu/ModeSelection");
        GameObject::FindByPath("Menu/ModeSelection/ModePanel")->SetActive(false);
        ShowPath("Menu/ModeSelection/WeatherPanel");
    });
    add("UnlockAllLevelsPanel", [] {
        OnlyModule("LevelSelection");
        ShowPath("Menu/LevelSelection/UnlockAllLevelsPanel");
    });
    for (const char* page : {"PlayerPanel", "PlayerSelection", "CountryPanel"})
        add(page, [=] {
            OnlyModule("ProfilePages");
            HidePanels("Menu/ProfilePages");
            ShowPath(std::string("Menu/ProfilePages/") + page);
        });
    add("AvatarScreen", [] { OnlyModule("AvatarScreen"); });
    add("LoadingScreen", [] {
        OnlyModule("LoadingScreen");
        ShowPath("Menu/LoadingScreen/LoadingPanel");
    });
    return states;
}

std::vector<State> LevelStates() {
    std::vector<State> states;
    auto add = [&](const std::string& name, std::function<void()> f) { states.push_back({name, std::move(f)}); };
    add("Driving", [] { HidePanels("HUD"); });
    for (const std::string& panel : PanelsOf("HUD"))
        add(panel, [=] {
            HidePanels("HUD");
            ShowPath(panel);
        });
    return states;
}

// The level under way: its objective read and START pressed.
void StartLevel(testing_support::Harness& h) {
    h.Run(1.0);
    if (auto* ok = GameObject::FindByPath("HUD/StartObjectivePanel/OkButton")) ok->GetComponent<Button>()->Press();
    h.Run(1.0);
    if (auto* start = GameObject::FindByPath("HUD/StartButton")) start->GetComponent<Button>()->Press();
    h.Run(2.5);
}

}  // namespace

TEST(Layout, EveryMenuScreenReadsOnEverySize) {
    testing_support::Harness h;
    scenes::BuildMenuScene(testing_support::GameContent());
    auto banner = TopBanner();
    h.Run(0.5);
    std::vector<std::string> rectangle;
    const auto faults = CheckStates(h, MenuStates(), testing_support::GameContent().ui.menu, rectangle);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Report(faults);
    // The medium rectangle comes with the exit dialog and the loading screen.
    EXPECT_EQ(rectangle, (std::vector<std::string>{"Menu/MainMenu/ExitConfirmationPanel", "LoadingScreen"}));
}

TEST(Layout, EveryLevelScreenReadsOnEverySize) {
    testing_support::Harness h;
    scenes::BuildGameplayScene(testing_support::GameContent());
    auto banner = TopBanner();
    StartLevel(h);
    std::vector<std::string> rectangle;
    const auto faults = CheckStates(h, LevelStates(), testing_support::GameContent().ui.gameplay, rectangle);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Report(faults);
    // It comes with the pause panel and the level-failed panel.
    EXPECT_EQ(rectangle, (std::vector<std::string>{"HUD/LevelFailedPanel", "HUD/PausePanel"}));
}

// The check itself, on a small screen of its own: each kind of fault it names.
TEST(Layout, TheCheckNamesEachKindOfFault) {
    testing_support::Harness h;
    scenes::UiLayout none;
    auto ui = [](const std::string& name, GameObject* parent, Vector2 lo, Vector2 hi) {
        GameObject* g = GameObject::Create(name, parent);
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = lo;
        rt->anchorMax = hi;
        return g;
    };
    GameObject* screen = ui("Screen", nullptr, {0, 0}, {1, 1});
    screen->AddComponent<Canvas>();
    // 8 dp tall as laid out: the presenter makes it a thumb's size, over the words.
    GameObject* play = ui("Play", screen, {0.1f, 0.1f}, {0.3f, 0.12f});
    play->AddComponent<Image>();
    play->AddComponent<Button>();
    GameObject* words = ui("Words", screen, {0.2f, 0.05f}, {0.25f, 0.15f});
    words->AddComponent<Text>()->text = "Far too many words for a box this small";
    GameObject* offside = ui("Offside", screen, {0.9f, 0.5f}, {1.1f, 0.6f});
    offside->AddComponent<Image>();
    GameObject* panel = ui("Panel", screen, {0.4f, 0.4f}, {0.6f, 0.6f});
    panel->AddComponent<Image>()->SetSprite("panel");
    h.Frame();
    Presenter p;
    p.Build({844 * 3, 390 * 3}, 3);
    const auto faults = Faults(p, kSizes[0], none);
    const std::string all = Report(faults);
    EXPECT_EQ(p.RectOf(*play).height, kControlDp * 3);
    for (const char* expected : {"Screen/Words \"Far too many words for a box this small\" does not fit its 42x39 dp box",
                                 "Screen/Offside lies outside the safe area", "Screen/Play and Screen/Words are drawn over each other"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " not in:" << all;
    // The panel's backdrop covers Play: a tap there reaches nothing, so no fault of that kind.
    EXPECT_EQ(all.find("takes a tap under a modal panel"), std::string::npos) << all;
}
