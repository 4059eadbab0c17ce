/*
 * Runs small text scripts through app::RunScenario and app::RunScenarioFile and compares the exit
 * status, the summary and the exact error text. A fixture menu and garage turn what happens into
 * stored prefs and log lines, which the scripts then read back with their expect commands.
 * RunScript lends the runner an engine owned by a Harness, while RunOwned and the file tests hand
 * over a config and a scene registration function, which the restart command needs. Scenes must be
 * registered, or their function handed over, before the run. The debug log is shared by the whole
 * process, so matches must count from the start of a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/scenario.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Writes the number of frames it has seen, so waits can be checked in frames.
class FrameCounter : public Component {
public:
    ENGINE_COMPONENT(FrameCounter)
    int frames = 0;
    // The count lives in the component, so a newly built scene starts again at 1 and overwrites
    // the stored number. The key is written again on each update, so after erase-store it is
    // absent only until the next frame.
    void Update() override { PlayerPrefs::SetInt("Frames", ++frames); }
};

// Leaves a line in the log once its object has started, which lets a script prove with expect-log
// that a scene is really up.
class StartLogger : public Component {
public:
    ENGINE_COMPONENT(StartLogger)
    std::string text;
    // The scenes assign text after AddComponent has returned, so the line has to be logged in
    // Start, which comes later than that assignment.
    void Start() override { Debug::Log(text); }
};

// What the launch scene found in the store when it woke: set-pref lines at the
// top of a script must already be there.
class StoreReader : public Component {
public:
    ENGINE_COMPONENT(StoreReader)
    void Awake() override {
        // Nothing is written when the key is missing, so expect-absent GreetingSeen can tell a
        // greeting that came too late from one that was empty.
        if (PlayerPrefs::HasKey("Greeting")) PlayerPrefs::SetString("GreetingSeen", PlayerPrefs::GetString("Greeting"));
    }
};

// Shows its object's first child once a second of real time has passed.
class ShowLater : public Component {
public:
    ENGINE_COMPONENT(ShowLater)
    void Update() override {
        // Child 0 must exist, and after the first second the call simply repeats on a child that
        // is already active. At 60 frames a second the condition first holds in frame 60, the
        // count that the WaitUntilShownStopsWhenShown case expects.
        if (Time::RealTime() >= 1) transform().GetChild(0)->gameObject()->SetActive(true);
    }
};

// The launch scene's flags object: kept across loads; a later copy gives way.
class KeptFlags : public Component {
public:
    ENGINE_COMPONENT(KeptFlags)
    void Awake() override {
        // The search covers root objects, so a kept copy from an earlier load is found there. The
        // object skips itself, or it would always give way, and skips roots no longer alive, since
        // giving way to one of those could leave no flags object at all.
        for (GameObject* root : Engine::Current()->Roots())
            if (root != gameObject() && root->IsAlive() && root->name() == "Flags") {
                // Returning here keeps the later copy from also being marked to survive loads.
                // With load-scene 0 the scene function makes a second Flags, which finds the first
                // and goes, so expect-count Flags 1 holds.
                Destroy(gameObject());
                return;
            }
        // Reached when no other living Flags root was found, which is the case for the first copy
        // in an engine.
        DontDestroyOnLoad(gameObject());
    }
};

// Creates the object and its Button together and returns the Button, so that the caller can still
// lock or disable it. The listener is registered under the object's name.
Button* AddButton(const char* name, GameObject* parent, std::function<void()> call) {
    auto* b = GameObject::Create(name, parent)->AddComponent<Button>();
    // Passing nullptr gives an empty std::function, and calling one throws std::bad_function_call,
    // so buttons without an action get no listener.
    if (call) b->onClick.AddListener(std::move(call), name);
    return b;
}

// Scene 0: a menu with a button for each thing a scenario can observe.
// Scene 1: a garage that logs when it is up.
void RegisterFixtureScenes() {
    // The function runs again whenever scene 0 is loaded, so the raw pointers its lambdas capture
    // belong to the objects of that same load. Object names are part of the contract: the scripts
    // find things by paths such as Menu/Panel/CloseButton.
    SceneManager::RegisterScene(0, "Start", [] {
        // The clock belongs to this scene alone, so Frames counts the frames of the launch scene
        // and is not advanced by one in the garage.
        GameObject::Create("Clock")->AddComponent<FrameCounter>();
        auto* menu = GameObject::Create("Menu");
        menu->AddComponent<Canvas>();
        menu->AddComponent<StartLogger>()->text = "menu started";
        // Starts inactive, which also hides the button, input field and pedal placed under it.
        // Those give the cases that expect "found hidden" although the object exists.
        auto* panel = GameObject::Create("Panel", menu, /*active=*/false);
        // The load is asked for inside a listener, yet ClickedLoadIsDoneAfterTheClick expects
        // scene 1 on the very next line, so the frame that a click advances has to finish the load
        // too.
        AddButton("PlayButton", menu, [] { SceneManager::LoadScene(1); });
        // An absent key reads as 0, so the first click stores 10 and the second 20. The restart
        // tests rely on this sum to show that the old value was loaded again.
        AddButton("CoinButton", menu, [] { PlayerPrefs::SetInt("Coins", PlayerPrefs::GetInt("Coins") + 10); });
        AddButton("HelloButton", menu, [] { Debug::Log("hello from the menu"); });
        // One click logs ten lines, noise 0 to noise 9, which is more than the capacity of 8 set
        // in the trim test and so forces the log to drop lines.
        AddButton("NoiseButton", menu, [] {
            for (int i = 0; i < 10; ++i) Debug::Log("noise " + std::to_string(i));
        });
        // The panel is captured by pointer. Opening it also makes the CloseButton below it
        // clickable, since that button was hidden only through its parent.
        AddButton("OpenButton", menu, [panel] { panel->SetActive(true); });
        AddButton("CloseButton", panel, [panel] { panel->SetActive(false); });
        // This button and the next refuse a click for different reasons, and the runner must name
        // the right one: "not interactable" here, "its Button disabled" for OffButton.
        AddButton("LockedButton", menu, nullptr)->interactable = false;
        AddButton("OffButton", menu, nullptr)->SetEnabled(false);
        GameObject::Create("Title", menu)->AddComponent<Text>()->text = "Bus";
        // Names with spaces: the longer path wins where both name an object.
        GameObject::Create("Caption", menu)->AddComponent<Text>()->text = "small";
        // In "expect-text Menu/Caption Big Big news" the path could end after Caption or after the
        // first Big. Taking the longer one leaves "Big news" to compare, while the shorter would
        // leave "Big Big news" and fail against "small".
        GameObject::Create("Caption Big", menu)->AddComponent<Text>()->text = "Big news";
        // The text is left at its default, so an expect-text line with nothing after the path must
        // pass here.
        GameObject::Create("Empty", menu)->AddComponent<Text>();
        // Three siblings share one name and so one path, which lets expect-count return something
        // other than 0 or 1.
        for (int i = 0; i < 3; ++i) GameObject::Create("Star", menu);
        // Created without a parent because KeptFlags looks for its earlier copy among the root
        // objects.
        GameObject::Create("Flags")->AddComponent<KeptFlags>();
        GameObject::Create("Reader")->AddComponent<StoreReader>();

        auto* field = GameObject::Create("NameField", menu)->AddComponent<InputField>();
        // The limit is in characters, not bytes. Typing "Zo\xC3\xAB Bobby" keeps Z, o, the
        // two-byte letter, the space and B, so Name ends as five characters and the last four keys
        // have no effect.
        field->SetCharacterLimit(5);
        field->onValueChanged.AddListener([](const std::string&) {
            // Counts change events, so a key refused by the limit must not raise one: nine typed
            // characters leave Keys at 5. Typing nothing leaves the key absent.
            PlayerPrefs::SetInt("Keys", PlayerPrefs::GetInt("Keys") + 1);
        });
        // Written when the edit ends, even if nothing was typed. That is why
        // TypeNothingOnlyEndsTheEdit finds an empty Name in the store and no Keys.
        field->onEndEdit.AddListener([](const std::string& t) { PlayerPrefs::SetString("Name", t); });
        GameObject::Create("HiddenField", panel)->AddComponent<InputField>();

        // No range is set, so the slider keeps its default of 0 to 1, the range quoted when a
        // script drags it to 2.
        auto* slider = GameObject::Create("Volume", menu)->AddComponent<Slider>();
        slider->onValueChanged.AddListener([](float v) { PlayerPrefs::SetFloat("Volume", v); });

        // Pressing and releasing log separate lines, so a script can check that the control stays
        // held between the two commands: "gas up" must not appear before release.
        auto* gas = GameObject::Create("Gas", menu)->AddComponent<PedalControl>();
        gas->onPressed.AddListener([] { Debug::Log("gas down"); });
        gas->onReleased.AddListener([] { Debug::Log("gas up"); });
        GameObject::Create("HiddenPedal", panel)->AddComponent<PedalControl>();

        // With 0.25 shown, a script asking for 0.3 is off by 0.05. It passes with a tolerance of
        // 0.1 and fails with 0.01 or with the default.
        GameObject::Create("Gauge", menu)->AddComponent<Image>()->SetFillAmount(0.25f);

        auto* music = GameObject::Create("Music", menu)->AddComponent<AudioSource>();
        music->clip = AudioClip::Create("theme", 10);
        // Looping keeps the ten-second clip from running out, so the music counts as playing
        // however long a script waits.
        music->loop = true;
        // The music has to be heard from the first line of a script, since no button starts it.
        music->playOnAwake = true;
        auto* jingle = GameObject::Create("Jingle", menu)->AddComponent<AudioSource>();
        // One second long, neither looped nor set to start by itself: silent at first, playing
        // after JingleButton, and silent again after "wait 1".
        jingle->clip = AudioClip::Create("jingle", 1);
        // Muting does not stop the source. expect-silent then passes, and expect-playing fails
        // with "playing at volume 0" instead of "stopped".
        AddButton("MuteButton", menu, [music] { music->mute = true; });
        AddButton("JingleButton", menu, [jingle] { jingle->Play(); });

        // expect-opened looks for a part of the address, so scripts can leave out the query at its
        // end.
        AddButton("RateButton", menu, [] { Application::OpenURL("https://example.com/rate?app=bus"); });
        AddButton("PauseButton", menu, [] { Time::SetTimeScale(0); });

        // The parent stays active and carries the timer, and Notice must remain its first child
        // because ShowLater activates child 0.
        auto* later = GameObject::Create("Later", menu);
        later->AddComponent<ShowLater>();
        GameObject::Create("Notice", later, /*active=*/false);
    });
    // Has no clock and no menu, so a script can recognise it by its build index and its one log
    // line. Indices 0 and 1 are also the list printed when load-scene gets an unregistered number.
    SceneManager::RegisterScene(1, "Garage", [] {
        GameObject::Create("Garage")->AddComponent<StartLogger>()->text = "garage ready";
    });
}

