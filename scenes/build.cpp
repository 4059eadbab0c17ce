/*
 * Creates scene objects, gives UI pieces their rects and texts from the layout, and wires buttons
 * to calls. A UI object is always created under its parent before it is placed, because its layout
 * entry is found by its path. Place is the step the UiBuilder methods share; labels, pictures and
 * buttons then add their own components. The calls made here hold their object through a Ref and
 * do nothing once it is gone, while their labels are fixed from the path at the time of wiring.
 */
#include "scenes/build.h"

#include <cstring>
#include <vector>

#include "platform/present.h"
#include "platform/ui_anim.h"

namespace scenes {

using namespace engine;

namespace detail {

// Cuts after the last colon, so nested qualifiers go too; a token without a colon is returned
// whole.
std::string MemberName(const char* token) {
    const char* colons = std::strrchr(token, ':');
    return colons ? colons + 1 : token;
}

}  // namespace detail

GameObject* Obj(const std::string& name, GameObject* parent, bool active) {
    return GameObject::Create(name, parent, active);
}

// A null button or an empty call is passed over, so a button can be built with Call{} and wired
// later.
void Wire(Button* b, Call call) {
    if (b && call.fn) b->onClick.AddListener(std::move(call.fn), std::move(call.label));
}

// `g` may be destroyed before the call runs, but it must not be null here, as its path is read at
// once for the label.
Call SetShown(GameObject* g, bool on) {
    Ref<GameObject> ref(g);
    return Call{[ref, on] {
                    if (GameObject* o = ref.get()) o->SetActive(on);
                },
                g->Path() + (on ? " shown" : " hidden")};
}

namespace {

// The type-scale size of a text: its entry's role, else a title for a Title.
int TextSizeOf(const GameObject* g, const UiEntry* e) {
    // The entry's role wins over the name: an object called Title with the role "small" is Small.
    // A role that is none of the known ones gives Body.
    const std::string role = e && e->size ? *e->size : g->name() == "Title" ? "title" : "body";
    return role == "title" ? TextSize::Title : role == "small" ? TextSize::Small : TextSize::Body;
}

}  // namespace

// An index of 0 or more means this builder came from Item, and the lookup is told so.
const UiEntry* UiBuilder::EntryOf(GameObject* g) const { return layout_->Find(g->Path(), index_ >= 0); }

GameObject* UiBuilder::Place(GameObject* g, const UiEntry** entry) const {
    auto* r = g->AddComponent<RectTransform>();
    const UiEntry* e = EntryOf(g);
    if (e) {
        const UiRect rect = e->RectOf(index_);
        r->anchorMin = rect.min;
        r->anchorMax = rect.max;
        // The phone rect is optional; without one, no compact anchors are set. It steps by the
        // same index as the normal rect.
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
    // A screen within another gets no Canvas of its own; a caller that wants one there adds it.
    if (!parent) g->AddComponent<Canvas>();
    return g;
}

GameObject* UiBuilder::Ui(const std::string& name, GameObject* parent, bool active) const {
    return Place(GameObject::Create(name, parent, active));
}

Text* UiBuilder::Label(const std::string& name, GameObject* parent) const {
    const UiEntry* e = nullptr;
    GameObject* g = Place(GameObject::Create(name, parent), &e);
    auto* t = g->AddComponent<Text>();
    if (e && e->text) t->text = *e->text;
    t->fontSize = TextSizeOf(g, e);
    return t;
}

// The given text replaces the entry's, but the entry still decides the rect and the size.
Text* UiBuilder::Label(const std::string& name, GameObject* parent, const std::string& text) const {
    const UiEntry* e = nullptr;
    GameObject* g = Place(GameObject::Create(name, parent), &e);
    auto* t = g->AddComponent<Text>();
    t->text = text;
    t->fontSize = TextSizeOf(g, e);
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
    // A caption passed in wins over the layout's even when it is empty, and then no Caption object
    // is made. The expression yields a copy, which the reference keeps alive until the end of the
    // function.
    const std::string& text = caption ? *caption : e && e->caption ? *e->caption : std::string{};
    // The caption is the button's own text: it fills the button unless an entry
    // moves it aside (beside the button's icon).
    if (!text.empty()) {
        // Label places the caption with this same builder, under the button, so it can have its
        // own entry at the button's path plus "/Caption".
        Text* c = Label("Caption", g, text);
        // A button's entry may give its caption's role.
        if (e && e->size) c->fontSize = TextSizeOf(c->gameObject(), e);
    }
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

// Looks at direct children only, and knows a panel by its "panel" sprite, so that sprite must be
// set before this is called.
void RaisePanels(GameObject* screen) {
    std::vector<GameObject*> panels;
    Transform& t = screen->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject* g = t.GetChild(i)->gameObject();
        const Image* img = g->GetComponent<Image>();
        if (img && img->sprite() == "panel") panels.push_back(g);
    }
    // Moved in a second pass, because reparenting during the walk would shift the child indices
    // and skip some. Panels keep their order among themselves: button A, panel P, button B, panel
    // Q becomes A, B, P, Q.
    for (GameObject* g : panels) {
        g->transform().SetParent(nullptr, false);
        g->transform().SetParent(&t, false);
    }
}

void AnimatePanel(GameObject* panel) {
    auto* a = panel->AddComponent<UIAnimation>();
    a->introSeconds = a->outroSeconds = 0.2f;
    a->useRealTime = true;
    a->introOnShow = true;
}

// A panel that has no UIAnimation, because AnimatePanel was never called on it, is left as it is.
Call StartOutro(GameObject* panel) {
    Ref<GameObject> ref(panel);
    return Call{[ref] {
                    if (GameObject* p = ref.get())
                        if (auto* a = p->GetComponent<UIAnimation>()) a->PlayOutro(nullptr);
                },
                panel->Path() + " goes"};
}

void FillCaption(Button* b, const std::string& name, const std::string& value) {
    // A button built without a caption has no such child, and the call then does nothing.
    Transform* t = b ? b->gameObject()->transform().Find("Caption") : nullptr;
    Text* caption = t ? t->gameObject()->GetComponent<Text>() : nullptr;
    if (!caption) return;
    const std::string hole = "{" + name + "}";
    // The search resumes after the inserted value, so a value that itself contains the hole cannot
    // loop for ever. With "+{coins} coins" and "500", the hole is found at 1, its 7 characters are
    // replaced, and the search goes on from 4.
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
