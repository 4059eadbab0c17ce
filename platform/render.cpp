/*
 * Keeps the scene-wide look and the list of enabled cameras in one record per engine, beside the
 * small state changes of animators and particle systems. Cameras add themselves to the list in
 * OnEnable and leave it in OnDisable, so its order is the order of enabling. Active and main
 * search that list on each call and cache nothing.
 */
#include "render.h"

#include <algorithm>
#include <vector>

#include "per_engine.h"

namespace engine {

namespace {

struct RenderState {
    MaterialPtr skybox;
    Color ambientSky{0.21f, 0.23f, 0.26f, 1};
    bool fog = false;
    Color fogColor = Color::Grey();
    std::vector<Ref<Camera>> cameras;  // enabled ones, in the order they were enabled
};

RenderState& Render() { return PerEngine<RenderState>(); }

}  // namespace

// ---- Animator --------------------------------------------------------------

void Animator::SetBool(std::string_view name, bool value) { bools_.insert_or_assign(std::string(name), value); }

// The map's transparent comparator lets find take the view directly; a std::string is built only
// when storing.
bool Animator::GetBool(std::string_view name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::SetTrigger(std::string_view name) { triggers_.insert_or_assign(std::string(name), true); }

void Animator::ResetTrigger(std::string_view name) {
    if (auto it = triggers_.find(name); it != triggers_.end()) triggers_.erase(it);
}

bool Animator::GetTrigger(std::string_view name) const { return triggers_.find(name) != triggers_.end(); }

// ---- ParticleSystem --------------------------------------------------------

void ParticleSystem::Play() {
    // A call while hidden or disabled is dropped, not remembered, so showing the system later
    // needs another Play.
    if (isActiveAndEnabled()) playing_ = true;
}

bool ParticleSystem::isPlaying() const { return playing_ && isActiveAndEnabled(); }

// ---- Camera ----------------------------------------------------------------

float Camera::CullDistance(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layerCullDistances.size())) return farClipPlane;
    const float d = layerCullDistances[static_cast<size_t>(layer)];
    // With a far plane of 1000, a layer distance of 50 gives 50, while 0 or 2000 gives 1000.
    return d > 0 ? std::min(d, farClipPlane) : farClipPlane;
}

void Camera::OnEnable() { Render().cameras.emplace_back(this); }

void Camera::OnDisable() {
    auto& list = Render().cameras;
    const Ref<Camera> self(this);
    // Keeps the order of the remaining cameras, on which ties in Active and the first match in
    // main depend.
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
}

Camera* Camera::Active() {
    Camera* best = nullptr;
    for (const Ref<Camera>& r : Render().cameras) {
        Camera* c = r.get();  // empty once destroyed; hidden or disabled ones have left the list
        if (!c) continue;
        // Depths 0, 1, 1 in list order pick the third camera.
        if (!best || c->depth >= best->depth) best = c;  // later in the list = enabled more recently
    }
    return best;
}

Camera* Camera::main() {
    for (const Ref<Camera>& r : Render().cameras)
        if (Camera* c = r.get(); c && c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

// ---- RenderSettings --------------------------------------------------------

void RenderSettings::Reset() {
    RenderState& r = Render();
    const RenderState defaults;
    // Copied field by field because assigning the whole record would also empty the camera list,
    // losing cameras that are still enabled. A new look setting needs its own line here.
    r.skybox = defaults.skybox;
    r.ambientSky = defaults.ambientSky;
    r.fog = defaults.fog;
    r.fogColor = defaults.fogColor;
}

MaterialPtr RenderSettings::skybox() { return Render().skybox; }
void RenderSettings::SetSkybox(MaterialPtr m) { Render().skybox = std::move(m); }
Color RenderSettings::ambientSkyColor() { return Render().ambientSky; }
void RenderSettings::SetAmbientSkyColor(Color c) { Render().ambientSky = c; }
bool RenderSettings::fog() { return Render().fog; }
void RenderSettings::SetFog(bool on) { Render().fog = on; }
Color RenderSettings::fogColor() { return Render().fogColor; }
void RenderSettings::SetFogColor(Color c) { Render().fogColor = c; }

}  // namespace engine
