/*
 * Resolves layout rects by recursing up through RectTransform ancestors, and changes control state
 * on request. Sliders and input fields fit a value to their range or limit before storing it, and
 * raise their event afterwards, so a handler already reads the new value.
 */
#include "ui.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

const RectTransform* ParentRect(const GameObject* go) {
    for (GameObject* p = go->parent(); p; p = p->parent())
        if (auto* r = p->GetComponent<RectTransform>()) return r;
    return nullptr;
}

bool IsContinuation(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

size_t CharCount(std::string_view s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char ch) { return !IsContinuation(ch); }));
}

// Byte length of the first `n` characters of `s`.
size_t PrefixBytes(std::string_view s, size_t n) {
    size_t chars = 0;
    // Cuts only at the start of a UTF-8 character: for "éa" and n = 1 the two bytes of é pass, and
    // the a at index 2 is where it stops.
    for (size_t i = 0; i < s.size(); ++i)
        if (!IsContinuation(s[i]) && chars++ == n) return i;
    return s.size();
}

}  // namespace

Rect RectTransform::ResolvedRect(Vector2 canvasSize) const {
    const Rect screen{0, 0, canvasSize.x, canvasSize.y};
    const RectTransform* parent = ParentRect(gameObject());
    if (!parent && GetComponent<Canvas>()) return screen;
    const Rect p = parent ? parent->ResolvedRect(canvasSize) : screen;
    // With a parent 800 wide at x 0, anchors 0.5 and 1 and offsets 10 and -10 give edges 410 and
    // 790, a width of 380.
    const float x0 = p.x + anchorMin.x * p.width + offsetMin.x;
    const float y0 = p.y + anchorMin.y * p.height + offsetMin.y;
    const float x1 = p.x + anchorMax.x * p.width + offsetMax.x;
    const float y1 = p.y + anchorMax.y * p.height + offsetMax.y;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

void Image::SetFillAmount(float f) { fillAmount_ = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f); }

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

bool Slider::Apply(float v) {
    // NaN would pass through the clamp and never compare equal, so it would be stored and notified
    // each time.
    if (std::isnan(v)) return false;
    // The bounds are sorted because changing one limit at a time can leave min above max, and
    // std::clamp needs them in order.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    if (v == value_) return false;
    value_ = v;
    return true;
}

void Slider::SetValue(float v) {
    if (Apply(v)) onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) { Apply(v); }

void Slider::SetMinValue(float v) {
    min_ = v;
    SetValue(value_);
}

void Slider::SetMaxValue(float v) {
    max_ = v;
    SetValue(value_);
}

std::string InputField::Fit(std::string_view t) const {
    if (limit_ <= 0) return std::string(t);
    return std::string(t.substr(0, PrefixBytes(t, static_cast<size_t>(limit_))));
}

void InputField::SetTextWithoutNotify(std::string_view t) { text_ = Fit(t); }

void InputField::SetText(std::string_view t) {
    std::string fitted = Fit(t);
    if (fitted == text_) return;
    text_ = std::move(fitted);
    onValueChanged.Invoke(text_);
}

void InputField::SetCharacterLimit(int limit) {
    limit_ = std::max(0, limit);
    text_ = Fit(text_);
}

bool InputField::TypeText(std::string_view typed) {
    if (!isActiveAndEnabled() || typed.empty()) return false;
    if (limit_ > 0) {
        // With a limit of 5 and 3 characters present, 2 more fit; the min keeps the unsigned
        // subtraction from wrapping.
        const size_t room = static_cast<size_t>(limit_) - std::min(CharCount(text_), static_cast<size_t>(limit_));
        typed = typed.substr(0, PrefixBytes(typed, room));
    }
    if (typed.empty()) return false;
    text_.append(typed);
    onValueChanged.Invoke(text_);
    return true;
}

void InputField::EndEdit() { onEndEdit.Invoke(text_); }

void ChooseRadio(RadioOption chosen, RadioOption other) {
    Show(chosen.selected, true);
    Show(other.unselected, true);
    Show(chosen.unselected, false);
    Show(other.selected, false);
}

}  // namespace engine
