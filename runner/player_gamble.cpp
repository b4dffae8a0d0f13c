// Gambling tables, girls and the finish hurdle.
#include <string>

#include "audio/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "runner/player.h"
#include "runner/required.h"
#include "screens/ui_manager.h"

namespace bd {

// Without wealth the runner crashes; otherwise six loss steps each take one wealth and one tile.
// The two stop at zero separately, so wealth 3 ends at 0 while up to six tiles still go. Passing
// false keeps run triggers out, as the callers set their own reaction.
void Player::Neg_Hurdle() {
  if (Player_Changevalue < 1) {
    CrashRunner(ColliderKind::Box, 1.0f);
    return;
  }
  for (int i = 0; i < 6; ++i) lossStep(false);
}

// Adds up to 6 tiles and 12 wealth; with a full stack AddGoldTile adds neither, though the gauge
// still moves. The look is refreshed after each gain: from wealth 50 it changes in the fifth
// round, at 60.
void Player::Pos_Gamble() {
  for (int i = 0; i < 6; ++i) {
    ShiftGauge(-kGaugeStep);
    AddGoldTile(2);
    PlayerChange_fun();
    ReverseAnimation_ChangeablePlayer();
  }
}

// Ends the halt its callers begin by clearing isMove. The table or girl may be gone after 1.2 s,
// hence the test of ob.
Sequence Player::Gamblingwait(Ref<GameObject> ob) {
  co_await wait(1.2f);
  isMove = true;
  if (ob) scene().destroy(*ob);
  ReverseAnimation_ChangeablePlayer();
}

void Player::sitAtTable(GameObject& table) {
  SoundManager& sound = *SoundManager::instance;
  sound.Vibrationplay();
  SpawnHitBurst(table, 3.0f);
  isMove = false;
  // The draw is made only when there is enough wealth to bet.
  const bool won = Player_Changevalue > 40 && engine().random().range(0, 2) == 1;
  if (won) {
    Pos_Gamble();
    Anim->setTrigger("Victory");
    startSequence(Gamblingwait(&table));
    // The drawn amount only feeds the score text; the wealth itself has already changed in
    // Pos_Gamble.
    PositiveTexPro(engine().random().range(150, 250));
    sound.WinjackPortfx();
  } else {
    Neg_Hurdle();
    Anim->setTrigger("MaleAngry");
    startSequence(Gamblingwait(&table));
    NegativeTexPro(engine().random().range(150, 250));
    sound.GamblingLosefx();
  }
}

void Player::meetGirl(GameObject& girl) {
  SoundManager& sound = *SoundManager::instance;
  sound.Vibrationplay();
  isMove = false;
  Neg_Hurdle();
  Anim->setTrigger("MaleAngry");
  startSequence(Gamblingwait(&girl));
  NegativeTexPro(engine().random().range(150, 250));
  SpawnHitBurst(girl, 3.0f);
  sound.GirlHappyfx();
}

void Player::hitFinishHurdle(GameObject& hurdle) {
  logLine("1365");
  GoldBartiles_Parent->gameObject().setActive(false);
  SpawnHitBurst(hurdle, 5.0f);
  freezeAndRagdoll(ColliderKind::Capsule);
  logLine("0");
  if (PositiveText) {
    PositiveText->gameObject().setActive(false);
    scene().destroy(PositiveText->gameObject());
  }
  logLine("1");
  if (NegativeText) {
    NegativeText->gameObject().setActive(false);
    scene().destroy(NegativeText->gameObject());
  }
  startSequence(uIManager->Lose(5.0f));
  SoundManager::instance->Losefx();
  if (GoldTile_Value >= 1) {
    for (int k = 0; k < 6; ++k) {
      requiredChild(*GoldBartiles_Parent, k).setActive(false);
      GoldTile_Value -= 1;
      // The piece is parented beside the runner, so it shows although the stack is switched off.
      spawnFallingPiece();
    }
  }
}

}  // namespace bd
