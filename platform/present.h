#pragma once
// The presentation seam between the runtime and a host (a window, a browser, the
// null host of the tests). Each frame the host asks a Presenter to fill a FrameView
// from the running engine: the UI in the order it is drawn, the 3D shapes, the
// camera, lights, fog, what plays and the minimap. The host draws that and nothing
// else: it never walks the object tree or knows a game type. Input goes back the
// other way through one hit test (PointerDown / PointerUp), and requests the game
// makes of the device (addresses to open, one-shot sounds, intents) wait in
// queues the host drains each frame.
//
// The view's storage is reused from frame to frame, so a steady frame allocates
// nothing. Its string_views point into the components' own texts: they hold until
// the runtime runs again (the next Tick), which is as long as a host needs them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "android_intent.h"
#include "audio.h"
#include "math.h"
#include "object.h"
#include "render.h"
#include "scene.h"
#include "ui.h"

namespace engine {

// ---- What a scene object looks like ---------------------------------------

enum class Shape : uint8_t {
    Box,       // a box of `size`, centred on `center`
    Cylinder,  // upright: diameter size.x (and z), height size.y
    Plane,     // a flat rectangle size.x by size.z lying on the ground, drawn from above
    Figure,    // a standing person of height size.y and shoulders size.x
    Arrow,     // a flat arrow pointing along +z: size.x wide, size.z long, size.y thick
};

// A simple shape in a colour, drawn at its object's pose. Scene builders and content
// say what the bus and the city look like with these; a host only draws them.
class ShapeRenderer : public Component {
public:
    ENGINE_COMPONENT(ShapeRenderer)
    Shape shape = Shape::Box;
    Vector3 size{1, 1, 1};    // metres, along the object's own axes (times its scale)
    Vector3 center{0, 0, 0};  // local offset of the shape's centre
    Color color = Color::White();
    bool unlit = false;      // lamps and markers glow: no shading, no fog
    bool onMinimap = false;  // drawn on the minimap too (roads)
};

// Keys of a desktop or web keyboard that work a control as a tap on it would,
// named "Up", "W", "Space", "Escape", "H"... A steering wheel turns right for
// `keys` and left for `keysBack`.
class KeyBinding : public Component {
public:
    ENGINE_COMPONENT(KeyBinding)
    std::vector<std::string> keys, keysBack;
};

// ---- The frame view --------------------------------------------------------

enum class UiKind : uint8_t { Image, Text, Button, Slider, InputField, Pedal, Wheel, Minimap };

struct UiQuad {
    UiKind kind = UiKind::Image;
    Rect rect;            // screen pixels, origin bottom-left
    Color color;          // the image's colour (text colour for texts)
    float fill = 1;       // image fill amount, 0..1, left to right
    float value = 0;      // a slider's position or the wheel's input, 0..1 (wheel -1..1)
    std::string_view picture;
    std::string_view text;  // a text's words, an input field's typed text
    int fontSize = 0;       // a text's size in pixels: its type-scale size times the view's textUnit
    bool pressed = false;   // held down by a pointer right now
    bool interactable = true;
    bool focused = false;   // the input field that takes typing
    ObjectId target;        // the control a pointer on this quad reaches; empty: none
    ObjectId object;        // the scene object drawn; empty for what the presenter adds (backdrops, ads)
    bool backdrop = false;  // the dimmed screen behind a modal panel: it covers and blocks all before it
    bool onWorld = false;   // a text with no picture of its own UI behind it: it needs a plate to read
    bool ghost = false;     // a panel on its way out: drawn fading, takes no taps
    bool gauge = false;     // a slider no finger moves: it only shows its value
};

struct Drawable {
    Shape shape = Shape::Box;
    Vector3 position;  // world centre of the shape
    Quaternion rotation;
    Vector3 size;
    Color color;
    int layer = 0;
    bool unlit = false;
    bool onMinimap = false;
};

struct LightView {
    LightType type = LightType::Directional;
    Vector3 position, direction;  // direction: where the light shines
    Color color;
    float intensity = 1;
};

struct CameraView {
    bool valid = false;  // no active camera: the host clears to the sky and draws the UI
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60;
    float farClipPlane = 1000;
    std::array<float, 32> layerCullDistances{};  // 0: the far clip plane
    int cullingMask = -1;
};

// A particle emitter that plays (exhaust): the host makes and ages the puffs.
struct EmitterView {
    ObjectId id;
    Vector3 position, direction;
    float startSize = 1, rate = 10;
};

// A playing audio source, with what the mixer should use.
struct SoundView {
    ObjectId id;
    const AudioClip* clip = nullptr;
    float volume = 0, pitch = 1, time = 0;
    bool loop = false;
    int playCount = 0;  // grows on every Play: the host restarts its voice
};

// The player's engine sound as the vehicle controller sets it.
struct EngineSoundView {
    bool running = false;
    float pitch = 1, volume = 0;
};

struct MapMarkerView {
    Vector3 position;
    std::string_view icon;
};

struct MinimapFrame {
    bool shown = false;
    Rect rect;
    Vector3 center;   // the followed object
    float targetYaw = 0;  // its heading, degrees
    float yaw = 0;    // the heading the map is turned to, degrees (0: north up)
    float range = 120;  // metres from the centre to the rect's edge
    Color routeColor;   // of the way in FrameView::mapRoute
};

// Ad: a layer of the ad network's (a banner, the full-screen ad, the consent form).
enum class HitKind : uint8_t { None, Blocked, Button, Pedal, Slider, InputField, Wheel, Ad };

// A key the shown screen answers to, and the control it works.
struct KeyView {
    std::string_view key;
    ObjectId target;
    HitKind kind = HitKind::None;
    float value = 1;  // a wheel: +1 right, -1 left
    bool interactable = true;
};

struct FrameView {
    Vector2 screen;  // pixels
    float uiScale = 1;  // screen size against the reference resolution, aspect kept
    float density = 1;  // pixels to a density-independent pixel (a CSS pixel on the web)
    // Pixels to one point of the type scale: a dp on a phone, growing with the
    // screen's short side on tablets and the desktop, as the layout's rects do.
    float textUnit = 1;
    // A phone-sized screen (under kCompactScreenDp on its short side): the UI takes
    // its compact anchors, sized for thumbs.
    bool compact = false;
    // Where the game's UI is laid out: the screen less the strips the banners
    // across it hold (a full-width banner at the top), so no control ever sits
    // under one. Canvases still paint the whole screen behind it.
    Rect safeArea;
    // Where what covers the screen is laid out (a modal panel, the loading
    // screen): the safe area less the banners at its sides too (the medium
    // rectangle that comes with a dialog), so the dialog lies whole beside the ad
    // while the screen under it keeps its place. With nothing covering the screen,
    // the screen itself keeps clear of them: the safe area is this one then.
    Rect modalArea;
    std::vector<UiQuad> ui;  // back to front
    // ui from here on is the ad network's: banners, the full-screen ad, the consent
    // form, over everything the game draws.
    size_t adQuadsFrom = 0;
    std::vector<Drawable> drawables;
    std::vector<LightView> lights;
    std::vector<EmitterView> emitters;
    std::vector<SoundView> sounds;
    std::vector<MapMarkerView> markers;
    std::vector<Vector3> mapRoute;  // the way drawn on the minimap, if any
    std::vector<KeyView> keys;  // back to front, as the controls are drawn
    // The button a game pad's focus is on, ringed by the host; set by Gamepad after
    // the view is built.
    bool focusShown = false;
    Rect focusRect;
    EngineSoundView engineSound;
    MinimapFrame minimap;
    CameraView camera;
    std::string_view skybox;
    Color skyColor{0.5f, 0.7f, 0.95f, 1};
    Color ambient{1, 1, 1, 1};
    bool fog = false;
    Color fogColor{0.7f, 0.75f, 0.8f, 1};
    float masterVolume = 1;
    // The game paused its sound or an advert covers the app: every voice holds
    // where it is, the engine's too, and goes on from there.
    bool soundHeld = false;
};

// The resolution the UI was laid out for; other screens scale it, keeping the aspect.
inline constexpr Vector2 kReferenceResolution{1280, 720};
// A screen whose short side is under this many density-independent pixels is a
// phone's (landscape phones are 320-430 tall; tablets and windows are taller).
inline constexpr float kCompactScreenDp = 480;
// The short side, in dp, of the phone the type scale is set for; a larger screen
// grows its text by the same factor as its layout.
inline constexpr float kTypeScaleScreenDp = 390;
// The least a control measures each way, in dp, for a thumb, on any screen from
// the smallest phone's (kSmallestPhoneDp on its short side) up.
inline constexpr float kControlDp = 44;
inline constexpr float kSmallestPhoneDp = 320;

// The type scale: the few sizes every screen's texts take, by role, in points.
namespace TextSize {
inline constexpr int Title = 24;
inline constexpr int Body = 16;
inline constexpr int Small = 13;
}  // namespace TextSize

// ---- The presenter: fills the view, takes pointer input --------------------

struct Hit {
    HitKind kind = HitKind::None;
    ObjectId target;
    int quad = -1;  // index in the view's ui, -1 when nothing was under the point
};

class Presenter {
public:
    // Fills the view from the running engine for a screen of `screen` pixels with
    // `density` pixels to a density-independent pixel (1 on a desktop window, the
    // device pixel ratio on a page).
    const FrameView& Build(Vector2 screen, float density = 1);
    const FrameView& view() const { return view_; }

