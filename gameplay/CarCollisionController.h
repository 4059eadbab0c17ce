#pragma once
// The bus's trigger handler: stops, the finish, fuel stations and traffic it
// meets; and the filling of the gauge during a paid refill. A traffic car stands
// still while it touches the bus and drives on as soon as it no longer does.
#include <vector>

#include "platform/object.h"
#include "platform/physics.h"
#include "platform/scene.h"

class CarCollisionController : public engine::Component {
public:
    ENGINE_COMPONENT(CarCollisionController)
    static inline engine::Ref<CarCollisionController> Instance;
    static inline bool fuelchk = false;

    engine::Ref<engine::GameObject> loadingbar;
    float currentamount = 0;
    float speed = 20;  // units per second while a paid refill fills the tank
    engine::Ref<engine::GameObject> FuelPannal;

    void Awake() override;
    void Update() override;  // the refill step
    void FixedUpdate() override;  // lets go of cars the bus no longer touches
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    void pannalof();
    void FreezPlayer();

private:
    struct HeldCar {
        engine::Ref<engine::Collider> zone;
        engine::Ref<engine::Rigidbody> body;
    };
    void Release(engine::Collider* zone);
    bool Touches(const engine::Collider& zone) const;
    std::vector<HeldCar> held_;
};