// Keeps copies of both output texts, so it stays usable after the engine and the streams are gone.
struct Outcome {
    // Neither 0 for a pass nor 1 for a failure, so an outcome that was never filled in cannot look
    // like either.
    int status = -1;
    std::string out, err;
};

// The caller owns the harness, so its engine and prefs can still be inspected after the run. An
// engine lent this way cannot be restarted by the runner, which is what the RestartNeedsItsOwnGame
// case checks.
Outcome RunScript(const std::string& script, Harness& h) {
    RegisterFixtureScenes();
    std::istringstream in(script);
    std::ostringstream out, err;
    Outcome o;
    // The name is only a label for messages here. The script comes from the string stream and no
    // such file is opened.
    o.status = app::RunScenario(h.engine(), in, "fixture.scenario", out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

// For tests that need only the outcome. The harness ends with the call, so each script starts on a
// new engine.
Outcome RunScript(const std::string& script) {
    Harness h;
    return RunScript(script, h);
}

// One row of the command table: the name becomes the test's suffix, so it must be unique and made
// of characters valid in a test name.
struct ScriptCase {
    const char* name;
    std::string script;
    // Starts with the line number, as in "1: wait: expected seconds...". The file label before it
    // and the newline after it are added by the test.
    std::string error;  // the whole message; empty when the scenario passes
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScriptCase. It prints the short name in place of a whole script.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptTest : public ::testing::TestWithParam<ScriptCase> {};

// The message is compared as a whole, so a change of wording in the runner must be matched in the
// table. Standard output is not checked here.
TEST_P(ScriptTest, PassesOrStopsWithTheLineAndWhatWasFound) {
    const ScriptCase& c = GetParam();
    Outcome o = RunScript(c.script);
    if (c.error.empty()) {
        EXPECT_EQ(o.status, 0) << o.err;
        // A passing run must also leave the error stream empty, which catches a message printed
        // without a failing status.
        EXPECT_EQ(o.err, "");
    } else {
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "fixture.scenario:" + c.error + "\n");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, ScriptTest, ::testing::Values(
    // The first scene is up before the first line; every frame of a wait counts.
    ScriptCase{"StartsInSceneZero", "expect-scene 0\nexpect-pref Frames 1", ""},
    ScriptCase{"WaitAdvancesWholeFrames", "wait 1\nexpect-pref Frames 61\nwait 0.5\nexpect-pref Frames 91", ""},
    ScriptCase{"WaitZero", "wait 0\nexpect-pref Frames 1", ""},
    ScriptCase{"WaitNotANumber", "wait soon", "1: wait soon: expected seconds from 0 to 3600, found \"soon\""},
    ScriptCase{"WaitNegative", "wait -1", "1: wait -1: expected seconds from 0 to 3600, found \"-1\""},
    ScriptCase{"WaitTooLong", "wait 4000", "1: wait 4000: expected seconds from 0 to 3600, found \"4000\""},
    ScriptCase{"WaitNothing", "wait", "1: wait: expected seconds from 0 to 3600, found nothing"},

    ScriptCase{"ClickPressesAndAdvancesAFrame", "click Menu/CoinButton\nexpect-pref Coins 10\nexpect-pref Frames 2", ""},
    ScriptCase{"ClickedLoadIsDoneAfterTheClick", "click Menu/PlayButton\nexpect-scene 1", ""},
    ScriptCase{"ClickShownAfterOpening", "click Menu/OpenButton\nclick Menu/Panel/CloseButton\nexpect-hidden Menu/Panel", ""},
    ScriptCase{"ClickMissing", "click Menu/Nope",
               "1: click Menu/Nope: expected a shown, interactable button, found no object"},
    ScriptCase{"ClickNoButton", "click Menu/Title",
               "1: click Menu/Title: expected a shown, interactable button, found an object without a Button"},
    ScriptCase{"ClickHidden", "click Menu/Panel/CloseButton",
               "1: click Menu/Panel/CloseButton: expected a shown, interactable button, found hidden"},
    ScriptCase{"ClickNotInteractable", "click Menu/LockedButton",
               "1: click Menu/LockedButton: expected a shown, interactable button, found not interactable"},
    ScriptCase{"ClickDisabled", "click Menu/OffButton",
               "1: click Menu/OffButton: expected a shown, interactable button, found its Button disabled"},
    ScriptCase{"ClickNothing", "click", "1: click: expected an object path, found nothing"},

    ScriptCase{"PrefKinds",
               "set-pref Coins int -3\nset-pref Volume float 0.7\nset-pref Name text  Bob  the Driver \n"
               "expect-pref Coins -3\nexpect-pref Volume 0.70001\nexpect-pref Name Bob  the Driver", ""},
    ScriptCase{"PrefEmptyText", "set-pref Name text\nexpect-pref Name", ""},
    ScriptCase{"PrefComparedByStoredKind", "set-pref Coins text 10\nexpect-pref Coins 10", ""},
    ScriptCase{"PrefIntIsNotAFloat", "set-pref Coins int 10\nexpect-pref Coins 10.0",
               "2: expect-pref Coins 10.0: expected 10.0, found int 10"},
    ScriptCase{"PrefIntDiffers", "click Menu/CoinButton\nexpect-pref Coins 20",
               "2: expect-pref Coins 20: expected 20, found int 10"},
    ScriptCase{"PrefFloatOutsideTolerance", "set-pref Volume float 0.7\nexpect-pref Volume 0.71",
               "2: expect-pref Volume 0.71: expected 0.71, found float 0.7"},
    ScriptCase{"PrefTextDiffers", "set-pref Name text Bob\nexpect-pref Name Bo",
               "2: expect-pref Name Bo: expected \"Bo\", found text \"Bob\""},
    ScriptCase{"PrefEmptyIsNotANumber", "set-pref Coins int 0\nexpect-pref Coins",
               "2: expect-pref Coins: expected an empty value, found int 0"},
    ScriptCase{"PrefAbsent", "expect-pref Ghost 1", "1: expect-pref Ghost 1: expected 1, found absent"},
    ScriptCase{"SetPrefBadKind", "set-pref Coins bool 1",
               "1: set-pref Coins bool 1: expected int, float or text, found \"bool\""},
    ScriptCase{"SetPrefBadInt", "set-pref Coins int 1.5",
               "1: set-pref Coins int 1.5: expected an int value, found \"1.5\""},
    ScriptCase{"SetPrefIntOutOfRange", "set-pref Coins int 9999999999",
               "1: set-pref Coins int 9999999999: expected an int value, found \"9999999999\""},
    ScriptCase{"SetPrefNoValue", "set-pref Volume float",
               "1: set-pref Volume float: expected a float value, found nothing"},
    ScriptCase{"SetPrefNoKind", "set-pref Coins",
               "1: set-pref Coins: expected KEY int|float|text VALUE, found \"Coins\""},

    ScriptCase{"ShownAndHidden", "expect-shown Menu/PlayButton\nexpect-hidden Menu/Panel\n"
               "expect-hidden Menu/Panel/CloseButton", ""},
    ScriptCase{"ShownButHidden", "expect-shown Menu/Panel/CloseButton",
               "1: expect-shown Menu/Panel/CloseButton: expected shown, found hidden"},
    ScriptCase{"HiddenButShown", "expect-hidden Menu/Title", "1: expect-hidden Menu/Title: expected hidden, found shown"},
    ScriptCase{"ShownMissing", "expect-shown Menu/Garage", "1: expect-shown Menu/Garage: expected shown, found no object"},
    ScriptCase{"HiddenMissingIsATypo", "expect-hidden Menu/Pannel",
               "1: expect-hidden Menu/Pannel: expected hidden, found no object"},

    ScriptCase{"LogFromTheFirstScene", "expect-log menu started", ""},
    ScriptCase{"LogEachMatchMovesOn", "click Menu/HelloButton\nclick Menu/HelloButton\nexpect-log hello\nexpect-log hello", ""},
    ScriptCase{"LogLineMatchesOnce", "click Menu/HelloButton\nexpect-log hello\nexpect-log hello",
               "3: expect-log hello: expected a log line containing \"hello\" after the match on line 2, found none in 0 lines"},
    ScriptCase{"LogOnlyNewerThanTheMatch", "click Menu/HelloButton\nexpect-log hello\nexpect-log menu started",
               "3: expect-log menu started: expected a log line containing \"menu started\" after the match on line 2, "
               "found none in 0 lines"},
    ScriptCase{"LogNeverWritten", "click Menu/HelloButton\nexpect-log goodbye",
               "2: expect-log goodbye: expected a log line containing \"goodbye\" since the start, found none in 2 lines"},
    ScriptCase{"LogNothing", "expect-log", "1: expect-log: expected the text of a log line, found nothing"},

    ScriptCase{"SceneDiffers", "expect-scene 1", "1: expect-scene 1: expected scene 1, found scene 0"},
    ScriptCase{"SceneNotANumber", "expect-scene menu", "1: expect-scene menu: expected a scene build index, found \"menu\""},
    ScriptCase{"LoadScene", "load-scene 1\nexpect-scene 1\nexpect-log garage ready\nexpect-log garage ready\n",
               "4: expect-log garage ready: expected a log line containing \"garage ready\" after the match on line 3, "
               "found none in 0 lines"},
    ScriptCase{"LoadSceneUnregistered", "load-scene 7", "1: load-scene 7: expected a registered scene (0, 1), found 7"},

    ScriptCase{"PrintPrefsTakesNothing", "print-prefs all", "1: print-prefs all: expected nothing after print-prefs, found \"all\""},
    ScriptCase{"UnknownCommand", "fly Menu/PlayButton", "1: fly Menu/PlayButton: unknown command \"fly\""},
    ScriptCase{"CommandsAreWholeWords", "expect-scenes 0", "1: expect-scenes 0: unknown command \"expect-scenes\""},
    // Lines that only set the phone up apply before the launch scene wakes; later ones after it.
    ScriptCase{"SetupLinesComeBeforeTheFirstFrame",
               "# the store as the app finds it\nset-pref Greeting text hi\necho ready\nexpect-pref GreetingSeen hi", ""},
    ScriptCase{"SetPrefAfterTheStartIsNotSeenAtStart",
               "expect-scene 0\nset-pref Greeting text hi\nexpect-absent GreetingSeen", ""},
    ScriptCase{"EraseStoreBeforeTheStart", "set-pref Greeting text hi\nerase-store\nexpect-absent GreetingSeen\n"
               "expect-absent Greeting", ""},
    ScriptCase{"EraseStoreKeepsWhatIsWrittenAfter", "click Menu/CoinButton\nerase-store\nexpect-absent Coins\n"
               "expect-absent Frames\nclick Menu/CoinButton\nexpect-pref Coins 10", ""},
    ScriptCase{"EraseStoreTakesNothing", "erase-store all", "1: erase-store all: expected nothing after erase-store, found \"all\""},

    ScriptCase{"ExpectAbsentButStored", "click Menu/CoinButton\nexpect-absent Coins",
               "2: expect-absent Coins: expected absent, found int 10"},
    ScriptCase{"ExpectAbsentOneKey", "expect-absent Two Keys",
               "1: expect-absent Two Keys: expected one KEY, found \"Two Keys\""},
    ScriptCase{"PrefBetween", "click Menu/CoinButton\nexpect-pref-between Coins 10 10\nexpect-pref-between Coins -5 1e3\n"
               "set-pref Volume float 0.5\nexpect-pref-between Volume 0.4 0.6", ""},
    ScriptCase{"PrefBetweenOutside", "click Menu/CoinButton\nexpect-pref-between Coins 11 20",
               "2: expect-pref-between Coins 11 20: expected a number from 11 to 20, found int 10"},
    ScriptCase{"PrefBetweenText", "set-pref Name text Bob\nexpect-pref-between Name 0 1",
               "2: expect-pref-between Name 0 1: expected a number from 0 to 1, found text \"Bob\""},
    ScriptCase{"PrefBetweenAbsent", "expect-pref-between Ghost 0 1",
               "1: expect-pref-between Ghost 0 1: expected a number from 0 to 1, found absent"},
    ScriptCase{"PrefBetweenBackwards", "expect-pref-between Coins 5 1",
               "1: expect-pref-between Coins 5 1: expected LOW no greater than HIGH, found \"5 1\""},

    // expect-no-log looks where the next expect-log would: after the last match.
    ScriptCase{"NoLogSinceTheLastMatch", "click Menu/HelloButton\nexpect-no-log goodbye\nexpect-log hello\n"
               "expect-no-log hello", ""},
    ScriptCase{"NoLogButWritten", "click Menu/HelloButton\nexpect-no-log hello",
               "2: expect-no-log hello: expected no log line containing \"hello\" since the start, found "
               "\"hello from the menu\""},
    ScriptCase{"NoLogAfterAMatch", "click Menu/HelloButton\nexpect-log menu\nexpect-no-log hello",
               "3: expect-no-log hello: expected no log line containing \"hello\" after the match on line 2, found "
               "\"hello from the menu\""},

    ScriptCase{"TextExactly", "expect-text Menu/Title Bus\nexpect-text Menu/Caption small\n"
               "expect-text Menu/Caption Big Big news\nexpect-text Menu/Empty", ""},
    ScriptCase{"TextDiffers", "expect-text Menu/Title Bus Driver",
               "1: expect-text Menu/Title Bus Driver: expected \"Bus Driver\", found \"Bus\""},
    ScriptCase{"TextExpectedEmpty", "expect-text Menu/Title",
               "1: expect-text Menu/Title: expected an empty text, found \"Bus\""},
    ScriptCase{"TextMissing", "expect-text Menu/Titel Bus", "1: expect-text Menu/Titel Bus: expected a text, found no object"},
    ScriptCase{"TextNotAText", "expect-text Menu/PlayButton Play",
               "1: expect-text Menu/PlayButton Play: expected a text, found an object without a Text"},

    // One change event a key, a character is a key however many bytes it takes,
    // keys past the limit do nothing, then the edit ends.
    ScriptCase{"TypeKeyByKey", "type Menu/NameField Zo\xC3\xAB Bobby\nexpect-pref Keys 5\n"
               "expect-pref Name Zo\xC3\xAB B\nexpect-pref Frames 2", ""},
    ScriptCase{"TypeNothingOnlyEndsTheEdit", "type Menu/NameField\nexpect-absent Keys\nexpect-pref Name", ""},
    ScriptCase{"TypeHidden", "type Menu/Panel/HiddenField Bob",
               "1: type Menu/Panel/HiddenField Bob: expected a shown input field, found hidden"},
    ScriptCase{"TypeNotAField", "type Menu/Title Bob",
               "1: type Menu/Title Bob: expected a shown input field, found an object without an InputField"},

    ScriptCase{"DragMovesTheSlider", "drag Menu/Volume 0.25\nexpect-pref Volume 0.25\nexpect-pref Frames 2", ""},
    ScriptCase{"DragPastTheEnd", "drag Menu/Volume 2", "1: drag Menu/Volume 2: expected a value from 0 to 1, found \"2\""},
    ScriptCase{"DragNoValue", "drag Menu/Volume", "1: drag Menu/Volume: expected PATH VALUE, found \"Menu/Volume\""},
    ScriptCase{"DragNotASlider", "drag Menu/Title 0.5",
               "1: drag Menu/Title 0.5: expected a shown slider, found an object without a Slider"},

    ScriptCase{"PressAndRelease", "press Menu/Gas\nexpect-log gas down\nexpect-no-log gas up\nrelease Menu/Gas\n"
               "expect-log gas up", ""},
    ScriptCase{"PressTwice", "press Menu/Gas\npress Menu/Gas",
               "2: press Menu/Gas: expected a control not held down, found it held"},
    ScriptCase{"ReleaseNotHeld", "release Menu/Gas", "1: release Menu/Gas: expected a held control, found it not held"},
    ScriptCase{"PressHidden", "press Menu/Panel/HiddenPedal",
               "1: press Menu/Panel/HiddenPedal: expected a shown press-and-hold control, found hidden"},
    ScriptCase{"PressNotAControl", "press Menu/PlayButton",
               "1: press Menu/PlayButton: expected a shown press-and-hold control, found an object without a PedalControl"},

    ScriptCase{"Interactable", "expect-interactable Menu/PlayButton\nexpect-not-interactable Menu/LockedButton\n"
               "expect-not-interactable Menu/OffButton\nexpect-not-interactable Menu/Panel/CloseButton", ""},
    ScriptCase{"InteractableButLocked", "expect-interactable Menu/LockedButton",
               "1: expect-interactable Menu/LockedButton: expected an interactable button, found not interactable"},
    ScriptCase{"InteractableButHidden", "expect-interactable Menu/Panel/CloseButton",
               "1: expect-interactable Menu/Panel/CloseButton: expected an interactable button, found hidden"},
    ScriptCase{"NotInteractableButIs", "expect-not-interactable Menu/PlayButton",
               "1: expect-not-interactable Menu/PlayButton: expected a button that is not interactable, found an "
               "interactable one"},
    ScriptCase{"NotInteractableMissing", "expect-not-interactable Menu/Nope",
               "1: expect-not-interactable Menu/Nope: expected a button that is not interactable, found no object"},

    ScriptCase{"Count", "expect-count Menu/Star 3\nexpect-count Menu/Nope 0\nexpect-count Flags 1", ""},
    // The launch scene loaded again brings a second flags object, which gives way.
    ScriptCase{"CountAfterReloadingTheLaunchScene", "load-scene 0\nexpect-count Flags 1", ""},
    ScriptCase{"CountDiffers", "expect-count Menu/Star 1", "1: expect-count Menu/Star 1: expected 1 object, found 3"},
    ScriptCase{"CountNotANumber", "expect-count Menu/Star many",
               "1: expect-count Menu/Star many: expected PATH N, found \"Menu/Star many\""},

    ScriptCase{"Fill", "expect-fill Menu/Gauge 0.25\nexpect-fill Menu/Gauge 0.3 0.1", ""},
    ScriptCase{"FillDiffers", "expect-fill Menu/Gauge 0.3", "1: expect-fill Menu/Gauge 0.3: expected fill 0.3, found 0.25"},
    ScriptCase{"FillOutsideTolerance", "expect-fill Menu/Gauge 0.3 0.01",
               "1: expect-fill Menu/Gauge 0.3 0.01: expected fill 0.3 (within 0.01), found 0.25"},
    ScriptCase{"FillNotAnImage", "expect-fill Menu/Title 1",
               "1: expect-fill Menu/Title 1: expected an image, found an object without an Image"},

    ScriptCase{"PlayingAndSilent", "expect-playing Menu/Music\nexpect-silent Menu/Jingle\nclick Menu/JingleButton\n"
               "expect-playing Menu/Jingle\nwait 1\nexpect-silent Menu/Jingle", ""},
    ScriptCase{"SilentButPlaying", "expect-silent Menu/Music",
               "1: expect-silent Menu/Music: expected silent, found playing \"theme\" at volume 1"},
    ScriptCase{"PlayingButMuted", "click Menu/MuteButton\nexpect-silent Menu/Music\nexpect-playing Menu/Music",
               "3: expect-playing Menu/Music: expected playing, found playing at volume 0"},
    ScriptCase{"PlayingButStopped", "expect-playing Menu/Jingle", "1: expect-playing Menu/Jingle: expected playing, found stopped"},
    ScriptCase{"PlayingNoSource", "expect-playing Menu/Title",
               "1: expect-playing Menu/Title: expected playing, found an object without an AudioSource"},

    // Each match moves on, as with expect-log.
    ScriptCase{"Opened", "click Menu/RateButton\nexpect-opened example.com/rate", ""},
    ScriptCase{"OpenedOnce", "click Menu/RateButton\nexpect-opened rate\nexpect-opened rate",
               "3: expect-opened rate: expected an opened address containing \"rate\" after the match on line 2, "
               "found none in 0 addresses"},
    ScriptCase{"OpenedSomethingElse", "click Menu/RateButton\nexpect-opened privacy",
               "2: expect-opened privacy: expected an opened address containing \"privacy\" since the start, found "
               "none in 1 address, the last \"https://example.com/rate?app=bus\""},

    ScriptCase{"WaitUntilShownStopsWhenShown", "wait-until-shown Menu/Later/Notice 3\nexpect-pref Frames 60", ""},
    ScriptCase{"WaitUntilShownAlreadyShown", "wait-until-shown Menu/Title 3\nexpect-pref Frames 1", ""},
    ScriptCase{"WaitUntilShownTooLate", "wait-until-shown Menu/Later/Notice 0.5",
               "1: wait-until-shown Menu/Later/Notice 0.5: expected shown within 0.5 s, found hidden"},
    ScriptCase{"WaitUntilShownMissing", "wait-until-shown Menu/Nope 0.1",
               "1: wait-until-shown Menu/Nope 0.1: expected shown within 0.1 s, found no object"},
    ScriptCase{"WaitUntilShownTooLong", "wait-until-shown Menu/Title 4000",
               "1: wait-until-shown Menu/Title 4000: expected PATH MAXSECONDS (0 to 3600), found \"Menu/Title 4000\""},

    ScriptCase{"TimeScale", "expect-time-scale 1\nclick Menu/PauseButton\nexpect-time-scale 0", ""},
    ScriptCase{"TimeScaleDiffers", "expect-time-scale 0.5", "1: expect-time-scale 0.5: expected time scale 0.5, found 1"},

    ScriptCase{"RestartNeedsItsOwnGame", "restart",
               "1: restart: expected a game the runner started itself, found an engine it was handed"},

    // Comments and blank lines still count for line numbers; spaces around a line do not matter.
    ScriptCase{"CommentsBlanksAndSpaces", "# title\n\n   \t\n  expect-scene 0  \r\n\t# indented\nexpect-scene 2",
               "6: expect-scene 2: expected scene 2, found scene 0"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Scenario, StopsAtTheFirstFailure) {
    // Made here and not inside RunScript, because the prefs are read after the script has stopped.
    Harness h;
    Outcome o = RunScript("set-pref Before int 1\nexpect-scene 1\nset-pref After int 1\nfly", h);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(h.engine().Prefs().HasKey("Before"));
    EXPECT_FALSE(h.engine().Prefs().HasKey("After"));
    EXPECT_EQ(o.out, "") << "no summary after a failure";
}

TEST(Scenario, SummaryOnSuccess) {
    Outcome o = RunScript("# two commands\nwait 1\nexpect-scene 0\n");
    EXPECT_EQ(o.status, 0);
    // The comment line is not a command, which leaves 2. The launch takes one frame and "wait 1"
    // takes 60, so 61 frames at 60 a second are 1.0167 s, printed as 1.02.
    EXPECT_EQ(o.out, "fixture.scenario: passed, 2 commands, 61 frames (1.02 s)\n");
}

// Keys sort by byte, so the capital F of Frames comes before the lower-case a. Frames is 1 because
// the launch frame runs before print-prefs, and none of the commands advances another.
TEST(Scenario, PrintPrefsListsEveryKeySortedWithItsKind) {
    Outcome o = RunScript(
        "set-pref b.Name text Bob the Driver\nset-pref a.Volume float 0.25\nset-pref c.Coins int 42\nprint-prefs");
    EXPECT_EQ(o.status, 0) << o.err;
    // Cuts off the summary that follows the list. Should the summary be missing, find returns npos
    // and the whole output is compared.
    EXPECT_EQ(o.out.substr(0, o.out.find("fixture.scenario:")),
              "Frames int 1\na.Volume float 0.25\nb.Name text Bob the Driver\nc.Coins int 42\n");
}

// In a printf format %s and %n would read or write through arguments that were never passed. The
// key, the stored text and the expected text all hold such signs and must come back unchanged.
TEST(Scenario, ScriptTextIsNeverAFormat) {
    Outcome o = RunScript("set-pref %s%n text %s%n%d\nexpect-pref %s%n %s%n%x");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "fixture.scenario:2: expect-pref %s%n %s%n%x: expected \"%s%n%x\", found text \"%s%n%d\"\n");
}

TEST(Scenario, LinesLoggedBeforeTheRunDoNotCount) {
    // Logged before RunScript creates its harness. The log is static and outlives engines, so the
    // runner has to remember where its own lines begin.
    Debug::Log("left over from before");
    Outcome o = RunScript("expect-log left over");
    EXPECT_EQ(o.status, 1);
}

// The log drops its oldest half when full; matches must still only move forward.
TEST(Scenario, ExpectLogFollowsTheLogThroughTrims) {
    // The capacity holds for the whole process, so it is set before the runs and raised again
    // before the test ends.
    Debug::SetCapacity(8);
    Outcome pass = RunScript(
        "click Menu/NoiseButton\nexpect-log noise 9\nclick Menu/NoiseButton\nclick Menu/HelloButton\n"
        "expect-log noise 9\nexpect-log hello");
    Outcome fail = RunScript("click Menu/NoiseButton\nexpect-log noise 9\nclick Menu/NoiseButton\nexpect-log noise 9\n"
                             "expect-log noise 9");
    Debug::SetCapacity(100000);
    EXPECT_EQ(pass.status, 0) << pass.err;
    EXPECT_EQ(fail.status, 1);
    // Only the line number is checked, which leaves open how many remaining lines the message
    // reports.
    EXPECT_NE(fail.err.find("fixture.scenario:5:"), std::string::npos) << fail.err;
}

TEST(ScenarioFile, RunsOnAFreshEngineAndNamesTheFile) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "scenario_file_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "garage.scenario";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // runner opens the file.
    std::ofstream(file) << "click Menu/PlayButton\nexpect-scene 1\nexpect-pref Coins 10\n";
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScenarioFile(file, {}, RegisterFixtureScenes, out, err), 1);
    EXPECT_EQ(err.str(), file.string() + ":3: expect-pref Coins 10: expected 10, found absent\n");
    // The runner started this engine itself, so none may remain current once it returns, even
    // after a failure.
    EXPECT_EQ(Engine::Current(), nullptr);
}

TEST(ScenarioFile, KeepsWhatTheScenarioSavedInTheStore) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "scenario_file_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "coins.scenario";
    std::ofstream(file) << "click Menu/CoinButton\n";
    // The test shares this map with the backend, so it can read what was saved after the engine
    // and its backend are gone.
    auto durable = std::make_shared<PrefMap>();
    EngineConfig config;
    config.prefs = MakeMemoryPrefsBackend(durable);
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScenarioFile(file, std::move(config), RegisterFixtureScenes, out, err), 0) << err.str();
    // An assertion that stops the test, because at() below throws when the key is missing.
    ASSERT_EQ(durable->count("Coins"), 1u);
    EXPECT_EQ(durable->at("Coins"), PrefValue::Int(10));
}

