// Hooks for the browser tests, linked only into the test build of the page
// (build/web/test-page): where a control is drawn, which controls are on screen,
// a stored number, an object's pose. Positions are CSS pixels from the page's top
// left, where a finger would touch.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "gameplay/TimeManager.h"
#include "platform/ad_network.h"
#include "platform/device.h"
#include "platform/analytics.h"
#include "platform/prefs.h"
#include "platform/present.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "web/web_game.h"

namespace {

std::string g_out;

const char* KindName(engine::UiKind k) {
    switch (k) {
        case engine::UiKind::Button: return "button";
        case engine::UiKind::Pedal: return "pedal";
        case engine::UiKind::Wheel: return "wheel";
        case engine::UiKind::Slider: return "slider";
        case engine::UiKind::InputField: return "input";
        default: return nullptr;
    }
}

std::string PathOfTarget(engine::ObjectId id) {
    engine::Object* o = engine::ObjectRegistry::Resolve(id);
    if (auto* c = dynamic_cast<engine::Component*>(o)) return c->gameObject()->Path();
    if (auto* g = dynamic_cast<engine::GameObject*>(o)) return g->Path();
    return {};
}

std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out;
}

void AppendRect(const host::WebHost& h, const engine::Rect& r) {
    const double k = h.pixelRatio(), screenH = h.screen().y;
    char buf[160];
    std::snprintf(buf, sizeof buf, "\"x\":%.2f,\"y\":%.2f,\"w\":%.2f,\"h\":%.2f", r.x / k,
                  (screenH - r.y - r.height) / k, r.width / k, r.height / k);
    g_out += buf;
}

}  // namespace

