/*
 * Drives the static application, screen and system-info calls through a Harness and reads the
 * results back. Settings made under one engine must be gone under the next, focus and pause must
 * reach listeners just when the value changes, and links and quit requests must end up in a
 * readable record. The mobile flag is derived from whichever platform was set last. In these tests
 * the Harness comes first, because the static state is renewed with its engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

TEST(DeviceTest, EveryAnswerIsFreshForEachEngine) {
    {
        // The inner scope ends this engine before the next Harness is constructed, since a second
        // live engine is fatal. Every value set here differs from the default expected below, so a
        // leftover would show.
        Harness h;
        SystemInfo::SetSystemMemorySize(1024);
        Application::SetInternetReachability(NetworkReachability::NotReachable);
        Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
        Application::SetPlatform(RuntimePlatform::WindowsPlayer);
        Application::OpenURL("https://example.com/rate");
        Application::Quit();
        Application::focusChanged().AddListener([](bool) {});
        Application::SetFocus(false);
        Application::SetPaused(true);
    }
    Harness next;
    EXPECT_EQ(SystemInfo::systemMemorySize(), 4096);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
    EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
    EXPECT_TRUE(Application::OpenedURLs().empty());
    EXPECT_FALSE(Application::QuitRequested());
    EXPECT_EQ(Application::focusChanged().ListenerCount(), 0u);
    EXPECT_TRUE(Application::isFocused());
    EXPECT_FALSE(Application::isPaused());
}

TEST(DeviceTest, FocusAndPauseAreRaisedOnlyOnChange) {
    Harness h;
    std::vector<std::string> heard;
    Application::focusChanged().AddListener([&](bool f) {
        // The " stale" suffix appears if isFocused() still holds the old value while the listener
        // runs, so the plain strings expected below also prove that the state is updated before
        // the event is raised.
        heard.push_back(std::string("focus ") + (f ? "on" : "off") + (Application::isFocused() == f ? "" : " stale"));
    });
    Application::pauseChanged().AddListener([&](bool p) { heard.push_back(std::string("pause ") + (p ? "on" : "off")); });

    Application::SetFocus(true);  // already focused
    Application::SetFocus(false);
    Application::SetPaused(true);
    Application::SetPaused(true);
    Application::SetFocus(false);
    Application::SetPaused(false);
    Application::SetFocus(true);
    // Seven calls leave four entries: the first focus call, the second pause and the repeated
    // focus loss change nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{"focus off", "pause on", "pause off", "focus on"}));
}

TEST(DeviceTest, LinksAndQuitAreRecordedNotCarriedOut) {
    Harness h;
    h.Frame();
    // Clearing after the first frame limits the empty-log check at the end to what the links, the
    // quit request and two further frames write.
    Debug::Clear();
    Application::OpenURL("market://details?id=bus");
    Application::OpenURL("https://example.com/privacy");
    Application::OpenURL("market://details?id=bus");
    Application::Quit();
    h.Frames(2);  // the engine keeps running; the app's loop decides
    // The repeated market link stays in the list twice, so the record keeps call order and does
    // not merge duplicates.
    EXPECT_EQ(Application::OpenedURLs(), (std::vector<std::string>{"market://details?id=bus",
                                                                   "https://example.com/privacy",
                                                                   "market://details?id=bus"}));
    EXPECT_TRUE(Application::QuitRequested());
    EXPECT_TRUE(Debug::Entries().empty());
}

TEST(DeviceTest, OnlyPhonesAreMobile) {
    Harness h;
    const std::pair<RuntimePlatform, bool> cases[] = {
        {RuntimePlatform::Android, true},       {RuntimePlatform::IPhonePlayer, true},
        {RuntimePlatform::WindowsPlayer, false}, {RuntimePlatform::OSXPlayer, false},
        {RuntimePlatform::LinuxPlayer, false},   {RuntimePlatform::WebGLPlayer, false},
    };
    for (auto [platform, mobile] : cases) {
        Application::SetPlatform(platform);
        // The enum number in the failure message tells which row failed, as all rows share one
        // assertion.
        EXPECT_EQ(Application::isMobilePlatform(), mobile) << static_cast<int>(platform);
    }
}
