#pragma once
// Screen UI as state: layout rects, buttons, images, texts, sliders and input
// fields. Nothing here draws; a host reads the state and feeds presses and typing
// back through Press / SetValue / TypeText / EndEdit.
#include <string>
#include <string_view>

#include "event.h"
#include "math.h"
#include "scene.h"

namespace engine {

// Pixels, origin at the bottom-left of the screen, y up.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// A rect laid out inside its parent's: anchors are fractions of the parent rect,
// offsets are pixels added to the anchored corners. The defaults fill the parent.
class RectTransform : public Component {
public:
    ENGINE_COMPONENT(RectTransform)
    Vector2 anchorMin{0, 0};
    Vector2 anchorMax{1, 1};
    Vector2 offsetMin{0, 0};  // bottom-left corner
    Vector2 offsetMax{0, 0};  // top-right corner
    // Anchors for a phone-sized screen, where thumbs need the controls bigger than
    // the same fractions of a window give them. Unset: the anchors above serve.
    bool hasCompactAnchors = false;
    Vector2 compactAnchorMin{0, 0};
    Vector2 compactAnchorMax{1, 1};
    // Laid out clear of every banner, the medium rectangle at the screen's side
    // too, as a modal panel is: for a screen drawn over all the others (the
    // loading screen) that comes with such a banner.
    bool clearOfAllBanners = false;

    // The rect on a screen of `canvasSize` pixels, through the nearest ancestors
    // that have a RectTransform. A root Canvas always covers the whole screen.
    Rect ResolvedRect(Vector2 canvasSize) const;
};

// Root of a screen of UI; higher sort orders are drawn on top.
class Canvas : public Component {
public:
    ENGINE_COMPONENT(Canvas)
    int sortOrder = 0;
};

class Image : public Component {
public:
    ENGINE_COMPONENT(Image)
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);  // clamped to 0..1
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string name) { sprite_ = std::move(name); }

private:
    float fillAmount_ = 1;
    Color color_ = Color::White();
    std::string sprite_;
};

class Text : public Component {
public:
    ENGINE_COMPONENT(Text)
    std::string text;
    Color color = Color::Black();
    int fontSize = 16;  // points of the type scale (TextSize in present.h)
};

class Button : public Component {
public:
    ENGINE_COMPONENT(Button)
    bool interactable = true;
    Event<> onClick;
    Ref<Image> targetGraphic;

    // A tap from the host or a test: fires onClick only when the button is shown
    // in the scene, enabled and interactable. True if it fired.
    bool Press();
};

class Slider : public Component {
public:
    ENGINE_COMPONENT(Slider)
    Event<float> onValueChanged;
    // False: a gauge that shows a value; a finger cannot move it.
    bool interactable = true;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    float value() const { return value_; }
    // The value is kept inside the range; a range change that moves it notifies.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    // Notifies only when the clamped value differs from the current one.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

private:
    bool Apply(float v);  // true if the value changed
    float min_ = 0, max_ = 1, value_ = 0;
};

class InputField : public Component {
public:
    ENGINE_COMPONENT(InputField)
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Texts are cut to the limit (in characters, not bytes).
    void SetText(std::string_view t);
    void SetTextWithoutNotify(std::string_view t);
    int characterLimit() const { return limit_; }
    void SetCharacterLimit(int limit);  // 0 = no limit; cuts the current text quietly

    // Keys from the host or a test: appended up to the limit, only while the field
    // is shown and enabled. True if the text changed (then onValueChanged is raised).
    bool TypeText(std::string_view typed);
    // The player is done editing: raises onEndEdit with the current text.
    void EndEdit();

private:
    std::string Fit(std::string_view t) const;
    std::string text_;
    int limit_ = 0;
};

// Sets a text through a handle that may be empty.
inline void SetText(const Ref<Text>& t, std::string_view s) {
    if (Text* x = t.get()) x->text = s;
}

// One option of a radio choice drawn as two marker objects: the one shown while
// the option is chosen and the one shown while it is not.
struct RadioOption {
    const Ref<GameObject>& selected;
    const Ref<GameObject>& unselected;
};
// Marks `chosen` as the choice and `other` as not chosen. Empty markers are skipped.
void ChooseRadio(RadioOption chosen, RadioOption other);

}  // namespace engine
