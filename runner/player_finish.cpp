// The finish: the stair climb paid in tiles, the ordinary landing with its walk-off, and the top
// landing with the x20 bonus that ends in the needle gauge.
#include <algorithm>
#include <cstdint>
#include <string>

#include "audio/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/rendering.h"
#include "runner/player.h"
#include "runner/required.h"
#include "runner/stairs.h"
#include "screens/ui_manager.h"

namespace bd {

namespace {
constexpr int kTopStair = 19;
constexpr float kStepLifetime = 0.5f;
constexpr float kTileInterval = 0.048f;
constexpr size_t kFlyAroundLegs = 5;

struct StairRow {
  int tilesMin, tilesMax, wealthMin, wealthMax, stair;
};
// First match wins; the climb takes 0.2 s per stair.
constexpr StairRow kStairTable[] = {
    {INT32_MIN, 4, INT32_MIN, INT32_MAX, 0}, {5, 8, INT32_MIN, INT32_MAX, 1},   {9, 12, INT32_MIN, INT32_MAX, 2},
    {13, 16, INT32_MIN, INT32_MAX, 3},       {17, 20, INT32_MIN, INT32_MAX, 4}, {21, INT32_MAX, 81, INT32_MAX, kTopStair},
    {21, 24, 21, 40, 5},                     {25, 28, 21, 40, 6},               {29, 32, 21, 40, 7},
    {33, 36, 21, 40, 8},                     {37, 40, 21, 40, 9},               {41, 44, 41, 60, 10},
    {45, 48, 41, 60, 11},                    {49, 52, 41, 60, 12},              {53, 56, 41, 60, 13},
    {57, 60, 41, 60, 14},                    {61, 65, 61, 80, 15},              {66, 70, 61, 80, 16},
    {71, 75, 61, 80, 17},                    {76, 80, 61, 80, 18},
};

// A stair's landing point (0), arrival decoration (1) or approach point (2).
Transform& stairPoint(GameObject& tiles, int stair, int point) {
  return requiredChild(requiredChild(tiles.transform(), stair).transform(), point).transform();
}

// A stack and wealth that match no row still get a landing, so that the level always ends: the
// lower of the stair the tiles reach by the table's tile bands alone and the highest stair the
// wealth band allows.
int fallbackStair(int tiles, int wealth) {
  int byTiles = 18;  // more than 80 tiles
  for (const StairRow& row : kStairTable)
    if (row.stair != kTopStair && tiles >= row.tilesMin && tiles <= row.tilesMax) {
      byTiles = row.stair;
      break;
    }
  const int byWealth = wealth <= 20 ? 4 : wealth <= 40 ? 9 : wealth <= 60 ? 14 : 18;
  return std::min(byTiles, byWealth);
}
}  // namespace

void Player::crossFinishLine(GameObject& line) {
  if (GoldTile_Value < 1) {
    CrashRunner(ColliderKind::Capsule, 1.0f);
    return;
  }
  Tweens& tweens = engine().tweens();
  tweens.pauseAll();
  uIManager->Coin = Player_Changevalue;
  uIManager->HideSkip();
  Transform& camera = cam->transform();
  camera.setParent(child.get(), true);
  isMove = false;
  rb->setVelocity(Vec3(0.0f));
  tweens.rotateLocal(camera, quatFromEuler(Vec3(23, -9, 0)), 0.5f);
  tweens.moveLocal(camera, Vec3(1.9f, 8, -11), 0.5f);
  tweens.rotateLocal(*child, identityQuat(), 0.2f);
  MoveOn_stairs();
  levelPath = nullptr;
  stopAllSequences();
  isFinish = true;
  startSequence(EndingStep_Generation());
  scene().destroy(line);
  Powerup_off();
  BarParent->setActive(false);
}

void Player::MoveOn_stairs() {
  const int tiles = GoldTile_Value, wealth = Player_Changevalue;
  for (const StairRow& row : kStairTable) {
    if (tiles < row.tilesMin || tiles > row.tilesMax || wealth < row.wealthMin || wealth > row.wealthMax) continue;
    stairs_fun(row.stair, static_cast<float>(row.stair + 1) * 0.2f, row.stair == kTopStair);
    return;
  }
  const int stair = fallbackStair(tiles, wealth);
  stairs_fun(stair, static_cast<float>(stair + 1) * 0.2f, false);
}

void Player::stairs_fun(int no, float time, bool isLast) {
  GameObject& stair = requiredChild(Tiles_Parent->transform(), no);
  if (!isLast) {
    SoundManager::instance->Vibrationplay();
    Endstair = &stair;
    const Stairs& record = requiredComponent<Stairs>(stair, "Stairs");
    stairsNo = record.stairno;
    Partner = record.Partner;
  }
  Ref<Player> self = this;
  engine().tweens().move(*child, stairPoint(*Tiles_Parent, no, 2).position(), time).ease(Ease::Linear).onComplete([self, no, isLast] {
    if (!self) return;
    if (isLast)
      self->topLanding();
    else
      self->ordinaryLanding(no);
  });
}

void Player::recordStair(GameObject& stairVolume) {
  const Stairs& record = requiredComponent<Stairs>(stairVolume, "Stairs");
  Endstair = &stairVolume;
  stairsNo = record.stairno;
}

Sequence Player::EndingStep_Generation() {
  while (GoldTile_Value >= 1) {
    GameObject& step = scene().instantiate(requiredTemplate(Stepobject, gameObject(), "Stepobject"), child->position(), identityQuat());
    step.transform().setEulerAngles(Vec3(0, Step_angle, 0));
    step.transform().setParent(&StepsParent->transform(), true);
    scene().destroy(step, kStepLifetime);
    requiredChild(*GoldBartiles_Parent, GoldTile_Value).setActive(false);
    GoldTile_Value -= 1;
    SoundManager::instance->StairWailLastfx();
    co_await wait(kTileInterval);
  }
}

void Player::ordinaryLanding(int no) {
  SoundManager& sound = *SoundManager::instance;
  sound.Winfx();
  Anim->setTrigger("JumpEnd");
  Ref<Player> self = this;
  engine().tweens().move(*child, stairPoint(*Tiles_Parent, no, 0).position(), Downto_Tile).onComplete([self] {
    if (!self) return;
    SoundManager& s = *SoundManager::instance;
    if (self->Player_Changevalue <= 40) {
      s.Background_Music(s.PoorHoboBg);
      self->Anim->setTrigger("EndSadIdle");
    } else {
      s.Background_Music(s.DecentRichBg);
      self->Anim->setTrigger("Clapping");
    }
  });
  stairPoint(*Tiles_Parent, no, 1).gameObject().setActive(true);
  stairsDown();
  startSequence(WalkLast());
}

void Player::stairsDown() {
  Transform* stairs = Endstair->transform().parent();
  if (!stairs) missingContent(*Endstair, "parent holding the stairs");
  for (int i = stairsNo; i <= kTopStair; ++i)
    if (Transform* s = stairs->child(i)) engine().tweens().moveAxis(*s, Axis::Y, -30.0f, 5.0f);
}

Sequence Player::WalkLast() {
  co_await wait(2.0f);
  Tweens& tweens = engine().tweens();
  Transform& camera = cam->transform();
  tweens.rotate(camera, quatFromEuler(Vec3(23, Step_angle, 0)), 1.0f);
  tweens.moveLocalAxis(camera, Axis::X, 0.0f, 1.0f);
  Ref<Player> self = this;
  tweens.fieldOfView(*cam, 95.0f, 1.5f).onComplete([self] {
    if (!self) return;
    self->cam->transform().setParent(nullptr, true);
    self->ReverseAnimation_ChangeablePlayer();
    self->onnd = true;
    if (self->Player_Changevalue <= 40) {
      self->Anim->setTrigger("EndSadWalk");
      self->startSequence(self->PartnerWait("SadWalk"));
    } else {
      self->Anim->setTrigger("EndWalk");
      self->startSequence(self->PartnerWait("HappyWalk"));
    }
    self->startSequence(self->uIManager->win());
  });
}

Sequence Player::PartnerWait(std::string AnimName) {
  co_await wait(1.6f);
  Ref<Player> self = this;
  Ref<GameObject> partner = Partner;
  engine().tweens().rotateLocal(partner->transform(), identityQuat(), 0.5f).onComplete([self, partner, AnimName] {
    if (!self || !partner) return;
    partner->transform().setParent(&self->transform(), true);
    requiredComponent<Animator>(*partner, "Animator").setTrigger(AnimName);
  });
}

void Player::topLanding() {
  stairPoint(*Tiles_Parent, kTopStair, 1).gameObject().setActive(true);
  stopAllSequences();
  SoundManager::instance->Winfx();
  Anim->setTrigger("JumpEnd");
  Ref<Player> self = this;
  engine().tweens().move(*child, stairPoint(*Tiles_Parent, kTopStair, 0).position(), Downto_Tile).onComplete([self] {
    if (!self) return;
    self->Bars.clear();
    for (GameObject* bar : self->scene().findGameObjectsWithTag("Bar")) self->Bars.emplace_back(bar);
    self->Anim->setTrigger("Clapping");
    for (const Ref<GameObject>& bar : self->Bars)
      if (bar) bar->setActive(false);
    self->Last_20X();
    self->Pos_20X();
  });
}

void Player::Last_20X() {
  if (GoldTile_Value < 1) return;
  for (int i = 0; i < 20; ++i) spawnFallingPiece();
}

void Player::turnCameraToOffset(int k, std::function<void()> then) {
  const size_t leg = static_cast<size_t>(k);
  const Vec3 e = child->eulerAngles() + (leg < LastPos.size() ? LastPos[leg] : Vec3(0.0f));
  TweenRef turn = engine().tweens().rotate(cam->transform(), quatFromEuler(e), LastMove2xTime);
  if (then) turn.onComplete(std::move(then));
}

void Player::Pos_20X() {
  if (LastPos.size() < kFlyAroundLegs)
    logLine("Player \"" + gameObject().name() + "\": LastPos has " + std::to_string(LastPos.size()) +
            " offsets, the x20 fly-around turns through 5; the missing ones count as (0, 0, 0)");
  SoundManager& sound = *SoundManager::instance;
  sound.BackGround_AudioSource->setEnabled(false);
  sound.Clapfx();
  Tweens& tweens = engine().tweens();
  tweens.move(cam->transform(), Last_Pos->transform().position(), LastMove2xTime);
  Ref<Player> self = this;
  auto last = [self] {
    if (!self) return;
    Tweens& t = self->engine().tweens();
    t.fieldOfView(*self->cam, 105.0f, self->LastMove2xTime);
    Ref<Player> me = self;
    t.move(self->cam->transform(), self->Reverse_Pos->transform().position(), self->LastMove2xTime).onComplete([me] {
      if (me) me->Gauge_Meter->setActive(true);
    });
    self->turnCameraToOffset(4, nullptr);
  };
  turnCameraToOffset(0, [self, last] {
    if (!self) return;
    self->turnCameraToOffset(1, [self, last] {
      if (!self) return;
      self->turnCameraToOffset(2, [self, last] {
        if (!self) return;
        self->turnCameraToOffset(3, last);
      });
    });
  });
}

void Player::FinsidhLine_TIlesDecrease() {
  const int w = Player_Changevalue;
  if (w < 1 || w >= 80) return;
  const int band = w / 20;  // 0..3
  const int cap = 15 + 20 * band;
  const int floor = 20 * band;
  Transform& stack = *GoldBartiles_Parent;
  if (GoldTile_Value > cap) {
    GoldTile_Value = cap;
    for (int i = cap + 1; i < stack.childCount(); ++i) stack.child(i)->gameObject().setActive(false);
  }
  if (GoldTile_Value < floor) {
    for (int i = GoldTile_Value + 1; i <= GoldTile_Value + 8; ++i)
      if (Transform* tile = stack.child(i)) tile->gameObject().setActive(true);
    GoldTile_Value += 8;
  }
}

}  // namespace bd
