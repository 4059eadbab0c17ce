#pragma once
// The bus's fuel: the gauge, consumption while the accelerator is held, the
// low-fuel warning, the out-of-fuel stop and the refill price.
#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class carRigidBody : public engine::Component {
public:
    ENGINE_COMPONENT(carRigidBody)
    static inline engine::Ref<carRigidBody> Instance;
    // Shared with the other gameplay components; reset as each level's scene wakes.
    static inline bool checkk = false;
    static inline bool G90 = false;
    static inline float CurrentFuel = 0;
    static inline int CashToPay = 0;

    engine::Ref<engine::GameObject> loadingbar;  // the gauge picture
    float currentamount = 100;
    float speed = 0.5f;
    engine::Ref<engine::GameObject> warinigpnl;
    bool amount = false;
    bool amountend = false;
    engine::Ref<engine::Text> fuelcash;
    engine::Ref<engine::GameObject> FuelPannal;
    float MaxFuel = 100;

    void Awake() override;
    void Start() override;
    void Update() override;  // the consumption step

    void reduceDrag();
    void IncreaseDrag();
    void CashCalculation();
    void RefilFuel();
    void Pannaloff();

private:
    engine::Image* Gauge() const;
    engine::Coroutine HideWarningLater();
};
