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

}  // namespace engine
