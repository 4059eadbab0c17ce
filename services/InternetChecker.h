#pragma once
// The connectivity watch: polls the device's reachability every 5 s of real
// time. When the device goes offline while the remote switch "NoInternet" is on,
// it covers the game with the no-internet panel and freezes game time; when the
// connection returns it lifts the cover, and the game runs at the scale it had
// (a paused game stays paused, a cut-scene stays in slow motion). A retry button
// on the cover shows a loading panel for 3 s and checks once more.
//
// One watch for the run: the first becomes Instance and survives scene loads
// with its panels; later copies (the launch scene loaded again) destroy their
// object.
#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"

class InternetChecker : public engine::Component {
public:
    ENGINE_COMPONENT(InternetChecker)
    static inline engine::Ref<InternetChecker> Instance;

    engine::Ref<engine::GameObject> noInternetPanel;
    engine::Ref<engine::GameObject> loadingPanel;
    engine::Ref<engine::Button> retryButton;

    // Reachable: anything but "not reachable" (carrier data or a local network).
    bool IsInternetAvailable() const;
    void HandleInternetStatus(bool hasInternet);
    void OnRetryClicked();
    engine::Coroutine CheckInternetRoutine();
    engine::Coroutine ShowLoadingAndRetry();

    // The last state acted on (online until a covered loss).
    bool isOnline() const { return isInternetAvailable; }

    void Awake() override;
    void Start() override;

private:
    bool isInternetAvailable = true;
    engine::TimeFreeze freeze_;
};
