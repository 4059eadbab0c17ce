#pragma once
// Components that only carry editor data for advertising networks the game does
// not use, or mark panels; none has behaviour. Kept so scenes that name them
// build; they share this file because there is nothing in them.
#include <string>

#include "platform/object.h"
#include "platform/per_engine.h"
#include "platform/scene.h"
#include "platform/task.h"

class FirebaseRemoteConfigHandler;

class MaxMediation : public engine::Component {
public:
    ENGINE_COMPONENT(MaxMediation)
    engine::Ref<FirebaseRemoteConfigHandler> _fireBaseRemoteConfigHandler;
    static bool& DictUpdated() { return engine::PerEngine<Statics>().dictUpdated; }
    static engine::Task<>& _task() { return engine::PerEngine<Statics>().task; }
    bool maxSDK = false;

private:
    struct Statics {
        bool dictUpdated = false;
        engine::Task<> task;
    };
};

class MintegralRoas : public engine::Component {
public:
    ENGINE_COMPONENT(MintegralRoas)
    std::string MintegralAppId, MintegralAppKey;
};

#define INERT_AD_COMPONENT(Name)          \
    class Name : public engine::Component { \
    public:                                \
        ENGINE_COMPONENT(Name)             \
    };
INERT_AD_COMPONENT(GAHyperBidIntegration)
INERT_AD_COMPONENT(AttPermissionRequest)
INERT_AD_COMPONENT(bannercal)
INERT_AD_COMPONENT(FREECoinsPanelBanners)
INERT_AD_COMPONENT(GamePlayLoadingBanner)
INERT_AD_COMPONENT(loadingpanelBanners)
INERT_AD_COMPONENT(modeSelectionbanners)
INERT_AD_COMPONENT(Offerpannal)
INERT_AD_COMPONENT(Pauseadds)
INERT_AD_COMPONENT(SidePannal)
#undef INERT_AD_COMPONENT
