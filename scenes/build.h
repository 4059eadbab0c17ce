#pragma once
// Small helpers for scene builders: objects, UI pieces and wired buttons.
// Every object gets a stable name, so its path ("Menu/MainMenu/PlayButton") is unique.
#include <functional>
#include <string>

#include "platform/audio.h"
#include "platform/event.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace scenes {

engine::GameObject* Obj(const std::string& name, engine::GameObject* parent = nullptr, bool active = true);
// A screen root with a canvas, filling the screen.
engine::GameObject* Screen(const std::string& name, engine::GameObject* parent = nullptr, bool active = true);
// A UI object with a rect (anchors in 0..1 of the parent).
engine::GameObject* UiObj(const std::string& name, engine::GameObject* parent, engine::Vector2 anchorMin = {0, 0},
                          engine::Vector2 anchorMax = {1, 1}, bool active = true);
engine::Text* Label(const std::string& name, engine::GameObject* parent, const std::string& text,
                    engine::Vector2 anchorMin = {0, 0}, engine::Vector2 anchorMax = {1, 1});
engine::Image* Picture(const std::string& name, engine::GameObject* parent, const std::string& sprite,
                       engine::Vector2 anchorMin = {0, 0}, engine::Vector2 anchorMax = {1, 1}, bool active = true);
// A button with a caption; `call` is what it does, `what` names it for listings
// ("sceneSwitchManager.turnOnModule(2)").
engine::Button* Btn(const std::string& name, engine::GameObject* parent, const std::string& caption,
                    std::function<void()> call, const std::string& what, engine::Vector2 anchorMin = {0.4f, 0.4f},
                    engine::Vector2 anchorMax = {0.6f, 0.5f}, bool active = true);
// Wires another call onto a button.
void Wire(engine::Button* b, std::function<void()> call, const std::string& what);
// Raises `shown` each time its object is shown: scene wiring for "when this panel opens".
class ShownHook : public engine::Component {
public:
    ENGINE_COMPONENT(ShownHook)
    engine::Event<> shown;
    void OnEnable() override { shown.Invoke(); }
};

engine::AudioSource* Sound(const std::string& name, engine::GameObject* parent, const engine::AudioClipPtr& clip,
                           bool loop = false);

}  // namespace scenes
