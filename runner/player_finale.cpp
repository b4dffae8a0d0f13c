// The multiplier finales: the chosen path's music and camera, the waypoint walks, the pool dive and
// the final scene that starts the win sequence.
#include "audio/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/rendering.h"
#include "runner/player.h"
#include "runner/required.h"
#include "screens/ui_manager.h"

namespace bd {

void Player::Path_2xfun() {
  startPath(2, 55.0f, [](SoundManager& s) { s.Background_Music(s.X2Bg); });
}

void Player::Path_3xfun() {
  startPath(3, 65.0f, [](SoundManager& s) { s.Background_Music(s.Disco_Bg); });
}

void Player::Path_4xfun() {
  startPath(4, 55.0f, [](SoundManager& s) {
    s.Background_Music(s.Pool_Bg);
    s.PoolBackground_Music(s.Pool_Foot);
  });
}

void Player::Path_5xfun() {
  startPath(5, 55.0f, [](SoundManager& s) { s.Background_Music(s.LoveBgX5); });
}

// With isMove false, onUpdate stops moving the runner along levelPath and On_Drag returns at once,
// leaving the body to the finale's tweens. The music starts immediately, while the walk waits for
// the three-second camera tween. music is a plain function pointer, so the callers' lambdas cannot
// capture anything.
void Player::startPath(int multiplier, float fieldOfView, void (*music)(SoundManager&)) {
  uIManager->Multiplier = multiplier;
  scene().destroy(*Gauge_Meter, 0.5f);
  isMove = false;
  onnd = false;
  music(*SoundManager::instance);
  // A pointer and a number are what a callback holds without allocating.
  engine().tweens().fieldOfView(*cam, fieldOfView, 3.0f).onComplete(*this, [this, multiplier] { walkPath(multiplier); });
}

// Each multiplier has its flag and waypoints; the x4 path is walked to the pool.
void Player::walkPath(int multiplier) {
  // Any multiplier other than 2, 3 or 4 falls through to x5. The flag stays set for
  // X20Specific_Anim, which picks the closing animation by it.
  bool* flag = multiplier == 2 ? &X2 : multiplier == 3 ? &X3 : multiplier == 4 ? &X4 : &X5;
  const Ref<GameObject> waypoints = multiplier == 2 ? Path_2x : multiplier == 3 ? Path_3x : multiplier == 4 ? Path_4x : Path_5x;
  *flag = true;
  engine().tweens().playAll();
  Anim->setTrigger("EndWalk");
  const int a = waypoints->transform().childCount();
  if (multiplier == 4)
    startSequence(path_Pool(a, waypoints));
  else
    startSequence(path_2x(a, waypoints));
}

// The index advances when a move completes, not when it starts, so the caller's loop asks for the
// same waypoint meanwhile: with 1.4-second moves and 0.2-second waits, about seven calls come
// before the first can complete. index must point to a member such as b or Pool, because the
// callback writes through it after this call returns.
void Player::walkPass(int* index, Ref<GameObject> Pathh, float moveTime) {
  const Vec3 w = Pathh->transform().child(*index)->position();
  Tweens& tweens = engine().tweens();
  tweens.lookAt(*child, w, moveTime).ease(Ease::Linear);
  tweens.move(*child, w, moveTime).ease(Ease::Linear).onComplete(*this, [index] { *index += 1; });
}

// Testing b before each pass keeps the child index in range; with no waypoints the runner goes
// straight to waitingLast.
Sequence Player::path_2x(int a, Ref<GameObject> Pathh) {
  while (b < a) {
    walkPass(&b, Pathh, 1.4f);
    co_await wait(0.2f);
  }
  startSequence(waitingLast());
}

Sequence Player::path_Pool(int a, Ref<GameObject> Pathh) {
  while (Pool < a) {
    walkPass(&Pool, Pathh, 1.4f);
    co_await wait(0.2f);
  }
  endFirstPoolWalk();
}

void Player::endFirstPoolWalk() {
  requiredComponent<CapsuleCollider>(child->gameObject(), "CapsuleCollider").setEnabled(false);
  rb->constraints = Rigidbody::Constraints::FreezeAll;
  // The camera hangs on the runner's root, not on child, which the second walk and the dive move,
  // so it does not follow them.
  cam->transform().setParent(&transform(), true);
  startSequence(Pool_Parting());
}

Sequence Player::Pool_Parting() {
  co_await wait(0.7f);
  startSequence(path_NextPart(Path4x_2->transform().childCount(), Path4x_2));
}

// This leg needs its own counter, since Pool already stands at the end of the first.
Sequence Player::path_NextPart(int a, Ref<GameObject> Pathh) {
  while (Pool_Next < a) {
    walkPass(&Pool_Next, Pathh, 0.8f);
    co_await wait(0.1f);
  }
  dive();
}

void Player::dive() {
  Anim->setTrigger("Dive");
  // The dance and closing wait hang on this move's completion, 1.2 seconds after the dive trigger.
  engine().tweens().move(*child, x20Pool->transform().position() + Vec3(0, -2.5f, 0), 1.2f).ease(Ease::Linear).onComplete(*this, [this] {
    Anim->setTrigger("Dance");
    startSequence(waitingLast());
  });
}

Sequence Player::waitingLast() {
  co_await wait(1.5f);
  startSequence(uIManager->win());
  X20Specific_Anim();
  Transform& figures = Last_AnimGirls->transform();
  for (int i = 0; i < figures.childCount(); ++i) {
    Transform& g = *figures.child(i);
    if (Animator* anim = g.gameObject().getComponent<Animator>()) anim->setEnabled(true);
    // A figure with fewer than two children gives null here and just has its Animator enabled, if
    // it has one.
    Transform* second = g.child(1);
    if (second && second->childCount() >= 1) second->child(0)->gameObject().setActive(true);
  }
}

void Player::X20Specific_Anim() {
  if (X2) {
    SoundManager::instance->KissX2fx();
    Anim->setTrigger("BoyKiss");
  } else if (X3) {
    Anim->setTrigger("Dance");
  } else if (X4) {
    // The pool's dance was fired at the end of the dive.
  } else if (X5) {
    SoundManager::instance->PoolBackground_Music(SoundManager::instance->X5BedKiss);
    Anim->setTrigger("BikniKiss");
  }
}

}  // namespace bd
