/*
 * Gathers the rigidbodies and colliders under its object and switches them together, starting in
 * the off state.
 */
#include "runner/rag_doll.h"

#include "platform/physics/physics.h"

namespace bd {

BD_REGISTER(RagDoll)

void RagDoll::describe(Describer<RagDoll>& d) {
  d.state("rb", &RagDoll::rb).state("rbList", &RagDoll::rbList).state("list", &RagDoll::list);
}

void RagDoll::onCreate() {
  // Found first because ragDolll spares this body; otherwise the call below would make it
  // kinematic too.
  rb = gameObject().getComponent<Rigidbody>();
  ragDolll(false);
}

// Both lists are rebuilt on each call, so limbs added or removed since are accounted for.
void RagDoll::ragDolll(bool a) {
  rbList.clear();
  gameObject().forEachComponentInChildren<Rigidbody>(false, [this](Rigidbody& body) { rbList.emplace_back(&body); });
  list.clear();
  gameObject().forEachComponentInChildren<Collider>(false, [this](Collider& collider) { list.emplace_back(&collider); });
  for (const Ref<Rigidbody>& body : rbList)
    if (body != rb) body->isKinematic = !a;
  for (const Ref<Collider>& collider : list) collider->setEnabled(a);
}

}  // namespace bd
