#pragma once
// The ragdoll switch of the runner's model: on, its limbs fall under physics; off, they follow the
// animation and have no colliders.
#include <vector>

#include "platform/core/describe.h"
#include "platform/core/scene.h"

namespace bd {

class Rigidbody;
class Collider;

class RagDoll : public Behaviour {
  BD_COMPONENT(RagDoll)
 public:
  static void describe(Describer<RagDoll>& d);
  Ref<Rigidbody> rb;  // the body on the ragdoll's own object, if any
  std::vector<Ref<Rigidbody>> rbList;
  std::vector<Ref<Collider>> list;

  void onCreate() override;
  void ragDolll(bool a);
};

}  // namespace bd
