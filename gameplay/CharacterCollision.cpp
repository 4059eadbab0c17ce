/*
 * Switches the touched door volume off first, then has GameManager handle the passenger's arrival,
 * if one exists.
 */
#include "gameplay/CharacterCollision.h"

#include "gameplay/GameManager.h"

void CharacterCollision::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Car Door")) return;
    other->gameObject()->SetActive(false);
    if (GameManager* gm = GameManager::instance.get()) gm->characterInteractWithCarDoorFunction();
}
