// The crash outcome: the runner stops, drops as a ragdoll and hands over to the lose sequence.
#include "audio/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/rendering.h"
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

void Player::watchTheFall() {
  // The camera rises over the falling body, so that neither a gate's panel nor a hurdle's bar
  // hides the fall.
  if (!cam || !child) return;
  // It looks a little ahead of the body, where a knocked-back or thrown ragdoll lands.
  const Vec3 ahead = child->position() + transform().forward() * 2.0f;
  const Vec3 from = ahead - transform().forward() * 6.0f + Vec3(0, 9.0f, 0);
  Tweens& tweens = engine().tweens();
  tweens.move(cam->transform(), from, 0.6f);
  tweens.rotate(cam->transform(), quatLookRotation(ahead - from, Vec3(0, 1, 0)), 0.6f);
}

void Player::CrashRunner(ColliderKind collider, float loseDelay) {
  freezeAndRagdoll(collider);
  watchTheFall();
  startSequence(uIManager->Lose(loseDelay));
  SoundManager::instance->Losefx();
}

}  // namespace bd
