/*
 * Holds what the game may ask about the phone, one DeviceState per engine: hosts and tests set the
 * answers and the getters read them back. What a host has to carry out, such as opening a link,
 * vibrating or asking for motion access, is also placed in HostRequests. Focus and pause both pass
 * through one helper that raises their events.
 */
#include "device.h"

#include <algorithm>
#include <cmath>

#include "per_engine.h"
#include "present.h"

namespace engine {

namespace {

struct DeviceState {
    int memoryMb = 4096;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    int sleepTimeout = SleepTimeout::SystemSetting;
    RuntimePlatform platform = RuntimePlatform::Android;
    std::vector<std::string> openedUrls;
    bool quitRequested = false;
    bool focused = true;
    bool paused = false;
    Event<bool> focusChanged, pauseChanged;
    bool vibrationOn = true;
    int vibrations = 0;
    bool hasTilt = false;
    bool tiltRefused = false;
    TiltReading tilt;
};

constexpr size_t kOpenedUrlsKept = 64;

DeviceState& Device() { return PerEngine<DeviceState>(); }

// The flag is stored before the event goes out, so a listener that reads it sees the new value,
// and one that sets the same value again returns at once instead of recursing.
void Change(bool& flag, bool value, Event<bool>& changed) {
    if (flag == value) return;
    flag = value;
    changed.Invoke(value);
}

}  // namespace

int SystemInfo::systemMemorySize() { return Device().memoryMb; }
void SystemInfo::SetSystemMemorySize(int mb) { Device().memoryMb = mb; }

int Screen::sleepTimeout() { return Device().sleepTimeout; }
void Screen::SetSleepTimeout(int value) { Device().sleepTimeout = value; }

NetworkReachability Application::internetReachability() { return Device().reachability; }
void Application::SetInternetReachability(NetworkReachability r) { Device().reachability = r; }

RuntimePlatform Application::platform() { return Device().platform; }
void Application::SetPlatform(RuntimePlatform p) { Device().platform = p; }
// A WebGLPlayer build counts as not mobile, even in a phone's browser.
bool Application::isMobilePlatform() {
    const RuntimePlatform p = Device().platform;
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

// The host opens what waits in its queue; the record keeps the newest for tests.
void Application::OpenURL(const std::string& url) {
    auto& opened = Device().openedUrls;
    // Makes room before adding: after 65 links the record holds the 2nd to the 65th, while the
    // host's queue is pushed every one.
    if (opened.size() >= kOpenedUrlsKept) opened.erase(opened.begin());
    opened.push_back(url);
    HostRequests::Get().openURL.Push(url);
}
// The reference is to the live record, so a later OpenURL changes what the caller sees.
const std::vector<std::string>& Application::OpenedURLs() { return Device().openedUrls; }

void Application::Quit() { Device().quitRequested = true; }
bool Application::QuitRequested() { return Device().quitRequested; }

bool Application::isFocused() { return Device().focused; }
void Application::SetFocus(bool focused) {
    DeviceState& d = Device();
    Change(d.focused, focused, d.focusChanged);
}
Event<bool>& Application::focusChanged() { return Device().focusChanged; }

bool Application::isPaused() { return Device().paused; }
void Application::SetPaused(bool paused) {
    DeviceState& d = Device();
    Change(d.paused, paused, d.pauseChanged);
}
Event<bool>& Application::pauseChanged() { return Device().pauseChanged; }

void Handheld::Vibrate(int milliseconds) {
    DeviceState& d = Device();
    // Refused calls leave both the count and the host's queue untouched.
    if (!d.vibrationOn || milliseconds <= 0) return;
    ++d.vibrations;
    // One buzz lasts at most a second: 5000 is queued as 1000, 25 stays 25.
    HostRequests::Get().vibrations.Push(std::min(milliseconds, 1000));
}
bool Handheld::vibrationEnabled() { return Device().vibrationOn; }
void Handheld::SetVibrationEnabled(bool on) { Device().vibrationOn = on; }
int Handheld::vibrations() { return Device().vibrations; }

void MotionSensor::Report(const TiltReading& r) {
    DeviceState& d = Device();
    // One bad angle drops the whole reading, and the last good one stays in place.
    if (!std::isfinite(r.beta) || !std::isfinite(r.gamma) || !std::isfinite(r.screenAngle)) return;
    d.tilt = r;
    d.hasTilt = true;
}
bool MotionSensor::hasReading() { return Device().hasTilt; }
TiltReading MotionSensor::reading() { return Device().tilt; }
// Forgets an earlier refusal, so refused() reads false until the host reports a new one.
void MotionSensor::RequestPermission() {
    Device().tiltRefused = false;
    HostRequests::Get().askMotionPermission = true;
}
// Leaves the last reading alone: hasReading() can be true while refused() is true as well.
void MotionSensor::ReportRefused() { Device().tiltRefused = true; }
bool MotionSensor::refused() { return Device().tiltRefused; }

}  // namespace engine