    // The topmost quad under `point` in the last built view, and what it reaches:
    // a shown interactable button, a pedal, a slider, an input field, the wheel;
    // a panel or picture with nothing to press blocks what lies under it.
    Hit HitTest(Vector2 point) const;

    // Where `g` is laid out in the last built view (its safe area and compact
    // anchors), whether or not it is shown: for tests and tools that aim at a control.
    Rect RectOf(const GameObject& g) const;

    // A finger or the mouse (pointer 0..9). A button fires when the pointer is let
    // go over the button it went down on, through Button::Press as a scenario's
    // click does; pedals and the wheel are held while the pointer is down; sliders
    // follow the pointer; an input field takes the keyboard until another place is
    // pressed. Each returns what was under the point.
    Hit PointerDown(int pointer, Vector2 point);
    void PointerMove(int pointer, Vector2 point);
    Hit PointerUp(int pointer, Vector2 point);
    // Down and up at one point.
    Hit Click(Vector2 point);
    // A press at one point with no pointer held (a pad's A on its focus): the
    // button there fires, the ad layers take a tap; a covered button does not.
    Hit PressAt(Vector2 point);
    // Whether the full-screen ad or the consent form takes every press.
    bool adModal() const { return adModal_; }
    // The pad's focus ring in the view until the next Build.
    void ShowFocus(const Rect& r) {
        view_.focusShown = true;
        view_.focusRect = r;
    }
    void HideFocus() { view_.focusShown = false; }
    // Lets go of everything held (the window lost focus).
    void ReleaseAll();

