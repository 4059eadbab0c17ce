#pragma once
// The launch scene's splash: keeps the screen awake and moves on to the next
// scene in build order after a while, but never before the saved progress has
// been read: a store that exists but cannot be read yet (another program holds
// the file) holds the start, with `waitingForProgress` shown meanwhile.
#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/scene.h"

class SplashLoading : public engine::Component {
public:
    ENGINE_COMPONENT(SplashLoading)

    engine::Ref<engine::GameObject> waitingForProgress;  // the line that says the start waits

    void Awake() override;
    void Update() override;

private:
    engine::Coroutine LoadNext();
    void ShowWaiting();
};
