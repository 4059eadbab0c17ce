#include "present.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ad_network.h"
#include "device.h"
#include "engine.h"
#include "per_engine.h"
#include "log.h"
#include "minimap.h"
#include "ui_anim.h"
#include "vehicle.h"

namespace engine {

namespace {

// A world pose carried down the tree, so each object costs one step, not a walk
// up to its root.
struct Pose {
    // Position, rotation and scale in world space; the defaults used for a root leave its local
    // values as they are.
    Vector3 p;
    Quaternion r;
    Vector3 s{1, 1, 1};
};

Vector3 Mul(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// The local offset is scaled, then turned, then added to the parent's position. Normalizing at
// each level keeps rounding errors from building up down a deep tree. Scales multiply per axis, so
// a turned child under an uneven scale is not sheared.
Pose ChildPose(const Pose& parent, const Transform& t) {
    return {parent.p + parent.r * Mul(parent.s, t.localPosition()), (parent.r * t.localRotation()).Normalized(),
            Mul(parent.s, t.localScale())};
}

// Anchors are fractions of the parent's rect and offsets are added to the corners they give. With
// a parent of 800 wide at x 0, anchors 0.5 to 1 and offsets 10 and -10, x runs from 410 to 790, so
// the width is 380. Offsets larger than the anchored span give a negative size, which Inside copes
// with.
Rect ChildRect(const Rect& p, const RectTransform& rt, bool compact) {
    const bool c = compact && rt.hasCompactAnchors;
    const Vector2 lo = c ? rt.compactAnchorMin : rt.anchorMin, hi = c ? rt.compactAnchorMax : rt.anchorMax;
    const float x0 = p.x + lo.x * p.width + rt.offsetMin.x;
    const float y0 = p.y + lo.y * p.height + rt.offsetMin.y;
    const float x1 = p.x + hi.x * p.width + rt.offsetMax.x;
    const float y1 = p.y + hi.y * p.height + rt.offsetMax.y;
    return {x0, y0, x1 - x0, y1 - y0};
}

bool IsControl(const GameObject& g) {
    const Slider* s = g.GetComponent<Slider>();
    return g.GetComponent<Button>() || (s && s->interactable) || g.GetComponent<InputField>() ||
           g.GetComponent<PedalControl>() || g.GetComponent<SteeringWheelControl>();
}

// A control is never smaller than a thumb: kControlDp each way, and on a tablet
// or the desktop a share of the screen that grows with it. It grows about its centre.
Rect ThumbSized(Rect r, const FrameView& v) {
    // A screen smaller than any phone (a page shrunk in a desktop browser) has no
    // room for it: the layout's own sizes stand there.
    if (std::min(v.screen.x, v.screen.y) / v.density < kSmallestPhoneDp) return r;
    const float least = std::max(kControlDp * v.density, v.compact ? 0.0f : 0.06f * std::min(v.screen.x, v.screen.y));
    if (r.width < least) r.x -= (least - r.width) / 2, r.width = least;
    if (r.height < least) r.y -= (least - r.height) / 2, r.height = least;
    return r;
}

// Where the UI is laid out beside the banners held on screen.
struct Areas {
    Rect safe;   // the screen less the strips of the banners across it
    Rect modal;  // the safe area less the banners at its sides too
};

// Each banner is cleared along the edge that costs the game the least room. A
// full-width banner at the top takes a strip off the top for everything: it is
// there all the time. A medium rectangle in a landscape corner comes with a
// dialog: only what covers the screen (the dialog) keeps beside it, so the screen
// under the dialog does not move when the rectangle comes and goes. A banner that
// touches no edge has nothing to clear against. A strip across takes at most 40%
// of the screen, so the game always keeps room to lay out; the room beside takes
// up to 60%, enough for a medium rectangle on the narrowest phone.
Areas SafeArea(const ads::AdPresentation& p, Vector2 screen) {
    float top = 0, bottom = 0, besideLeft = 0, besideRight = 0;
    constexpr float kEdge = 0.5f, kNever = 1e30f;
    // The room of every banner asked for, loaded or not: the layout is already
    // final when the ad arrives.
    for (int i = 0; i < p.heldCount; ++i) {
        const Rect& b = p.held[static_cast<size_t>(i)];
        const float x0 = std::max(b.x, 0.0f), x1 = std::min(b.xMax(), screen.x);
        const float y0 = std::max(b.y, 0.0f), y1 = std::min(b.yMax(), screen.y);
        if (x1 <= x0 || y1 <= y0) continue;
        const bool atTop = y1 >= screen.y - kEdge, atBottom = y0 <= kEdge;
        const bool atLeft = x0 <= kEdge, atRight = x1 >= screen.x - kEdge;
        const float across = atTop || atBottom ? (y1 - y0) * screen.x : kNever;
        const float aside = atLeft || atRight ? (x1 - x0) * screen.y : kNever;
        if (across >= kNever && aside >= kNever) continue;
        if (across <= aside) {
            if (atTop) top = std::max(top, screen.y - y0);
            else bottom = std::max(bottom, y1);
        } else {
            if (atLeft) besideLeft = std::max(besideLeft, x1);
            else besideRight = std::max(besideRight, screen.x - x0);
        }
    }
    const float maxY = screen.y * 0.4f, maxBeside = screen.x * 0.6f;
    top = std::min(top, maxY), bottom = std::min(bottom, maxY);
    besideLeft = std::min(besideLeft, maxBeside), besideRight = std::min(besideRight, maxBeside);
    const Rect safe{0, bottom, screen.x, screen.y - top - bottom};
    return {safe, {besideLeft, bottom, screen.x - besideLeft - besideRight, safe.height}};
}

// What covers the screen under it: a modal panel, or a screen marked to be laid
// out clear of every banner (the loading screen). It lies in the modal area.
bool Covers(const RectTransform* rt, const Image* image) {
    return (rt && rt->clearOfAllBanners) || (image && image->enabled() && image->sprite() == "panel");
}
bool Covers(const GameObject& g) { return Covers(g.GetComponent<RectTransform>(), g.GetComponent<Image>()); }

// A covering object's parent rect, kept clear of the banners at the screen's sides.
Rect Clear(const Rect& parent, const Rect& modal) {
    const float x0 = std::max(parent.x, modal.x), x1 = std::min(parent.xMax(), modal.xMax());
    const float y0 = std::max(parent.y, modal.y), y1 = std::min(parent.yMax(), modal.yMax());
    // A parent wholly beside the room keeps its own rect: there is nothing to clear into.
    if (x1 <= x0 || y1 <= y0) return parent;
    return {x0, y0, x1 - x0, y1 - y0};
}

// Sorting the ends first lets a rect of negative width or height be hit as well. The borders count
// as inside.
bool Inside(const Rect& r, Vector2 p) {
    const float x0 = std::min(r.x, r.xMax()), x1 = std::max(r.x, r.xMax());
    const float y0 = std::min(r.y, r.yMax()), y1 = std::max(r.y, r.yMax());
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// std::clamp hands a NaN back unchanged, so it is turned into 0 before it can reach a control or a
// sound.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// The control a pointer on an object reaches: the object's own, else its nearest
// ancestor's (a caption reaches its button).
struct Control {
    HitKind kind = HitKind::None;
    ObjectId id;
    bool interactable = true;
};

Control ControlOf(GameObject* g, const Control& inherited) {
    if (auto* b = g->GetComponent<Button>()) return {HitKind::Button, b->Id(), b->interactable && b->enabled()};
    if (auto* p = g->GetComponent<PedalControl>()) return {HitKind::Pedal, p->Id(), p->enabled()};
    if (auto* s = g->GetComponent<Slider>()) return {HitKind::Slider, s->Id(), s->enabled() && s->interactable};
    if (auto* f = g->GetComponent<InputField>()) return {HitKind::InputField, f->Id(), f->enabled()};
    if (auto* w = g->GetComponent<SteeringWheelControl>()) return {HitKind::Wheel, w->Id(), w->enabled()};
    return inherited;
}

class Builder {
public:
    Builder(FrameView& v, const std::array<ObjectId, Presenter::kPointers>& held, ObjectId focused)
        : v_(v), held_(held), focused_(focused) {}

    // A UI tree from its root: a root canvas paints the whole screen, what is in it
    // is laid out in the safe area.
    void UiRoot(GameObject* g) {
        const Rect full{0, 0, v_.screen.x, v_.screen.y};
        if (!g->parent() && g->GetComponent<Canvas>()) Ui(g, full, {}, &v_.safeArea);
        else Ui(g, v_.safeArea, {});
    }

    // 3D, sounds and emitters: every shown object.
    void World(GameObject* g, const Pose& parent) {
        if (!g->activeInHierarchy()) return;
        const Pose pose = ChildPose(parent, g->transform());
        for (const auto& c : g->components()) {
            Component* comp = c.get();
            if (!comp->enabled() || !comp->IsAlive()) continue;
            if (auto* r = dynamic_cast<ShapeRenderer*>(comp)) {
                const Vector3 size = Mul(r->size, pose.s);
                v_.drawables.push_back({r->shape, pose.p + pose.r * Mul(pose.s, r->center), pose.r, size, r->color,
                                        g->layer(), r->unlit, r->onMinimap});
            } else if (auto* l = dynamic_cast<Light*>(comp)) {
                v_.lights.push_back({l->type, pose.p, pose.r * Vector3::Forward(), l->color, l->intensity});
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(comp)) {
                if (ps->isPlaying())
                    v_.emitters.push_back({ps->Id(), pose.p, pose.r * Vector3{0, 0, -1}, ps->startSize, ps->emissionRate});
            } else if (auto* a = dynamic_cast<AudioSource*>(comp)) {
                if (a->isPlaying())
                    v_.sounds.push_back({a->Id(), a->clip.get(), a->EffectiveVolume(), a->pitch, a->time(), a->loop,
                                         a->playCount()});
            } else if (auto* m = dynamic_cast<MinimapMarker*>(comp)) {
                v_.markers.push_back({pose.p, m->icon});
            } else if (auto* route = dynamic_cast<MinimapRoute*>(comp)) {
                v_.mapRoute.assign(route->points.begin(), route->points.end());
                v_.minimap.routeColor = route->color;
            }
        }
        const Transform& t = g->transform();
        for (int i = 0; i < t.childCount(); ++i) World(t.GetChild(i)->gameObject(), pose);
    }

    // UI: one subtree from its root, parents before children (children on top).
    void Ui(GameObject* g, const Rect& parentRect, const Control& inherited, const Rect* childArea = nullptr,
            bool backed = false, float alpha = 1, bool ghost = false, bool frozen = false) {
        if (!g->activeInHierarchy()) return;
        // A panel coming in fades in with its controls not yet live; going out, it
        // fades and takes no taps at all, so what lies under it answers at once.
        if (auto* anim = g->GetComponent<UIAnimation>(); anim && anim->enabled()) {
            alpha *= std::clamp(anim->visibility(), 0.0f, 1.0f);
            if (anim->leaving()) ghost = true;
            else if (anim->isPlaying()) frozen = true;
        }
        const size_t firstQuad = v_.ui.size();
        Rect rect = parentRect;
        Image* image = g->GetComponent<Image>();
        // A root canvas covers the screen; any other rect is laid out in its parent's,
        // and what covers the screen, in the part of it clear of every banner.
        if (auto* rt = g->GetComponent<RectTransform>(); rt && !(!g->parent() && g->GetComponent<Canvas>())) {
            const bool covers = Covers(rt, image);
            covered_ = covered_ || covers;
            rect = ChildRect(covers ? Clear(parentRect, v_.modalArea) : parentRect, *rt, v_.compact);
            if (IsControl(*g)) rect = ThumbSized(rect, v_);
        }
        Control control = ControlOf(g, inherited);
        // Neither a tap nor a key works a control coming in or going out: Enter on a
        // panel sliding away must not press its OK again.
        if (frozen || ghost) control.interactable = false;
        const bool ownControl = control.id && !(control.id == inherited.id);
        if (image && !image->enabled()) image = nullptr;
        // A screen's own backdrop (the loading screen's) covers the whole screen,
        // banners' room too, and everything drawn before it.
        const bool screenBackdrop = image && image->sprite() == "loading_background";
        if (screenBackdrop) rect = {0, 0, v_.screen.x, v_.screen.y};

        auto quad = [&](UiKind kind) -> UiQuad& {
            UiQuad& q = v_.ui.emplace_back();
            q.kind = kind;
            q.rect = rect;
            q.object = g->Id();
            q.target = control.id;
            q.interactable = control.interactable;
            q.pressed = control.id && IsHeld(control.id);
            if (image) {
                q.color = image->color();
                q.fill = image->fillAmount();
                q.picture = image->sprite();
            }
            return q;
        };
        if (ownControl) {
            switch (control.kind) {
                case HitKind::Button: quad(UiKind::Button); break;
                case HitKind::Pedal: {
                    // Held by a pointer, a key or a script alike.
                    auto* p = g->GetComponent<PedalControl>();
                    quad(UiKind::Pedal).pressed = p->pressed();
                    break;
                }
                case HitKind::Slider: {
                    auto* s = g->GetComponent<Slider>();
                    UiQuad& q = quad(UiKind::Slider);
                    q.gauge = !s->interactable;
                    const float span = s->maxValue() - s->minValue();
                    q.value = span != 0 ? Clamp01((s->value() - s->minValue()) / span) : 0;
                    break;
                }
                case HitKind::InputField: {
                    auto* f = g->GetComponent<InputField>();
                    UiQuad& q = quad(UiKind::InputField);
                    q.text = f->text();
                    q.focused = f->Id() == focused_;
                    break;
                }
                case HitKind::Wheel: {
                    auto* w = g->GetComponent<SteeringWheelControl>();
                    quad(UiKind::Wheel).value = w->input();
                    break;
                }
                default: break;
            }
        } else if (image) {
            // A modal panel dims and covers the whole screen under it, so nothing
            // there is seen as live or takes a tap.
            if (image->sprite() == "panel" && !ghost) {
                UiQuad& d = v_.ui.emplace_back();
                d.kind = UiKind::Image;
                d.rect = {0, 0, v_.screen.x, v_.screen.y};
                d.color = Color{0.02f, 0.03f, 0.06f, 0.55f * image->color().a};
                d.backdrop = true;
            }
            quad(UiKind::Image).backdrop = screenBackdrop;
        }
        if (auto* m = g->GetComponent<MinimapView>(); m && m->enabled()) {
            UiQuad& q = quad(UiKind::Minimap);
            q.picture = {};
            q.color = Color{0.15f, 0.2f, 0.18f, 0.85f};
            MinimapFrame& f = v_.minimap;
            f.shown = true;
            f.rect = rect;
            if (GameObject* t = m->target.get()) {
                f.center = t->transform().position();
                f.targetYaw = t->transform().eulerAngles().y;
                f.yaw = m->heading();
            }
        }
        if (auto* k = g->GetComponent<KeyBinding>(); k && k->enabled() && control.id) {
            for (const std::string& key : k->keys) v_.keys.push_back({key, control.id, control.kind, 1, control.interactable});
            for (const std::string& key : k->keysBack)
                v_.keys.push_back({key, control.id, control.kind, -1, control.interactable});
        }
        if (auto* text = g->GetComponent<Text>(); text && text->enabled() && !text->text.empty()) {
            UiQuad& q = v_.ui.emplace_back();
            q.kind = UiKind::Text;
            q.rect = rect;
            q.object = g->Id();
            q.color = text->color;
            q.text = text->text;
            q.fontSize = static_cast<int>(std::lround(static_cast<float>(text->fontSize) * v_.textUnit));
            q.onWorld = !backed && !image && !control.id;
            q.target = control.id;
            q.interactable = control.interactable;
        }
        for (size_t i = firstQuad; i < v_.ui.size(); ++i) {
            v_.ui[i].color.a *= alpha;
            if (ghost) v_.ui[i].ghost = true;
        }
        const Transform& t = g->transform();
        const Rect& inner = childArea ? *childArea : rect;
        // A picture wider than a sliver behind the children is what they are read against.
        const bool backs = backed || control.id || (image && image->color().a > 0.5f && rect.width > 0 && !childArea);
        for (int i = 0; i < t.childCount(); ++i)
            Ui(t.GetChild(i)->gameObject(), inner, control, nullptr, backs, alpha, ghost, frozen);
    }

    // Whether anything laid out since the last look covers the screen.
    bool TakeCovered() {
        const bool c = covered_;
        covered_ = false;
        return c;
    }

private:
    bool IsHeld(ObjectId id) const {
        for (const ObjectId& h : held_)
            if (h == id) return true;
        return false;
    }
    FrameView& v_;
    const std::array<ObjectId, Presenter::kPointers>& held_;
    ObjectId focused_;
    bool covered_ = false;
};

// The first objects with a rect on the way down from a root start a UI tree.
void FindUiRoots(GameObject* g, std::vector<std::pair<int, GameObject*>>& out) {
    if (!g->activeInHierarchy()) return;
    if (g->GetComponent<RectTransform>()) {
        const Canvas* c = g->GetComponent<Canvas>();
        out.emplace_back(c ? c->sortOrder : 0, g);
        return;
    }
    const Transform& t = g->transform();
    for (int i = 0; i < t.childCount(); ++i) FindUiRoots(t.GetChild(i)->gameObject(), out);
}

// The ad network's layers over the game's UI, bottom to top: banners, the
// full-screen ad, the consent form. The network lays them out for this screen.
// Texts point into the network's presentation, which lives as long as the engine.
bool AppendAdLayers(FrameView& v) {
    const ads::AdPresentation& p = ads::AdNetwork::Presentation();
    auto quad = [&](UiKind kind, const Rect& r, Color c) -> UiQuad& {
        UiQuad& q = v.ui.emplace_back();
        q.kind = kind;
        q.rect = r;
        q.color = c;
        return q;
    };
    auto text = [&](const Rect& r, std::string_view words, Color c, int size) {
        UiQuad& q = quad(UiKind::Text, r, c);
        q.text = words;
        q.fontSize = static_cast<int>(std::lround(static_cast<float>(size) * v.textUnit));
    };
    const Color ink{0.1f, 0.1f, 0.12f, 1}, white{1, 1, 1, 1};
    for (int i = 0; i < p.bannerCount; ++i) {
        const auto& b = p.banners[static_cast<size_t>(i)];
        if (!b.visible) continue;
        quad(UiKind::Image, b.rect, Color{0.93f, 0.93f, 0.9f, 1});
        text(b.rect, b.label, ink, 13);
    }
    const Rect full{0, 0, v.screen.x, v.screen.y};
    if (const auto& f = p.fullScreen; f.up) {
        quad(UiKind::Image, full, Color{0.04f, 0.04f, 0.06f, 0.96f});
        text({full.width * 0.1f, full.height * 0.45f, full.width * 0.8f, full.height * 0.15f}, f.title, white, 26);
        if (f.reward[0])
            text({full.width * 0.1f, full.height * 0.3f, full.width * 0.8f, full.height * 0.1f}, f.reward, white, 18);
        if (f.closable) {
            quad(UiKind::Button, f.closeRect, Color{0.85f, 0.85f, 0.85f, 1});
            text(f.closeRect, "\xC3\x97", ink, 24);  // a multiplication sign: the usual close mark
        }
    }
    if (const auto& c = p.consent; c.up) {
        // The form dims what lies under it, then its card.
        quad(UiKind::Image, full, Color{0, 0, 0, 0.5f});
        quad(UiKind::Image, c.card, Color{0.97f, 0.97f, 0.95f, 1});
        const Rect& k = c.card;
        text({k.x + k.width * 0.05f, k.y + k.height * 0.72f, k.width * 0.9f, k.height * 0.2f}, c.title, ink, 22);
        text({k.x + k.width * 0.05f, k.y + k.height * 0.4f, k.width * 0.9f, k.height * 0.3f}, c.message, ink, 16);
        quad(UiKind::Button, c.acceptRect, Color{0.1f, 0.45f, 0.9f, 1});
        text(c.acceptRect, c.accept, white, 16);
        quad(UiKind::Button, c.rejectRect, Color{0.55f, 0.57f, 0.6f, 1});
        text(c.rejectRect, c.reject, white, 16);
    }
    return p.fullScreen.up || p.consent.up;
}

}  // namespace

// ---- Presenter --------------------------------------------------------------

const FrameView& Presenter::Build(Vector2 screen, float density) {
    FrameView& v = view_;
    v.screen = screen;
    v.uiScale = std::min(screen.x / kReferenceResolution.x, screen.y / kReferenceResolution.y);
    v.density = density > 0 && std::isfinite(density) ? density : 1;
    v.compact = std::min(screen.x, screen.y) / v.density < kCompactScreenDp;
    // Text grows more slowly than the screen: a tablet's words are bigger than a
    // phone's, but its buttons are bigger still.
    v.textUnit = v.density * std::sqrt(std::max(1.0f, std::min(screen.x, screen.y) / v.density / kTypeScaleScreenDp));
    v.safeArea = v.modalArea = {0, 0, screen.x, screen.y};
    v.ui.clear();
    v.adQuadsFrom = 0;
    adModal_ = false;
    v.drawables.clear();
    v.lights.clear();
    v.emitters.clear();
    v.sounds.clear();
    v.markers.clear();
    v.mapRoute.clear();
    v.keys.clear();
    v.focusShown = false;
    v.minimap = {};
    v.camera = {};
    v.engineSound = {};
    Engine* eng = Engine::Current();
    if (!eng) return v;

    std::array<ObjectId, kPointers> held{};
    for (int i = 0; i < kPointers; ++i) held[static_cast<size_t>(i)] = held_[static_cast<size_t>(i)].target;
    Builder b(v, held, focused_);
    eng->ForEachRoot([&](GameObject* root) { b.World(root, Pose{}); });

    // The ad network lays its banners out for this screen first: the UI keeps clear of them.
    ads::AdNetworkConfig& config = ads::AdNetwork::Config();
    config.screenWidth = screen.x;
    config.screenHeight = screen.y;
    config.screenDensity = v.density;
    const Areas areas = SafeArea(ads::AdNetwork::Presentation(), screen);
    v.safeArea = areas.safe;
    v.modalArea = areas.modal;

    // Canvases by sort order, ties in tree order (an insertion sort: no buffer).
    uiRoots_.clear();
    eng->ForEachRoot([&](GameObject* root) { FindUiRoots(root, uiRoots_); });
    for (size_t i = 1; i < uiRoots_.size(); ++i)
        for (size_t j = i; j > 0 && uiRoots_[j - 1].first > uiRoots_[j].first; --j) std::swap(uiRoots_[j - 1], uiRoots_[j]);
    for (auto& entry : uiRoots_) b.UiRoot(entry.second);
    // A banner at the side with nothing covering the screen (a rectangle left up
    // with no dialog): the screen itself keeps clear of it, laid out again.
    if (!b.TakeCovered() && !(v.modalArea == v.safeArea)) {
        v.safeArea = v.modalArea;
        v.ui.clear();
        v.keys.clear();
        v.minimap = {};
        for (auto& entry : uiRoots_) b.UiRoot(entry.second);
    }
    v.adQuadsFrom = v.ui.size();
    adModal_ = AppendAdLayers(v);

    if (Camera* cam = Camera::Active()) {
        CameraView& c = v.camera;
        c.valid = true;
        c.position = cam->transform().position();
        c.rotation = cam->transform().rotation();
        c.fieldOfView = cam->fieldOfView;
        c.farClipPlane = cam->farClipPlane;
        c.layerCullDistances = cam->layerCullDistances;
        c.cullingMask = cam->cullingMask;
    }
    if (MaterialPtr sky = RenderSettings::skybox()) {
        v.skybox = sky->name;
        v.skyColor = sky->color;
    } else {
        v.skybox = {};
        v.skyColor = Color{0.5f, 0.7f, 0.95f, 1};
    }
    v.ambient = RenderSettings::ambientSkyColor();
    v.fog = RenderSettings::fog();
    v.fogColor = RenderSettings::fogColor();
    v.masterVolume = AudioListener::volume();
    v.soundHeld = AudioListener::stopped();
    if (VehicleController* vc = PlayerVehicle::Current();
        vc && vc->isActiveAndEnabled() && vc->engineRunning() && vc->audioType != VehicleAudioType::Off) {
        const float top = vc->topSpeed > 0 ? vc->topSpeed : 1;
        const float t = Clamp01(std::fabs(vc->speed()) / top);
        const float throttle = Clamp01(vc->gasInput);
        v.engineSound.running = true;
        v.engineSound.pitch = vc->minEngineSoundPitch + (vc->maxEngineSoundPitch - vc->minEngineSoundPitch) * t;
        v.engineSound.volume =
            (vc->minEngineSoundVolume +
             (vc->maxEngineSoundVolume - vc->minEngineSoundVolume) * std::max(t, 0.5f * throttle)) *
            AudioListener::volume();
    }
    return v;
}

Rect Presenter::RectOf(const GameObject& g) const {
    const Rect full{0, 0, view_.screen.x, view_.screen.y};
    const GameObject* parent = g.parent();
    const auto* rt = g.GetComponent<RectTransform>();
    if (!parent || !parent->GetComponent<RectTransform>()) {
        // A UI root: a root canvas covers the screen, anything else sits in the safe area.
        if (!rt) return full;
        if (!parent && g.GetComponent<Canvas>()) return full;
        const Rect r = ChildRect(Covers(g) ? view_.modalArea : view_.safeArea, *rt, view_.compact);
        return IsControl(g) ? ThumbSized(r, view_) : r;
    }
    const bool rootCanvas = !parent->parent() && parent->GetComponent<Canvas>();
    const Rect inner = rootCanvas ? view_.safeArea : RectOf(*parent);
    if (!rt) return inner;
    const Rect r = ChildRect(Covers(g) ? Clear(inner, view_.modalArea) : inner, *rt, view_.compact);
    return IsControl(g) ? ThumbSized(r, view_) : r;
}

Hit Presenter::HitTest(Vector2 point) const {
    const auto& ui = view_.ui;
    // The ad layers first: a full-screen ad or the consent form takes every tap,
    // a banner the taps on it.
    const size_t adFrom = std::min(view_.adQuadsFrom, ui.size());
    for (size_t i = ui.size(); i-- > adFrom;) {
        if (!adModal_ && !Inside(ui[i].rect, point)) continue;
        Hit h;
        h.kind = HitKind::Ad;
        h.quad = static_cast<int>(i);
        return h;
    }
    for (size_t i = adFrom; i-- > 0;) {
        const UiQuad& q = ui[i];
        if (q.ghost || !Inside(q.rect, point)) continue;
        // Words and see-through pictures with nothing to press let the pointer through.
        if (!q.target && (q.kind == UiKind::Text || q.color.a <= 0.01f)) continue;
        Hit h;
        h.quad = static_cast<int>(i);
        if (!q.target || !q.interactable) {
            h.kind = HitKind::Blocked;
            return h;
        }
        // A caption or picture inside a control reaches the control.
        h.target = q.target;
        Object* o = ObjectRegistry::Resolve(q.target);
        if (dynamic_cast<Button*>(o)) h.kind = HitKind::Button;
        else if (dynamic_cast<PedalControl*>(o)) h.kind = HitKind::Pedal;
        else if (dynamic_cast<Slider*>(o)) h.kind = HitKind::Slider;
        else if (dynamic_cast<InputField*>(o)) h.kind = HitKind::InputField;
        else if (dynamic_cast<SteeringWheelControl*>(o)) h.kind = HitKind::Wheel;
        else h.kind = HitKind::Blocked;  // gone since the view was built
        return h;
    }
    return {};
}

namespace {

// The rect of the quad that stands for `id` itself (not a caption inside it).
Rect ControlRect(const FrameView& v, ObjectId id, const Rect& fallback) {
    for (const UiQuad& q : v.ui)
        if (q.target == id && q.kind != UiKind::Text && q.kind != UiKind::Image) return q.rect;
    return fallback;
}

}  // namespace

// Maps x across the rect stored at the press and clamps it, so a pointer past the end stays at the
// end. With x 100 and width 200, a point at 150 gives 0.25: a slider from 0 to 8 is set to 2, a
// wheel to -0.5. A tiny width is taken as 1 to avoid dividing by almost zero.
void Presenter::Drag(Held& h, Vector2 point) {
    Object* o = ObjectRegistry::Resolve(h.target);
    const float w = std::fabs(h.rect.width) > 1e-3f ? h.rect.width : 1;
    const float t = Clamp01((point.x - h.rect.x) / w);
    if (h.kind == HitKind::Slider) {
        if (auto* s = dynamic_cast<Slider*>(o)) s->SetValue(s->minValue() + t * (s->maxValue() - s->minValue()));
    } else if (h.kind == HitKind::Wheel) {
        if (auto* wh = dynamic_cast<SteeringWheelControl*>(o)) wh->SetInput(t * 2 - 1);
    }
}

Hit Presenter::PointerDown(int pointer, Vector2 point) {
    if (pointer < 0 || pointer >= kPointers) return {};
    Held& h = held_[static_cast<size_t>(pointer)];
    if (h.kind != HitKind::None) PointerUp(pointer, point);
    const Hit hit = HitTest(point);
    // A press anywhere but the field being edited ends the edit.
    if (focused_ && !(hit.kind == HitKind::InputField && hit.target == focused_)) EndEdit();
    // A control that does not take the tap (greyed, locked) says so with a buzz.
    if (hit.kind == HitKind::Blocked && hit.quad >= 0 && view_.ui[static_cast<size_t>(hit.quad)].target)
        Handheld::Vibrate(Handheld::kRefusedMs);
    Object* o = ObjectRegistry::Resolve(hit.target);
    const Rect rect = hit.quad >= 0 ? ControlRect(view_, hit.target, view_.ui[static_cast<size_t>(hit.quad)].rect) : Rect{};
    switch (hit.kind) {
        case HitKind::Button: h = {hit.kind, hit.target, rect}; break;
        case HitKind::Pedal:
            if (auto* p = dynamic_cast<PedalControl*>(o)) {
                h = {hit.kind, hit.target, rect};
                p->SetPressed(true);
            }
            break;
        case HitKind::Slider:
        case HitKind::Wheel:
            h = {hit.kind, hit.target, rect};
            Drag(h, point);
            break;
        case HitKind::InputField: focused_ = hit.target; break;
        case HitKind::Ad: h = {hit.kind, {}, {}}; break;
        default: break;
    }
    return hit;
}

// Only sliders and wheels follow the pointer. A button is decided on release, and a pedal stays
// down when the finger slides off it.
void Presenter::PointerMove(int pointer, Vector2 point) {
    if (pointer < 0 || pointer >= kPointers) return;
    Held& h = held_[static_cast<size_t>(pointer)];
    if (h.kind == HitKind::Slider || h.kind == HitKind::Wheel) Drag(h, point);
}

Hit Presenter::PointerUp(int pointer, Vector2 point) {
    if (pointer < 0 || pointer >= kPointers) return {};
    // Copied and cleared before anything is called, so whatever Press or Tap sets off finds this
    // pointer already free.
    Held h = held_[static_cast<size_t>(pointer)];
    held_[static_cast<size_t>(pointer)] = {};
    const Hit hit = HitTest(point);
    Object* o = ObjectRegistry::Resolve(h.target);
    switch (h.kind) {
        case HitKind::Button:
            // Let go over the same button: a click. Dragged off it: nothing.
            if (hit.kind == HitKind::Button && hit.target == h.target)
                if (auto* b = dynamic_cast<Button*>(o)) b->Press();
            break;
        case HitKind::Pedal:
            if (auto* p = dynamic_cast<PedalControl*>(o)) p->SetPressed(false);
            break;
        case HitKind::Wheel:
            // The wheel springs back to the middle. A slider has no case here and keeps its value.
            if (auto* w = dynamic_cast<SteeringWheelControl*>(o)) w->SetInput(0);
            break;
        case HitKind::Ad:
            // Pressed and let go on the ad layers: the network's tap.
            if (hit.kind == HitKind::Ad) ads::AdNetwork::Tap(point.x, point.y);
            break;
        default: break;
    }
    return hit;
}

// Uses pointer 0, so a press already held there is let go first.
Hit Presenter::Click(Vector2 point) {
    PointerDown(0, point);
    return PointerUp(0, point);
}

Hit Presenter::PressAt(Vector2 point) {
    const Hit hit = HitTest(point);
    if (focused_ && !(hit.kind == HitKind::InputField && hit.target == focused_)) EndEdit();
    if (hit.kind == HitKind::Button) {
        if (auto* b = dynamic_cast<Button*>(ObjectRegistry::Resolve(hit.target))) b->Press();
    } else if (hit.kind == HitKind::Ad) {
        ads::AdNetwork::Tap(point.x, point.y);
    }
    return hit;
}

// Pedals come up and wheels return to 0, but a held button is dropped without a click. The field
// being edited keeps its focus.
void Presenter::ReleaseAll() {
    for (HeldKey& k : keysHeld_) {
        if (k.kind == HitKind::None) continue;
        // KeyUp wipes the slot that holds the name while it is still comparing it with later
        // slots, so it is given a copy.
        char name[sizeof k.name];
        std::memcpy(name, k.name, sizeof name);
        KeyUp(name);
    }
    for (int i = 0; i < kPointers; ++i) {
        Held& h = held_[static_cast<size_t>(i)];
        Object* o = ObjectRegistry::Resolve(h.target);
        if (h.kind == HitKind::Pedal)
            if (auto* p = dynamic_cast<PedalControl*>(o)) p->SetPressed(false);
        if (h.kind == HitKind::Wheel)
            if (auto* w = dynamic_cast<SteeringWheelControl*>(o)) w->SetInput(0);
        h = {};
    }
}

bool Presenter::KeyDown(std::string_view key) {
    // The name is stored with a closing zero, so it must be shorter than the buffer.
    if (key.empty() || key.size() >= sizeof(HeldKey::name)) return false;
    // The full-screen ad and the consent form cover the game's controls.
    if (adModal_) return false;
    const auto& keys = view_.keys;
    // Backwards, so the control painted last wins when several share a key. Disabled and destroyed
    // ones are passed over in favour of those beneath.
    for (size_t i = keys.size(); i-- > 0;) {
        const KeyView& k = keys[i];
        if (k.key != key || !k.interactable) continue;
        Object* o = ObjectRegistry::Resolve(k.target);
        if (!o) continue;
        if (k.kind == HitKind::Button) {
            // A button fires on key down and takes no slot, so KeyUp has nothing to do for it.
            if (auto* b = dynamic_cast<Button*>(o)) return b->Press();
            return false;
        }
        if (k.kind != HitKind::Pedal && k.kind != HitKind::Wheel) return false;
        for (HeldKey& h : keysHeld_) {
            if (h.kind != HitKind::None) continue;
            key.copy(h.name, key.size());
            h.name[key.size()] = 0;
            h.kind = k.kind;
            h.target = k.target;
            break;
        }
        if (auto* p = dynamic_cast<PedalControl*>(o)) p->SetPressed(true);
        if (auto* w = dynamic_cast<SteeringWheelControl*>(o)) w->SetInput(k.value);
        return true;
    }
    return false;
}

// Looks in the held slots and not in the view, so a key is still let go after its control was
// hidden or an ad came up. It goes through all the slots, because a key repeated while down may
// have taken more than one.
void Presenter::KeyUp(std::string_view key) {
    for (HeldKey& h : keysHeld_) {
        if (h.kind == HitKind::None || key != h.name) continue;
        Object* o = ObjectRegistry::Resolve(h.target);
        if (auto* p = dynamic_cast<PedalControl*>(o)) p->SetPressed(false);
        if (auto* w = dynamic_cast<SteeringWheelControl*>(o)) w->SetInput(0);
        h = {};
    }
}

bool Presenter::editing() const { return dynamic_cast<InputField*>(ObjectRegistry::Resolve(focused_)) != nullptr; }

bool Presenter::TypeText(std::string_view utf8) {
    auto* f = dynamic_cast<InputField*>(ObjectRegistry::Resolve(focused_));
    return f && f->TypeText(utf8);
}

bool Presenter::Backspace() {
    auto* f = dynamic_cast<InputField*>(ObjectRegistry::Resolve(focused_));
    if (!f || !f->isActiveAndEnabled() || f->text().empty()) return false;
    // Drop the last whole UTF-8 character.
    std::string_view t = f->text();
    size_t cut = t.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
    f->SetText(t.substr(0, cut));
    return true;
}

void Presenter::EndEdit() {
    auto* f = dynamic_cast<InputField*>(ObjectRegistry::Resolve(focused_));
    // Cleared before the field is told, so the edit already counts as over while its handler runs.
    // A field that is gone or inactive loses the focus without the call.
    focused_ = {};
    if (f && f->isActiveAndEnabled()) f->EndEdit();
}

// ---- Requests ---------------------------------------------------------------

HostRequests& HostRequests::Get() { return PerEngine<HostRequests>(); }

void NullHost::Frame() {
    if (!Engine::Current()) return;
    presenter_.Build(screen_);
    HostRequests& r = HostRequests::Get();
    r.openURL.Drain(urlBuf_);
    r.oneShots.Drain(soundBuf_);
    r.intents.Drain(intentBuf_);
    r.vibrations.Drain(vibrationBuf_);
    r.askMotionPermission = false;
    urls_ += urlBuf_.size();
    sounds_ += soundBuf_.size();
}

}  // namespace engine