extern "C" {

// Every control a pointer can reach in the last drawn frame:
// [{"path":..., "kind":..., "pressed":bool, "x":..,"y":..,"w":..,"h":..}, ...], with the
// typed "text" of input fields.
EMSCRIPTEN_KEEPALIVE const char* busgame_test_controls() {
    g_out = "[";
    host::WebHost* h = web::RunningHost();
    if (h) {
        bool first = true;
        for (const engine::UiQuad& q : h->presenter().view().ui) {
            const char* kind = KindName(q.kind);
            if (!kind || !q.target) continue;
            if (!first) g_out += ',';
            first = false;
            g_out += "{\"path\":\"" + Escaped(PathOfTarget(q.target)) + "\",\"kind\":\"" + kind + "\",";
            g_out += q.pressed ? "\"pressed\":true," : "\"pressed\":false,";
            if (q.kind == engine::UiKind::InputField) g_out += "\"text\":\"" + Escaped(std::string(q.text)) + "\",";
            AppendRect(*h, q.rect);
            g_out += '}';
        }
    }
    g_out += ']';
    return g_out.c_str();
}

// A stored setting as JSON (a number or a text), or "null" when absent.
EMSCRIPTEN_KEEPALIVE const char* busgame_test_pref(const char* key) {
    engine::Engine* e = web::RunningEngine();
    if (!e) return "null";
    const auto it = e->Prefs().All().find(std::string_view(key));
    if (it == e->Prefs().All().end()) return "null";
    const engine::PrefValue& v = it->second;
    char buf[64];
    switch (v.kind) {
        case engine::PrefValue::Kind::Int: std::snprintf(buf, sizeof buf, "%d", v.i); g_out = buf; break;
        case engine::PrefValue::Kind::Float: std::snprintf(buf, sizeof buf, "%.9g", v.f); g_out = buf; break;
        case engine::PrefValue::Kind::Text: g_out = "\"" + Escaped(v.s) + "\""; break;
    }
    return g_out.c_str();
}

// {"shown":bool,"x":..,"y":..,"z":..,"yaw":..} of the object at `path`, or "null".
EMSCRIPTEN_KEEPALIVE const char* busgame_test_pose(const char* path) {
    engine::GameObject* g = web::RunningEngine() ? engine::GameObject::FindByPath(path) : nullptr;
    if (!g) return "null";
    const engine::Vector3 p = g->transform().position();
    char buf[200];
    std::snprintf(buf, sizeof buf, "{\"shown\":%s,\"x\":%.3f,\"y\":%.3f,\"z\":%.3f,\"yaw\":%.3f}",
                  g->activeInHierarchy() ? "true" : "false", p.x, p.y, p.z, g->transform().eulerAngles().y);
    g_out = buf;
    return g_out.c_str();
}

// What a finger at (x, y) would reach: the control's path, or "" (nothing, or a panel).
EMSCRIPTEN_KEEPALIVE const char* busgame_test_hit(double x, double y) {
    host::WebHost* h = web::RunningHost();
    if (!h) return "";
    const double k = h->pixelRatio();
    const engine::Hit hit = h->presenter().HitTest(
        {static_cast<float>(x * k), static_cast<float>(h->screen().y - y * k)});
    g_out = hit.target ? PathOfTarget(hit.target) : std::string();
    return g_out.c_str();
}

// {"recorded":N,"pending":M,"session":"..."}: events logged this run, those not yet
// handed to the files, and this run's session id.
EMSCRIPTEN_KEEPALIVE const char* busgame_test_analytics() {
    if (!web::RunningEngine()) return "null";
    char buf[160];
    std::snprintf(buf, sizeof buf, "{\"recorded\":%zu,\"pending\":%zu,\"session\":\"%s\"}",
                  engine::AnalyticsStore::Recorded().size(), engine::AnalyticsStore::BatchSize(),
                  engine::AnalyticsStore::SessionId().c_str());
    g_out = buf;
    return g_out.c_str();
}

// The full-screen ad on screen: {"up":bool,"title":"Test app-open ad"}.
EMSCRIPTEN_KEEPALIVE const char* busgame_test_ad() {
    if (!web::RunningEngine()) return "null";
    const auto& f = engine::ads::AdNetwork::Presentation().fullScreen;
    g_out = std::string("{\"up\":") + (f.up ? "true" : "false") + ",\"title\":\"" + Escaped(f.title) + "\"}";
    return g_out.c_str();
}

// Draws the world at `scale` of the canvas's resolution (0: chosen from the frame
// time, as for players; below 0: left as it is); answers the pixels across the
// world in the last frame.
EMSCRIPTEN_KEEPALIVE int busgame_test_world_scale(double scale) {
    host::WebHost* h = web::RunningHost();
    if (!h) return -1;
    if (scale >= 0) h->renderer().SetFixedScale(static_cast<float>(scale));
    return h->renderer().stats().worldWidth;
}

// The clocks: {"real":s,"game":s,"steps":N,"fixed":s,"level":s or null}, the level
// timer's time left while a level has one.
EMSCRIPTEN_KEEPALIVE const char* busgame_test_clock() {
    if (!web::RunningEngine()) return "null";
    char level[32] = "null";
    if (TimeManager* t = TimeManager::instance.get()) std::snprintf(level, sizeof level, "%.4f", t->totalTime);
    char buf[200];
    std::snprintf(buf, sizeof buf, "{\"real\":%.4f,\"game\":%.4f,\"steps\":%llu,\"fixed\":%.6f,\"level\":%s}",
                  engine::Time::RealTime(), engine::Time::GameTime(),
                  static_cast<unsigned long long>(engine::Time::FixedStepCount()), engine::Time::FixedDeltaTime(), level);
    g_out = buf;
    return g_out.c_str();
}

// The main thread's milliseconds per frame since the last call:
// {"frames":N,"game":ms,"view":ms,"draw":ms}.
EMSCRIPTEN_KEEPALIVE const char* busgame_test_frame_cost() {
    host::WebHost* h = web::RunningHost();
    if (!h) return "null";
    const host::WebHost::FrameCost c = h->TakeFrameCost();
    const double n = c.frames ? static_cast<double>(c.frames) : 1.0;
    char buf[160];
    std::snprintf(buf, sizeof buf, "{\"frames\":%llu,\"game\":%.4f,\"view\":%.4f,\"draw\":%.4f}",
                  static_cast<unsigned long long>(c.frames), c.game / n, c.view / n, c.draw / n);
    g_out = buf;
    return g_out.c_str();
}

// The memory size the advertising's memory gate reads, in MB.
EMSCRIPTEN_KEEPALIVE int busgame_test_memory() {
    return web::RunningEngine() ? engine::SystemInfo::systemMemorySize() : -1;
}

// The scene being played, by build index.
EMSCRIPTEN_KEEPALIVE int busgame_test_scene() {
    return web::RunningEngine() ? engine::SceneManager::GetActiveScene().buildIndex : -1;
}

// The banners on screen in the last drawn frame: [{"x":..,"y":..,"w":..,"h":..}, ...].
EMSCRIPTEN_KEEPALIVE const char* busgame_test_banners() {
    g_out = "[";
    host::WebHost* h = web::RunningHost();
    if (h && web::RunningEngine()) {
        const engine::ads::AdPresentation& p = engine::ads::AdNetwork::Presentation();
        bool first = true;
        for (int i = 0; i < p.bannerCount; ++i) {
            const auto& b = p.banners[static_cast<size_t>(i)];
            if (!b.visible) continue;
            if (!first) g_out += ',';
            first = false;
            g_out += '{';
            AppendRect(*h, b.rect);
            g_out += '}';
        }
    }
    g_out += ']';
    return g_out.c_str();
}
}
