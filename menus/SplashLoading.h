#pragma once
// The launch scene's splash: keeps the screen awake and moves on to the next
// scene in build order after a while.
#include "platform/coroutine.h"
#include "platform/scene.h"

class SplashLoading : public engine::Component {
public:
    ENGINE_COMPONENT(SplashLoading)

    void Awake() override;

private:
    engine::Coroutine LoadNext();
};
