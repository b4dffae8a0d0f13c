// The crash outcome: the runner stops, drops as a ragdoll and hands over to the lose sequence.
#include "audio/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "runner/player.h"
#include "runner/rag_doll.h"
#include "runner/required.h"
#include "screens/ui_manager.h"

namespace bd {

void Player::freezeAndRagdoll(ColliderKind collider) {
  requiredComponent<Animator>(requiredChild(*child, 0), "Animator").setEnabled(false);
  GameObject& body = child->gameObject();
  if (collider == ColliderKind::Box)
    requiredComponent<BoxCollider>(body, "BoxCollider").setEnabled(false);
  else
    requiredComponent<CapsuleCollider>(body, "CapsuleCollider").setEnabled(false);
  rb->constraints = Rigidbody::Constraints::FreezeAll;
  setEnabled(false);
  ragDoll->ragDolll(true);
}

void Player::CrashRunner(ColliderKind collider, float loseDelay) {
  freezeAndRagdoll(collider);
  startSequence(uIManager->Lose(loseDelay));
  SoundManager::instance->Losefx();
}

}  // namespace bd
