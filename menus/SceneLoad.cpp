/*
 * Loads the scene at build index 1 on waking.
 */
#include "menus/SceneLoad.h"

void SceneLoad::Awake() { engine::SceneManager::LoadScene(1); }
