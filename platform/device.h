#pragma once
// What the game asks of the phone, as per-engine state. Tests and hosts set the
// answers; requests (open a link, quit) are recorded, never carried out here.
#include <cstdint>
#include <string>
#include <vector>

#include "event.h"

namespace engine {

class SystemInfo {
public:
    static int systemMemorySize();  // MB
    static void SetSystemMemorySize(int mb);
};

enum class NetworkReachability : uint8_t { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

enum class RuntimePlatform : uint8_t { Android, IPhonePlayer, WindowsPlayer, OSXPlayer, LinuxPlayer, WebGLPlayer };

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class Screen {
public:
    // Seconds before the screen dims, or a SleepTimeout value.
    static int sleepTimeout();
    static void SetSleepTimeout(int value);
};

class Application {
public:
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability r);

    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform p);
    static bool isMobilePlatform();

    // Queued for the host to open (HostRequests); the newest 64 are kept, in order, for tests.
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedURLs();

    // Recorded only: the frame loop checks it and ends the app.
    static void Quit();
    static bool QuitRequested();

    // The host reports focus and pauses (the app sent to the background and back).
    // Each event is raised only on a change, with the new value.
    static bool isFocused();
    static void SetFocus(bool focused);
    static Event<bool>& focusChanged();
    static bool isPaused();
    static void SetPaused(bool paused);
    static Event<bool>& pauseChanged();
};

// A short buzz of the phone (a bump, a refused tap, a passenger boarding). The host
// carries it out where the device can (the page's navigator.vibrate); elsewhere it
// is only recorded. The player's switch in the settings turns it off.
class Handheld {
public:
    static constexpr int kBumpMs = 60, kRefusedMs = 25, kBoardingMs = 40;
    static void Vibrate(int milliseconds);
    static bool vibrationEnabled();
    static void SetVibrationEnabled(bool on);
    // Vibrations asked for while enabled, since the engine started.
    static int vibrations();
};

// The phone's orientation as the host reads it (the page's deviceorientation), for
// tilt steering. Angles in degrees: beta about the device's short axis, gamma about
// its long axis, and the angle the screen is turned from portrait.
struct TiltReading {
    float beta = 0, gamma = 0, screenAngle = 0;
};
class MotionSensor {
public:
    static void Report(const TiltReading& r);
    // False until the host has reported a reading.
    static bool hasReading();
    static TiltReading reading();
    // Some browsers share the orientation only once the player allows it, and ask
    // only inside the player's own tap: the host asks when it next handles input.
    static void RequestPermission();
    // The player (or the browser) would not share it: tilt steering cannot work
    // until it is asked for again.
    static void ReportRefused();
    static bool refused();
};

}  // namespace engine
