// The runner's trigger handler: twelve tag tests in a fixed order, and the track rules for gold
// bars, money particles, obstacles, hurdles and gates.
#include <algorithm>

#include "audio/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "runner/player.h"
#include "runner/required.h"

namespace bd {

namespace {
constexpr float kHitBurstLifetime = 3.0f;
constexpr float kKnockBack = 6.0f;
constexpr float kKnockBackTime = 0.5f;
const Vec3 kSparkleOffset(0.0f, 0.7f, 1.0f);
}  // namespace

// The runner's body is in a volume while any of its colliders overlaps it: only the first of them
// to enter and the last to leave count, so that a body with a box and a capsule passes a gate once.
bool Player::bodyEnters(Collider& volume) {
  forgetLeftVolumes();
  for (Overlap& o : overlaps_)
    if (o.volume == &volume) return ++o.contacts == 1;
  overlaps_.push_back(Overlap{&volume, 1});
  return true;
}

bool Player::bodyLeaves(Collider& volume) {
  for (size_t i = 0; i < overlaps_.size(); ++i)
    if (overlaps_[i].volume == &volume) {
      if (--overlaps_[i].contacts > 0) return false;
      overlaps_.erase(overlaps_.begin() + static_cast<long>(i));
      return true;
    }
  return true;
}

// A volume switched off, disabled or destroyed leaves without an exit event.
void Player::forgetLeftVolumes() {
  overlaps_.erase(std::remove_if(overlaps_.begin(), overlaps_.end(),
                                 [](const Overlap& o) { return !o.volume || !o.volume->isActiveAndEnabled(); }),
                  overlaps_.end());
}

void Player::onTriggerEnter(Collider& other) {
  if (!bodyEnters(other)) return;
  GameObject& volume = other.gameObject();
  // The tag is read afresh for every test: a branch that changes it changes what later tests see.
  if (volume.compareTag("Enter")) enterTurnMarker(volume);
  if (volume.compareTag("GoldBar")) collectGoldBar(volume);
  if (volume.compareTag("MoneyParticle")) logLine("Money");
  if (volume.compareTag("Ob")) hitObstacle(volume);
  if (volume.compareTag("Hurdle")) hitHurdle(volume);
  if (volume.compareTag("Pos")) passGoodGate(volume);
  if (volume.compareTag("Neg")) passBadGate(volume);
  if (volume.compareTag("FinishLine")) crossFinishLine(volume);
  if (volume.compareTag("EndStrairs")) recordStair(volume);
  if (volume.compareTag("Gambling")) sitAtTable(volume);
  if (volume.compareTag("FinishHurdle")) hitFinishHurdle(volume);
  if (volume.compareTag("Girl")) meetGirl(volume);
  logLine("0");
}

void Player::onTriggerExit(Collider& other) {
  if (!bodyLeaves(other)) return;
  if (other.gameObject().compareTag("Enter") && isTurn) isTurn = false;
}

void Player::SpawnHitBurst(GameObject& volume, float lift) {
  const Template& burstTemplate = requiredTemplate(hurdleParticale, gameObject(), "hurdleParticale");
  GameObject& burst = scene().instantiate(burstTemplate, volume.transform().position() + Vec3(0, lift, 0), identityQuat());
  burst.transform().setParent(&transform(), true);
  scene().destroy(burst, kHitBurstLifetime);
}

void Player::collectGoldBar(GameObject& bar) {
  SoundManager& sound = *SoundManager::instance;
  PositiveTexPro(60);
  sound.Vibrationplay();
  sound.MoneyGetfx();
  const Template& sparkleTemplate = requiredTemplate(Money_Particale, gameObject(), "Money_Particale");
  GameObject& sparkle = scene().instantiate(sparkleTemplate, bar.transform().position() + kSparkleOffset, identityQuat());
  sparkle.transform().setParent(transform().parent(), true);
  ShiftGauge(-kGaugeStep);
  bar.setTag("Untagged");
  if (GoldTile_Value < kTileCap) {
    AddGoldTile(1);
    Tweens& tweens = engine().tweens();
    tweens.scale(bar.transform(), Vec3(0.0f), 0.17f);
    Ref<GameObject> flying = &bar;
    tweens.move(bar.transform(), GoldBartiles_Parent->position() + Vec3(0, 0.5f, 0), 0.12f).onComplete([flying] {
      if (flying) flying->scene().destroy(*flying);
    });
  } else {
    scene().destroy(bar);
  }
  PlayerChange_fun();
}

void Player::hitObstacle(GameObject& obstacle) {
  if (GoldTile_Value >= 1) {
    requiredChild(*GoldBartiles_Parent, GoldTile_Value).setActive(false);
    GoldTile_Value -= 1;
    scene().destroy(obstacle);
  } else {
    CrashRunner(ColliderKind::Box, 1.0f);
  }
}

void Player::lossStep(bool refreshRun) {
  ShiftGauge(kGaugeStep);
  if (LoseWealth() && refreshRun) ReverseAnimation_ChangeablePlayer();
  DropGoldTile();
}

void Player::hitHurdle(GameObject& hurdle) {
  SoundManager& sound = *SoundManager::instance;
  sound.Vibrationplay();
  SpawnHitBurst(hurdle, 3.0f);
  if (GoldTile_Value < 1) {
    CrashRunner(ColliderKind::Capsule, 1.0f);
    return;
  }
  NegativeTexPro(engine().random().range(150, 250));
  isMove = false;
  rb->setVelocity(Vec3(0.0f));
  for (int i = 0; i < 4; ++i) lossStep(true);
  Anim->setTrigger("Impact");
  sound.HurdleHitfx();

  auto resume = [this] {
    distanceTravelled -= kKnockBack;
    isMove = true;
    ReverseAnimation_ChangeablePlayer();
  };
  const Vec3 world = transform().position();
  Tweens& tweens = engine().tweens();
  if (Check_HurdelsRotation == 1) {
    tweens.moveLocalAxis(transform(), Axis::X, world.x - kKnockBack, kKnockBackTime).onComplete(*this, resume);
  } else if (Check_HurdelsRotation == 0) {
    tweens.moveLocalAxis(transform(), Axis::Z, world.z - kKnockBack, kKnockBackTime).onComplete(*this, resume);
  } else {
    // A stretch of any other axis still knocks the runner back, along its own path, so that it
    // never stays halted for good.
    const Vec3 back = levelPath ? levelPath->pointAtDistance(distanceTravelled - kKnockBack, endOfPathMode)
                                : world - transform().forward() * kKnockBack;
    tweens.move(transform(), back, kKnockBackTime).onComplete(*this, resume);
  }
}

void Player::passGoodGate(GameObject& gate) {
  SoundManager& sound = *SoundManager::instance;
  sound.TrueDoorfx();
  sound.Vibrationplay();
  SpawnHitBurst(gate, 3.0f);
  for (int i = 0; i < 6; ++i) {
    ShiftGauge(-kGaugeStep);
    PlayerChange_fun();
    ReverseAnimation_ChangeablePlayer();
    AddGoldTile(1);
  }
}

void Player::passBadGate(GameObject& gate) {
  SoundManager& sound = *SoundManager::instance;
  sound.WorngDoorfx();
  sound.Vibrationplay();
  SpawnHitBurst(gate, 3.0f);
  if (Player_Changevalue < 1) {
    CrashRunner(ColliderKind::Box, 1.0f);
    return;
  }
  for (int i = 0; i < 6; ++i) lossStep(true);
}

}  // namespace bd
