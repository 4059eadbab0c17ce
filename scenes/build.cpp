/*
 * Makes the objects that scenes are built of and ties calls to buttons. UiBuilder's methods share
 * one path: create the object under its parent, let Place look up its layout entry and set the
 * anchors, then add the text, image or button. Parenting has to come first, because the object's
 * path is the lookup key. A call travels as a function with a label, and both go to the button's
 * event together.
 */
#include "scenes/build.h"

#include <cstring>

namespace scenes {

using namespace engine;

namespace detail {

std::string MemberName(const char* token) {
    const char* colons = std::strrchr(token, ':');
    return colons ? colons + 1 : token;
}

}  // namespace detail

GameObject* Obj(const std::string& name, GameObject* parent, bool active) {
    return GameObject::Create(name, parent, active);
}

// A null button or an empty call is skipped silently, so optional wiring needs no test at the
// caller.
void Wire(Button* b, Call call) {
    if (b && call.fn) b->onClick.AddListener(std::move(call.fn), std::move(call.label));
}

// g is read at once for its path, so it must not be null here. The call itself keeps only a Ref,
// and does nothing if that no longer yields an object.
Call SetShown(GameObject* g, bool on) {
    Ref<GameObject> ref(g);
    return Call{[ref, on] {
                    if (GameObject* o = ref.get()) o->SetActive(on);
                },
                g->Path() + (on ? " shown" : " hidden")};
}

// index_ is -1 except in a builder made by Item, so even item 0 is looked up as an item.
const UiEntry* UiBuilder::EntryOf(GameObject* g) const { return layout_->Find(g->Path(), index_ >= 0); }

GameObject* UiBuilder::Place(GameObject* g, const UiEntry** entry) const {
    auto* r = g->AddComponent<RectTransform>();
    const UiEntry* e = EntryOf(g);
    if (e) {
        const UiRect rect = e->RectOf(index_);
        r->anchorMin = rect.min;
        r->anchorMax = rect.max;
        if (e->phone) {
            const UiRect phone = e->PhoneRectOf(index_);
            r->hasCompactAnchors = true;
            r->compactAnchorMin = phone.min;
            r->compactAnchorMax = phone.max;
        }
    }
    if (entry) *entry = e;
    return g;
}

GameObject* UiBuilder::Screen(const std::string& name, GameObject* parent, bool active) const {
    GameObject* g = Place(GameObject::Create(name, parent, active));
    if (!parent) g->AddComponent<Canvas>();
    return g;
}

GameObject* UiBuilder::Ui(const std::string& name, GameObject* parent, bool active) const {
    return Place(GameObject::Create(name, parent, active));
}

Text* UiBuilder::Label(const std::string& name, GameObject* parent) const {
    const UiEntry* e = nullptr;
    auto* t = Place(GameObject::Create(name, parent), &e)->AddComponent<Text>();
    if (e && e->text) t->text = *e->text;
    return t;
}

Text* UiBuilder::Label(const std::string& name, GameObject* parent, const std::string& text) const {
    auto* t = Ui(name, parent)->AddComponent<Text>();
    t->text = text;
    return t;
}

Image* UiBuilder::Picture(const std::string& name, GameObject* parent, const std::string& sprite, bool active) const {
    auto* i = Ui(name, parent, active)->AddComponent<Image>();
    i->SetSprite(sprite);
    return i;
}

Button* UiBuilder::MakeButton(const std::string& name, GameObject* parent, const std::string* caption, Call call,
                              bool active) const {
    const UiEntry* e = nullptr;
    GameObject* g = Place(GameObject::Create(name, parent, active), &e);
    auto* img = g->AddComponent<Image>();
    img->SetSprite("button");
    auto* b = g->AddComponent<Button>();
    b->targetGraphic = img;
    // A caption passed in wins over the layout's, even when empty, and an empty text makes no
    // caption object. The caption gets a fresh builder, so this one's item index does not carry
    // over to it.
    const std::string& text = caption ? *caption : e && e->caption ? *e->caption : std::string{};
    // The caption is the button's own text: it fills the button and has no entry of its own.
    if (!text.empty()) UiBuilder(*layout_).Label("Caption", g, text);
    Wire(b, std::move(call));
    return b;
}

Button* UiBuilder::Btn(const std::string& name, GameObject* parent, Call call, bool active) const {
    return MakeButton(name, parent, nullptr, std::move(call), active);
}

Button* UiBuilder::Btn(const std::string& name, GameObject* parent, const std::string& caption, Call call,
                       bool active) const {
    return MakeButton(name, parent, &caption, std::move(call), active);
}

void FillCaption(Button* b, const std::string& name, const std::string& value) {
    Transform* t = b ? b->gameObject()->transform().Find("Caption") : nullptr;
    Text* caption = t ? t->gameObject()->GetComponent<Text>() : nullptr;
    // Buttons made with an empty text have no "Caption" child; those and a null button are left
    // alone.
    if (!caption) return;
    const std::string hole = "{" + name + "}";
    // The search goes on behind the inserted value, so a value that contains the hole itself
    // cannot loop forever. With "50" for {coins}, "+{coins} coins" matches at 1 and the next
    // search starts at 3.
    for (size_t at = caption->text.find(hole); at != std::string::npos; at = caption->text.find(hole, at + value.size()))
        caption->text.replace(at, hole.size(), value);
}

AudioSource* Sound(const std::string& name, GameObject* parent, const AudioClipPtr& clip, bool loop) {
    auto* s = GameObject::Create(name, parent)->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    return s;
}

}  // namespace scenes
