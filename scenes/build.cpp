#include "scenes/build.h"

namespace scenes {

using namespace engine;

GameObject* Obj(const std::string& name, GameObject* parent, bool active) {
    return GameObject::Create(name, parent, active);
}

GameObject* Screen(const std::string& name, GameObject* parent, bool active) {
    GameObject* g = GameObject::Create(name, parent, active);
    g->AddComponent<RectTransform>();
    if (!parent) g->AddComponent<Canvas>();
    return g;
}

GameObject* UiObj(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, bool active) {
    GameObject* g = GameObject::Create(name, parent, active);
    auto* r = g->AddComponent<RectTransform>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    return g;
}

Text* Label(const std::string& name, GameObject* parent, const std::string& text, Vector2 anchorMin, Vector2 anchorMax) {
    auto* t = UiObj(name, parent, anchorMin, anchorMax)->AddComponent<Text>();
    t->text = text;
    return t;
}

Image* Picture(const std::string& name, GameObject* parent, const std::string& sprite, Vector2 anchorMin,
               Vector2 anchorMax, bool active) {
    auto* i = UiObj(name, parent, anchorMin, anchorMax, active)->AddComponent<Image>();
    i->SetSprite(sprite);
    return i;
}

Button* Btn(const std::string& name, GameObject* parent, const std::string& caption, std::function<void()> call,
            const std::string& what, Vector2 anchorMin, Vector2 anchorMax, bool active) {
    GameObject* g = UiObj(name, parent, anchorMin, anchorMax, active);
    auto* img = g->AddComponent<Image>();
    img->SetSprite("button");
    auto* b = g->AddComponent<Button>();
    b->targetGraphic = img;
    if (!caption.empty()) Label("Caption", g, caption);
    if (call) b->onClick.AddListener(std::move(call), what);
    return b;
}

void Wire(Button* b, std::function<void()> call, const std::string& what) { b->onClick.AddListener(std::move(call), what); }

AudioSource* Sound(const std::string& name, GameObject* parent, const AudioClipPtr& clip, bool loop) {
    auto* s = GameObject::Create(name, parent)->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    return s;
}

}  // namespace scenes