    // A key of the keyboard, through the bindings of the last built view: the
    // topmost shown control bound to it is pressed (a button fires at once), held
    // (a pedal, until the key is let go) or turned (the wheel). False if none answers.
    bool KeyDown(std::string_view key);
    void KeyUp(std::string_view key);

    // Typing into the focused input field; false when none takes it.
    bool TypeText(std::string_view utf8);
    bool Backspace();
    // Enter or a press elsewhere: the field's end-of-edit event.
    void EndEdit();
    bool editing() const;

    static constexpr int kPointers = 10;

private:
    struct Held {
        HitKind kind = HitKind::None;
        ObjectId target;
        Rect rect;
    };
    void Drag(Held& h, Vector2 point);
    std::array<Held, kPointers> held_{};
    struct HeldKey {
        char name[16] = {};
        HitKind kind = HitKind::None;
        ObjectId target;
    };
    std::array<HeldKey, 8> keysHeld_{};
    ObjectId focused_;
    bool adModal_ = false;  // the full-screen ad or the consent form is up
    FrameView view_;
    std::vector<std::pair<int, GameObject*>> uiRoots_;  // reused: (sort order, root)
};

// ---- Requests the host carries out ----------------------------------------

// What the game asked of the device since the host last looked, oldest first. A
// queue nobody drains (a test that never looks) keeps only the newest kMax.
template <class T>
class RequestQueue {
public:
    static constexpr size_t kMax = 256;
    void Push(T v) {
        if (items_.size() >= kMax) items_.erase(items_.begin());
        items_.push_back(std::move(v));
    }
    // Hands the waiting requests to `out` (emptied first) and empties the queue;
    // both keep their storage, so a steady drain allocates nothing.
    void Drain(std::vector<T>& out) {
        out.clear();
        out.swap(items_);
    }
    size_t size() const { return items_.size(); }

private:
    std::vector<T> items_;
};

struct SoundRequest {
    AudioClipPtr clip;
    float volume = 1;  // the source's volume and the master volume applied
};

// Per engine.
struct HostRequests {
    RequestQueue<std::string> openURL;
    RequestQueue<SoundRequest> oneShots;
    RequestQueue<AndroidStartedActivity> intents;
    RequestQueue<int> vibrations;  // milliseconds
    // The game wants the phone's orientation: a host whose browser asks the player
    // does so from its next input event, then clears this.
    bool askMotionPermission = false;

    static HostRequests& Get();
};

// The host of the tests and of --headless: builds the view at a fixed screen size
// and drains the queues each frame, so nothing piles up, without drawing.
class NullHost {
public:
    explicit NullHost(Vector2 screen = kReferenceResolution) : screen_(screen) {}
    void Frame();
    Presenter& presenter() { return presenter_; }
    size_t urlsOpened() const { return urls_; }
    size_t soundsPlayed() const { return sounds_; }

private:
    Vector2 screen_;
    Presenter presenter_;
    std::vector<std::string> urlBuf_;
    std::vector<SoundRequest> soundBuf_;
    std::vector<AndroidStartedActivity> intentBuf_;
    std::vector<int> vibrationBuf_;
    size_t urls_ = 0, sounds_ = 0;
};

}  // namespace engine
