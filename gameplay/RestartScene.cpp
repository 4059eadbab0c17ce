/*
 * Looks up the active scene's build index and loads it again.
 */
#include "gameplay/RestartScene.h"

void RestartScene::Restart() { engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().buildIndex); }