TEST(ScenarioFile, UnreadableFileFails) {
    std::ostringstream out, err;
    const auto missing = std::filesystem::path(::testing::TempDir()) / "no_such.scenario";
    EXPECT_EQ(app::RunScenarioFile(missing, {}, RegisterFixtureScenes, out, err), 1);
    // Checked before the second call, which writes to the same error stream.
    EXPECT_NE(err.str().find("no_such.scenario"), std::string::npos);
    // A folder does exist, so a check for existence alone would let it through as an empty script
    // that passes.
    EXPECT_EQ(app::RunScenarioFile(::testing::TempDir(), {}, RegisterFixtureScenes, out, err), 1) << "a folder";
}

}  // namespace

namespace {

// Gives the runner the whole game by value, so it can close one engine and open the next. The
// scenes are passed as a function and not registered here, because a new engine needs them again.
// A registerScenes already set in the argument is replaced.
Outcome RunOwned(const std::string& script, app::ScenarioGame game) {
    game.registerScenes = RegisterFixtureScenes;
    std::istringstream in(script);
    std::ostringstream out, err;
    Outcome o;
    o.status = app::RunScenario(std::move(game), in, "fixture.scenario", out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

// The caller keeps its own pointer to the map and can look into the store after the run.
app::ScenarioGame OnStore(std::shared_ptr<PrefMap> durable) {
    app::ScenarioGame game;
    game.config.prefs = MakeMemoryPrefsBackend(std::move(durable));
    return game;
}

// A player closes the app and opens it again: what was saved stays, even a write
// of the last frame; the screens start over from the launch scene.
TEST(ScenarioRestart, OpensTheGameAgainOnTheSameStore) {
    auto durable = std::make_shared<PrefMap>();
    // Late is set with no frame after it, so the restart itself must save it. Frames reads 1 again
    // because the new scene brings a new counter, while Coins still holds the 10 from before.
    Outcome o = RunOwned(
        "click Menu/CoinButton\nclick Menu/OpenButton\nexpect-shown Menu/Panel\nset-pref Late int 7\n"
        "restart\n"
        "set-pref Greeting text back\n"  // a setup line again: the new launch scene sees it
        "expect-scene 0\nexpect-pref Frames 1\nexpect-pref Coins 10\nexpect-pref Late 7\n"
        "expect-pref GreetingSeen back\nexpect-hidden Menu/Panel\nexpect-count Flags 1\nexpect-playing Menu/Music",
        OnStore(durable));
    EXPECT_EQ(o.status, 0) << o.err;
    // One launch frame, two clicks and the launch frame after the restart make 4. The set-pref and
    // expect lines advance none.
    EXPECT_NE(o.out.find("4 frames"), std::string::npos) << "frames count on across the restart: " << o.out;
    EXPECT_EQ(durable->at("Late"), PrefValue::Int(7));
    EXPECT_EQ(Engine::Current(), nullptr);
}

// A store that cannot be written yet keeps every frame handed to it; frames
// of the engine after a restart come after them, never among them.
TEST(ScenarioRestart, FramesAfterARestartFollowEveryFrameHandedOver) {
    // Stands for a store that accepts batches but never reports one as written: CommittedFrame
    // stays 0 whatever is handed over. It records just the frame number of each batch.
    struct Held final : PrefsBackend {
        // Shared because the backend itself is moved into the game, and the list must still be
        // readable after the run.
        std::shared_ptr<std::vector<uint64_t>> frames = std::make_shared<std::vector<uint64_t>>();
        PrefMap Load() override { return {}; }
        void Commit(PrefBatch batch) override { frames->push_back(batch.frame); }
        void Flush() override {}
        uint64_t CommittedFrame() const override { return 0; }
    };
    auto held = std::make_unique<Held>();
    // The pointer has to be copied before held is moved into the config below; afterwards held is
    // null.
    auto frames = held->frames;
    app::ScenarioGame game;
    game.config.prefs = std::move(held);
    Outcome o = RunOwned("click Menu/CoinButton\nwait 0.1\nclick Menu/CoinButton\nrestart\nclick Menu/CoinButton",
                         std::move(game));
    EXPECT_EQ(o.status, 0) << o.err;
    // An empty list or a list of one would pass the order check without showing anything, so
    // enough batches are required first.
    ASSERT_GE(frames->size(), 3u);
    // Finds the first neighbours where the left number is greater than or equal to the right.
    // Reaching the end therefore means strictly growing numbers: 1, 2, 3, 1 would stop at the 3,
    // and 2, 2 at the first 2.
    EXPECT_EQ(std::adjacent_find(frames->begin(), frames->end(), std::greater_equal<>()), frames->end())
        << "frame numbers only grow: " << testing::PrintToString(*frames);
}

TEST(ScenarioRestart, AnErasedStoreStaysErased) {
    auto durable = std::make_shared<PrefMap>();
    // The erase has to reach the durable map as well as the values in memory, or the engine after
    // the restart would load the 10 coins again.
    Outcome o = RunOwned("click Menu/CoinButton\nerase-store\nrestart\nexpect-absent Coins", OnStore(durable));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(durable->count("Coins"), 0u);
}

TEST(ScenarioRestart, KeepsTheSavedFileAcrossRestarts) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "scenario_restart_sqlite";
    std::filesystem::remove_all(dir);
    const auto file = dir / "reopen.scenario";
    std::filesystem::create_directories(dir);
    // The first click stores 10 and the second, after a restart, 20. The sum is right only if each
    // new engine reads what the one before it wrote to disk.
    std::ofstream(file) << "click Menu/CoinButton\nrestart\nexpect-pref Coins 10\nclick Menu/CoinButton\nrestart\n"
                           "expect-pref Coins 20\n";
    EngineConfig config;
    config.prefs = OpenSqlitePrefsBackend(dir);
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScenarioFile(file, std::move(config), RegisterFixtureScenes, out, err), 0) << err.str();
    // Opened afresh after the run has returned, so the value comes from the file and not from
    // memory of the earlier backend.
    EXPECT_EQ(OpenSqlitePrefsBackend(dir)->Load().at("Coins"), PrefValue::Int(20));
}

// Bad input is quoted short and escaped, so a message is always one readable line.
TEST(Scenario, FailureMessagesStayOneShortLine) {
    // Holds an escape sequence that clears a terminal, a carriage return, a control byte and, at
    // the end, a byte that is not valid UTF-8. Printed raw, the first two could wipe or overwrite
    // the message.
    const std::string junk = "\x1b[2J\rbad\x01" + std::string(200, 'x') + "\xff";
    Outcome o = RunScript("expect-text Menu/Title " + junk);
    EXPECT_EQ(o.status, 1);
    // Both excerpts stop after 60 characters, counted before escaping. The command has 23
    // characters up to the junk, whose first 9 leave room for 28 x; the quoted value begins with
    // the same 9 and has room for 51. The final \xff is cut away in both.
    EXPECT_EQ(o.err, "fixture.scenario:1: expect-text Menu/Title \\x1b[2J\\rbad\\x01" + std::string(28, 'x') +
                         "...: expected \"\\x1b[2J\\rbad\\x01" + std::string(51, 'x') + "\"..., found \"Bus\"\n");
}

// One text and the form in which it may appear in a message.
struct ExcerptCase {
    const char* name;
    std::string in, out;
};
// Prints the name and not the text, as the inputs hold control bytes that would upset the test
// output.
void PrintTo(const ExcerptCase& c, std::ostream* os) { *os << c.name; }
class ExcerptTest : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(ExcerptTest, EscapesWhatWouldBreakOrHideTheLine) {
    EXPECT_EQ(app::scenario::Excerpt(GetParam().in), GetParam().out);
}

// std::string's own repeat takes a single char, which is not enough for a letter of several bytes.
// Zero or a negative n gives an empty string.
std::string Repeat(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, ExcerptTest, ::testing::Values(
    ExcerptCase{"Plain", "Bob the Driver #2", "Bob the Driver #2"},
    ExcerptCase{"Controls", "a\tb\nc\x1b\x7f", "a\\tb\\nc\\x1b\\x7f"},
    ExcerptCase{"Utf8Kept", "Zo\xC3\xAB \xE2\x82\xAC", "Zo\xC3\xAB \xE2\x82\xAC"},
    ExcerptCase{"CutSequence", "ab\xC3", "ab\\xc3"},
    ExcerptCase{"Overlong", "\xC0\xAF", "\\xc0\\xaf"},
    ExcerptCase{"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
    ExcerptCase{"LineSeparator", "a\xE2\x80\xA8" "b", "a\\u{2028}b"},
    ExcerptCase{"DirectionOverride", "\xE2\x80\xAEtxt.exe", "\\u{202e}txt.exe"},
    ExcerptCase{"C1Control", "\xC2\x9B" "2J", "\\u{009b}2J"},
    ExcerptCase{"CutByCharacters", Repeat("\xC3\xA9", 61), Repeat("\xC3\xA9", 60) + "..."},
    ExcerptCase{"SixtyFits", std::string(60, 'x'), std::string(60, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// QA reads docs/scenarios.md: every command, those of other files too, is there.
TEST(ScenarioCommands, EveryCommandIsDocumented) {
    const auto docs = std::filesystem::path(BUSGAME_SOURCE_DIR) / "docs" / "scenarios.md";
    std::ifstream in(docs);
    // Stops at once if the file cannot be opened, or each command would be reported as
    // undocumented.
    ASSERT_TRUE(in) << docs;
    std::vector<std::string> headings;
    // The space after the three signs matters: deeper headings such as "#### " do not start this
    // way and are not collected.
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("### ")) headings.push_back(line);
    for (const app::ScenarioCommand& c : app::DefaultScenarioCommands().all()) {
        // A heading counts if it contains the usage text anywhere, so it may say more, but the
        // usage itself must match letter for letter. Changing a command's usage therefore means
        // changing its heading too.
        const bool found = std::any_of(headings.begin(), headings.end(),
                                       [&](const std::string& h) { return h.find(c.usage) != std::string::npos; });
        // Does not stop the loop, so one run names all commands that lack a heading.
        EXPECT_TRUE(found) << "no \"### " << c.usage << "\" in " << docs;
    }
}

}  // namespace
