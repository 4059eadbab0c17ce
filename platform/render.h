#pragma once
// Render state a host draws from later: materials, animators, particles, lights,
// cameras and the scene-wide settings. Nothing here draws.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "math.h"
#include "scene.h"

namespace engine {

struct Material;
using MaterialPtr = std::shared_ptr<Material>;

// A look shared by the renderers that use it.
struct Material {
    static MaterialPtr Create(std::string name) {
        auto m = std::make_shared<Material>();
        m->name = std::move(name);
        return m;
    }
    std::string name;
    Color color = Color::White();
};

// Animation parameters by name; the host's animation graph reads them.
class Animator : public Component {
public:
    ENGINE_COMPONENT(Animator)
    float speed = 1;

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;  // false if never set
    // A trigger stays set until reset (there is no graph here to use it up).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    void Play(std::string_view stateName) { state_ = stateName; }
    const std::string& currentState() const { return state_; }

private:
    std::map<std::string, bool, std::less<>> bools_, triggers_;
    std::string state_;
};

class ParticleSystem : public Component {
public:
    ENGINE_COMPONENT(ParticleSystem)
    float startSize = 1;
    float emissionRate = 10;  // particles per second

    // Emits until stopped; a hidden system neither starts nor keeps emitting.
    void Play();
    void Stop() { playing_ = false; }
    bool isPlaying() const;
    void OnDisable() override { Stop(); }

private:
    bool playing_ = false;
};

enum class LightType : uint8_t { Directional, Point, Spot };

class Light : public Component {
public:
    ENGINE_COMPONENT(Light)
    LightType type = LightType::Directional;
    float intensity = 1;
    Color color = Color::White();
};

class Camera : public Component {
public:
    ENGINE_COMPONENT(Camera)
    float fieldOfView = 60;  // vertical, degrees
    float depth = 0;         // the highest depth draws last
    float farClipPlane = 1000;
    // Per layer: objects further than this are not drawn; 0 = the far clip plane.
    std::array<float, 32> layerCullDistances{};
    int cullingMask = -1;  // bit per layer; -1 = every layer

    // How far objects on `layer` are drawn.
    float CullDistance(int layer) const;

    // The camera that draws the screen: the highest depth among enabled cameras
    // on shown objects, the most recently enabled on a tie. Null if none.
    static Camera* Active();
    // The first enabled camera on a shown object tagged "MainCamera", or null.
    static Camera* main();

    void OnEnable() override;
    void OnDisable() override;
};

// Scene-wide look, per engine. It belongs to the scene that set it: loading
// another scene puts it back to its defaults before that scene is built, so a
// night level's dark sky never outlives the level.
class RenderSettings {
public:
    // Sky, ambient and fog back to their defaults (engine use, at a scene load).
    static void Reset();
    static MaterialPtr skybox();
    static void SetSkybox(MaterialPtr m);
    static Color ambientSkyColor();
    static void SetAmbientSkyColor(Color c);
    // The same colour as ambientSkyColor, under its older name.
    static Color ambientLight() { return ambientSkyColor(); }
    static void SetAmbientLight(Color c) { SetAmbientSkyColor(c); }
    static bool fog();
    static void SetFog(bool on);
    static Color fogColor();
    static void SetFogColor(Color c);
};

}  // namespace engine
