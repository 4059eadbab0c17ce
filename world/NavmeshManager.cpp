/*
 * Resolves both references once and hands the agent a position, not the target object itself.
 */
#include "world/NavmeshManager.h"

using namespace engine;

void NavmeshManager::Start() {
    GameObject* agentObj = navmeshAgent.get();
    GameObject* goal = target.get();
    if (!agentObj || !goal) return;
    if (auto* agent = agentObj->GetComponent<NavMeshAgent>()) agent->SetDestination(goal->transform().position());
}
