#include "world/TrafficAICollision.h"

using namespace engine;

void TrafficAICollision::OnTriggerExit(Collider* other) {
    if (!other || !other->CompareTag("TrafficCar")) return;
    // A traffic car's zone sits below the car's body; the body is the collider's.
    if (Rigidbody* rb = other->attachedRigidbody()) rb->isKinematic = false;
}
