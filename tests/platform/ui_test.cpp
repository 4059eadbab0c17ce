/*
 * Exercises the UI components through their public calls: buttons, nested rectangles, image fill,
 * sliders, input fields, radio markers and the helpers that accept empty handles. Where a
 * component has events, the tests attach listeners that write to local counters or lists, then
 * compare what was heard with the state the component reports. This catches both a missing
 * notification and one too many. The button and slider tests are driven by parameters, which
 * choose what blocks a press or which values are set in turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Counts taps into memory that outlives it, so a call after its death would show.
class Tapper : public Component {
public:
    ENGINE_COMPONENT(Tapper)
    int* taps = nullptr;
    // Does not check the pointer, so taps must be set before the first call.
    void Tap() { ++*taps; }
};

// Three levels, with the button's object under the panel and the panel under the canvas, so a test
// can hide the button itself or either ancestor. The pointers do not own the objects.
struct ButtonScreen {
    GameObject* canvas;
    GameObject* panel;
    Button* button;
};

ButtonScreen MakeButtonScreen() {
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* panel = GameObject::Create("Panel", canvas);
    auto* go = GameObject::Create("Play", panel);
    return {canvas, panel, go->AddComponent<Button>()};
}

}  // namespace

enum class Blocker { None, HiddenGrandparent, HiddenParent, HiddenSelf, Disabled, NotInteractable, Destroyed };
// Names follow the order of the enumerators, because the value is the index: NotInteractable is 5
// and gives names[5]. Add a new blocker and its name at the same position.
const char* Name(Blocker b) {
    static const char* const names[] = {"None",     "HiddenGrandparent", "HiddenParent", "HiddenSelf",
                                        "Disabled", "NotInteractable",   "Destroyed"};
    return names[static_cast<int>(b)];
}
// Has to be in the namespace of Blocker for GoogleTest to find it; failures then show the name in
// place of a number.
void PrintTo(Blocker b, std::ostream* os) { *os << Name(b); }
class ButtonPressTest : public ::testing::TestWithParam<Blocker> {};

TEST_P(ButtonPressTest, FiresOnlyWhenShownEnabledAndInteractable) {
    Harness h;
    ButtonScreen s = MakeButtonScreen();
    int clicks = 0;
    s.button->onClick.AddListener([&] { ++clicks; }, "Menu.Play");
    h.Frame();
    // No frame runs between the change and the press below, so each blocker has to work at once
    // and not from the next frame on.
    switch (GetParam()) {
        case Blocker::None: break;
        case Blocker::HiddenGrandparent: s.canvas->SetActive(false); break;
        case Blocker::HiddenParent: s.panel->SetActive(false); break;
        case Blocker::HiddenSelf: s.button->gameObject()->SetActive(false); break;
        case Blocker::Disabled: s.button->SetEnabled(false); break;
        case Blocker::NotInteractable: s.button->interactable = false; break;
        case Blocker::Destroyed: Destroy(s.button->gameObject()); break;  // memory stays until the frame ends
    }
    // One expectation serves both checks: a press that is refused must return false and must also
    // not reach the listener.
    const bool expected = GetParam() == Blocker::None;
    EXPECT_EQ(s.button->Press(), expected);
    EXPECT_EQ(clicks, expected ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Blockers, ButtonPressTest,
                         ::testing::Values(Blocker::None, Blocker::HiddenGrandparent, Blocker::HiddenParent,
                                           Blocker::HiddenSelf, Blocker::Disabled, Blocker::NotInteractable,
                                           Blocker::Destroyed),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST(ButtonTest, PressWorksInTheFrameTheButtonIsMadeAndAfterItIsShownAgain) {
    Harness h;
    ButtonScreen s = MakeButtonScreen();
    int clicks = 0;
    s.button->onClick.AddListener([&] { ++clicks; });
    EXPECT_TRUE(s.button->Press()) << "before its first frame";
    h.Frame();
    s.panel->SetActive(false);
    EXPECT_FALSE(s.button->Press());
    s.panel->SetActive(true);
    EXPECT_TRUE(s.button->Press());
    // Three presses, of which the one made while the panel was hidden does not count.
    EXPECT_EQ(clicks, 2);
}

TEST(ButtonTest, ListenerBoundToADestroyedObjectDoesNothing) {
    Harness h;
    ButtonScreen s = MakeButtonScreen();
    int taps = 0, direct = 0;
    auto* tapper = GameObject::Create("Tapper")->AddComponent<Tapper>();
    tapper->taps = &taps;
    // Bind ties the call to the tapper, while the listener added next has no such tie. After the
    // tapper is gone the second press still reaches that one, hence 1 tap against 2 direct calls.
    s.button->onClick.AddListener(Bind(tapper, &Tapper::Tap), "Tapper.Tap");
    s.button->onClick.AddListener([&] { ++direct; });
    h.Frame();
    EXPECT_TRUE(s.button->Press());
    Destroy(tapper->gameObject());
    h.Frame();  // released now; the sanitizer run catches a call into it
    EXPECT_TRUE(s.button->Press());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(direct, 2);

    s.button->onClick.RemoveAllListeners();
    EXPECT_TRUE(s.button->Press()) << "a button without listeners still takes the tap";
    EXPECT_EQ(direct, 2);
}

TEST(ButtonTest, ListenerMayHideItsOwnButton) {
    Harness h;
    ButtonScreen s = MakeButtonScreen();
    int clicks = 0;
    // Hides the panel in the middle of a press. The count of 1 below shows that the tap still
    // reaches the counting listener, and the next press is refused because the panel is now
    // hidden.
    s.button->onClick.AddListener([&] { s.panel->SetActive(false); });
    s.button->onClick.AddListener([&] { ++clicks; });
    h.Frame();
    EXPECT_TRUE(s.button->Press());
    EXPECT_EQ(clicks, 1) << "one tap reaches every listener";
    EXPECT_FALSE(s.button->Press());
}

TEST(RectTransformTest, NestedAnchorsAndOffsetsResolveThroughTheParents) {
    Harness h;
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<Canvas>();
    auto* canvasRect = canvasGo->AddComponent<RectTransform>();
    canvasRect->anchorMin = canvasRect->anchorMax = {0.5f, 0.5f};  // a root canvas ignores its own layout
    // Taken at face value, these settings would give a 10 by 10 square at (495, 245) on a 1000 by
    // 500 screen; the check below expects the whole screen.
    canvasRect->offsetMin = {-5, -5};
    canvasRect->offsetMax = {5, 5};

    // Right half of the screen with a 10 px margin.
    auto* panel = GameObject::Create("Panel", canvasGo)->AddComponent<RectTransform>();
    // Anchors are shares of the parent's size and offsets are pixels added to them. On a 1000 px
    // wide screen the panel runs from 500 + 10 = 510 to 1000 - 10 = 990, which is 480 wide.
    panel->anchorMin = {0.5f, 0};
    panel->anchorMax = {1, 1};
    panel->offsetMin = {10, 10};
    panel->offsetMax = {-10, -10};

    // A plain object in between does not take part in layout.
    auto* group = GameObject::Create("Group", panel->gameObject());
    // A 40 px high bar across the left half of the panel, centred vertically.
    auto* bar = GameObject::Create("Bar", group)->AddComponent<RectTransform>();
    // Equal vertical anchors make the height come from the offsets alone. The panel's middle is at
    // 10 + 240 = 250, so the bar runs from 230 to 270, and half of the panel's 480 px makes it 240
    // wide.
    bar->anchorMin = {0, 0.5f};
    bar->anchorMax = {0.5f, 0.5f};
    bar->offsetMin = {0, -20};
    bar->offsetMax = {0, 20};

    const Vector2 screen{1000, 500};
    EXPECT_EQ(canvasRect->ResolvedRect(screen), (Rect{0, 0, 1000, 500}));
    EXPECT_EQ(panel->ResolvedRect(screen), (Rect{510, 10, 480, 480}));
    EXPECT_EQ(bar->ResolvedRect(screen), (Rect{510, 230, 240, 40}));
    // On the wider screen the panel starts at 1010 and is 980 wide, half of which is 490. The bar
    // keeps its vertical place because the height is the same.
    EXPECT_EQ(bar->ResolvedRect({2000, 500}), (Rect{1010, 230, 490, 40})) << "follows the screen size";
}

TEST(ImageTest, FillAmountStaysInRange) {
    Harness h;
    auto* img = GameObject::Create("Fuel")->AddComponent<Image>();
    // NaN compares false with both limits, so a plain clamp could let it through; here it has to
    // become 0.
    for (auto [in, out] : std::vector<std::pair<float, float>>{{0.25f, 0.25f}, {-1, 0}, {3, 1}, {NAN, 0}}) {
        img->SetFillAmount(in);
        EXPECT_EQ(img->fillAmount(), out) << in;
    }
}

// One call on the slider and its outcome: expect is the value held afterwards, and notified tells
// whether the listener hears it.
struct SliderStep {
    float set;
    bool notify;  // SetValue, else SetValueWithoutNotify
    float expect;
    bool notified;
};
struct SliderCase {
    const char* name;
    std::vector<SliderStep> steps;  // run in order on one slider with range 0..10, starting at 0
};
void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }
class SliderTest : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderTest, ClampsAndNotifiesOnlyOnChange) {
    Harness h;
    auto* slider = GameObject::Create("Volume")->AddComponent<Slider>();
    // Only the upper end is set; the lower end of 0 is the slider's default.
    slider->SetMaxValue(10);
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    for (const SliderStep& step : GetParam().steps) {
        // Cleared before each step, so a step answers only for its own notification, while the
        // slider's value carries over from the step before.
        heard.clear();
        step.notify ? slider->SetValue(step.set) : slider->SetValueWithoutNotify(step.set);
        EXPECT_EQ(slider->value(), step.expect) << "set " << step.set;
        // Either exactly one call with the clamped value or none at all: setting 15 must be heard
        // as 10.
        EXPECT_EQ(heard, step.notified ? std::vector<float>{step.expect} : std::vector<float>{}) << "set " << step.set;
    }
}
// Whether a step is heard depends on the clamped value, not the one passed in. After 15 has become
// 10, setting 12 also gives 10 and stays silent, while -3 gives 0 and is heard. A quiet set still
// stores its value, so setting 7 again afterwards is no change.
INSTANTIATE_TEST_SUITE_P(
    Steps, SliderTest,
    ::testing::Values(SliderCase{"SameValueTwice", {{4, true, 4, true}, {4, true, 4, false}}},
                      SliderCase{"ClampedBothEnds", {{15, true, 10, true}, {12, true, 10, false}, {-3, true, 0, true}}},
                      SliderCase{"QuietSetThenSame", {{7, false, 7, false}, {7, true, 7, false}, {8, true, 8, true}}},
                      SliderCase{"NotANumber", {{NAN, true, 0, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SliderRangeTest, ShrinkingTheRangeMovesTheValueAndNotifies) {
    Harness h;
    auto* slider = GameObject::Create("Speed")->AddComponent<Slider>();
    slider->SetMaxValue(100);
    slider->SetValue(80);
    std::vector<float> heard;
    // Added after the value was set to 80, so the list holds only what the changes of range cause.
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    // Cuts 80 down to 50, which is the one notification expected.
    slider->SetMaxValue(50);
    slider->SetMinValue(10);  // 50 is still inside
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(heard, std::vector<float>{50});
}

TEST(InputFieldTest, TypingStopsAtTheLimitCountingCharactersNotBytes) {
    Harness h;
    auto* field = GameObject::Create("Name")->AddComponent<InputField>();
    field->SetCharacterLimit(5);
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });

    EXPECT_TRUE(field->TypeText("Zé"));     // 2 characters, 3 bytes
    EXPECT_TRUE(field->TypeText("ñandú"));  // only 3 more fit
    // Nothing fits any more, so the call returns false and adds no entry to the changes.
    EXPECT_FALSE(field->TypeText("x")) << "full";
    EXPECT_EQ(field->text(), "Zéñan");
    EXPECT_EQ(changes, (std::vector<std::string>{"Zé", "Zéñan"}));

    // Cut to the first five characters and heard as the third change.
    field->SetText("Ödönöpolis");
    EXPECT_EQ(field->text(), "Ödönö");
    // The text shrinks again, but the number of changes stays at three.
    field->SetCharacterLimit(2);
    EXPECT_EQ(field->text(), "Öd");
    EXPECT_EQ(changes.size(), 3u) << "a smaller limit cuts quietly";
}

TEST(InputFieldTest, EndEditCarriesTheTextAndQuietSetsAreNotHeard) {
    Harness h;
    auto* field = GameObject::Create("Name")->AddComponent<InputField>();
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });

    // Neither this call nor the next is heard: the first is quiet and the second sets the text
    // already there. The only entry left in the list comes from typing.
    field->SetTextWithoutNotify("Driver");
    field->SetText("Driver");  // no change
    EXPECT_TRUE(field->TypeText(" 7"));
    EXPECT_TRUE(ends.empty()) << "typing does not end the edit";
    // Hands over the whole text, not just the part typed last.
    field->EndEdit();
    EXPECT_EQ(changes, std::vector<std::string>{"Driver 7"});
    EXPECT_EQ(ends, std::vector<std::string>{"Driver 7"});
}

TEST(InputFieldTest, HiddenOrDisabledFieldTakesNoTyping) {
    Harness h;
    auto* parent = GameObject::Create("Dialog");
    auto* field = GameObject::Create("Name", parent)->AddComponent<InputField>();
    int changes = 0;
    field->onValueChanged.AddListener([&](const std::string&) { ++changes; });
    parent->SetActive(false);
    EXPECT_FALSE(field->TypeText("a"));
    // Shown again before the field is disabled, so that each cause is tested on its own.
    parent->SetActive(true);
    field->SetEnabled(false);
    EXPECT_FALSE(field->TypeText("a"));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 0);
}

// A radio choice marks the chosen option and unmarks the other, however they were
// shown before; a marker left out of the scene is skipped, and so is a destroyed one.
TEST(RadioTest, ChoosingMarksOneOptionAndSkipsMissingMarkers) {
    Harness h;
    Ref<GameObject> onA = GameObject::Create("SelectedA"), offA = GameObject::Create("UnselectedA");
    Ref<GameObject> onB = GameObject::Create("SelectedB"), offB = GameObject::Create("UnselectedB");
    // The first pair is the chosen option and the second the other, each with its selected marker
    // before its unselected one. All four objects start out active, so this call has to hide two
    // of them, and the next call has to turn all four round.
    ChooseRadio({onB, offB}, {onA, offA});
    EXPECT_TRUE(onB->activeSelf());
    EXPECT_FALSE(offB->activeSelf());
    EXPECT_FALSE(onA->activeSelf());
    EXPECT_TRUE(offA->activeSelf());
    ChooseRadio({onA, offA}, {onB, offB});
    EXPECT_TRUE(onA->activeSelf());
    EXPECT_FALSE(offA->activeSelf());
    EXPECT_FALSE(onB->activeSelf());
    EXPECT_TRUE(offB->activeSelf());

    Destroy(offB.get());
    h.Frame();
    // An empty handle stands in for the unselected marker of B; the other three markers must still
    // be switched.
    const Ref<GameObject> none;
    ChooseRadio({onB, none}, {onA, offA});
    EXPECT_TRUE(onB->activeSelf());
    EXPECT_FALSE(onA->activeSelf());
    EXPECT_TRUE(offA->activeSelf());
}

TEST(NullTolerantTest, EmptyHandlesAreSkipped) {
    Harness h;
    // These calls have no expectation of their own: the test passes them if they return without
    // crashing.
    Show(Ref<GameObject>{}, true);
    Show(static_cast<GameObject*>(nullptr), false);
    SetText(Ref<Text>{}, "x");
    Play(Ref<AudioSource>{});
    // The same helpers now get real objects, so a helper that simply did nothing would fail here.
    Ref<Text> label = GameObject::Create("Label")->AddComponent<Text>();
    SetText(label, "ready");
    EXPECT_EQ(label->text, "ready");
    Ref<GameObject> panel = label->gameObject();
    Show(panel, false);
    EXPECT_FALSE(panel->activeSelf());
}
