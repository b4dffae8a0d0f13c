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
// Steps are laid every 0.048 s and last 0.5 s, so roughly the last ten exist at a time.
constexpr float kStepLifetime = 0.5f;
constexpr float kTileInterval = 0.048f;
constexpr size_t kFlyAroundLegs = 5;

// Both ends of a band are inclusive, and INT32_MIN or INT32_MAX leaves an end open. At 80 tiles,
// wealth 80 gives stair 18 and wealth 81 the top one.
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
  // The top stair's row is skipped because its tile band, 21 and up, would swallow the bands after
  // it. With 70 tiles and wealth 30, the tiles reach stair 16 but the wealth allows only 9, so the
  // result is 9.
  for (const StairRow& row : kStairTable)
    if (row.stair != kTopStair && tiles >= row.tilesMin && tiles <= row.tilesMax) {
      byTiles = row.stair;
      break;
    }
  const int byWealth = wealth <= 20 ? 4 : wealth <= 40 ? 9 : wealth <= 60 ? 14 : 18;
  return std::min(byTiles, byWealth);
}
}  // namespace

// Hands the runner over from track movement to tweens. The climb and the tile drain start here and
// run side by side; the landing is set off by the end of the climb tween, not by the last tile.
void Player::crossFinishLine(GameObject& line) {
  if (GoldTile_Value < 1) {
    CrashRunner(ColliderKind::Capsule, 1.0f);
    return;
  }
  Tweens& tweens = engine().tweens();
  // Has to come before the tweens below, which would otherwise be paused along with the old ones.
  tweens.pauseAll();
  uIManager->Coin = Player_Changevalue;
  uIManager->HideSkip();
  Transform& camera = cam->transform();
  // Hung on the climbing child, the camera rides up the stairs with it, and the local tweens below
  // bring it to a fixed offset.
  camera.setParent(child.get(), true);
  isMove = false;
  rb->setVelocity(Vec3(0.0f));
  tweens.rotateLocal(camera, quatFromEuler(Vec3(23, -9, 0)), 0.5f);
  tweens.moveLocal(camera, Vec3(1.9f, 8, -11), 0.5f);
  tweens.rotateLocal(*child, identityQuat(), 0.2f);
  // The stair is chosen from the full stack, so this runs before EndingStep_Generation starts
  // taking tiles away.
  MoveOn_stairs();
  levelPath = nullptr;
  // Ends leftovers such as a pending Gamblingwait, which would set isMove again. It precedes
  // startSequence, or the new tile drain would be stopped too.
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
    // Adding one keeps the climb to stair 0 from taking no time: stair 0 takes 0.2 s, stair 19
    // takes 4 s.
    stairs_fun(row.stair, static_cast<float>(row.stair + 1) * 0.2f, row.stair == kTopStair);
    return;
  }
  const int stair = fallbackStair(tiles, wealth);
  stairs_fun(stair, static_cast<float>(stair + 1) * 0.2f, false);
}

void Player::stairs_fun(int no, float time, bool isLast) {
  GameObject& stair = requiredChild(Tiles_Parent->transform(), no);
  // The top landing neither sinks stairs nor turns a partner, so nothing is recorded for it. For
  // the other stairs, stairsDown and PartnerWait read these fields later.
  if (!isLast) {
    SoundManager::instance->Vibrationplay();
    Endstair = &stair;
    const Stairs& record = requiredComponent<Stairs>(stair, "Stairs");
    stairsNo = record.stairno;
    Partner = record.Partner;
  }
  engine().tweens().move(*child, stairPoint(*Tiles_Parent, no, 2).position(), time).ease(Ease::Linear).onComplete(*this, [this, no, isLast] {
    if (isLast)
      topLanding();
    else
      ordinaryLanding(no);
  });
}

// Called from the trigger handler, so a volume entered after stairs_fun replaces the stair
// recorded there, while Partner stays that of the chosen stair.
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
    // Tile n is child n of the stack, so the topmost tile is hidden before the count drops.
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
  // The drop to the landing point, the sinking stairs and WalkLast all start in the same call;
  // only the music and the idle animation wait for the drop to end.
  engine().tweens().move(*child, stairPoint(*Tiles_Parent, no, 0).position(), Downto_Tile).onComplete(*this, [this] {
    SoundManager& s = *SoundManager::instance;
    if (Player_Changevalue <= 40) {
      s.Background_Music(s.PoorHoboBg);
      Anim->setTrigger("EndSadIdle");
    } else {
      s.Background_Music(s.DecentRichBg);
      Anim->setTrigger("Clapping");
    }
  });
  stairPoint(*Tiles_Parent, no, 1).gameObject().setActive(true);
  stairsDown();
  startSequence(WalkLast());
}

// Lowers the stairs from stairsNo up to the top one: with stairsNo 7, children 7 to 19. An index
// without a child is skipped, but Endstair must have a parent.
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
  // This is the longest of the three camera tweens, 1.5 s against 1 s, so its end marks the whole
  // camera move as done. Detaching the camera then keeps it from following the runner any further.
  tweens.fieldOfView(*cam, 95.0f, 1.5f).onComplete(*this, [this] {
    cam->transform().setParent(nullptr, true);
    ReverseAnimation_ChangeablePlayer();
    onnd = true;
    if (Player_Changevalue <= 40) {
      Anim->setTrigger("EndSadWalk");
      startSequence(PartnerWait("SadWalk"));
    } else {
      Anim->setTrigger("EndWalk");
      startSequence(PartnerWait("HappyWalk"));
    }
    startSequence(uIManager->win());
  });
}

// AnimName is taken by value because the coroutine outlives the call: a reference to the caller's
// temporary string would dangle after the wait.
Sequence Player::PartnerWait(std::string AnimName) {
  co_await wait(1.6f);
  // A local copy ties the callback to this partner even if the field changes. The callback tests
  // it again, since the figure can be destroyed during the half-second turn.
  Ref<GameObject> partner = Partner;
  engine().tweens().rotateLocal(partner->transform(), identityQuat(), 0.5f).onComplete(*this, [this, partner, AnimName] {
    if (!partner) return;
    partner->transform().setParent(&transform(), true);
    requiredComponent<Animator>(*partner, "Animator").setTrigger(AnimName);
  });
}

void Player::topLanding() {
  stairPoint(*Tiles_Parent, kTopStair, 1).gameObject().setActive(true);
  // Stops the tile drain, so GoldTile_Value keeps what the 4 s climb did not use. At one tile per
  // 0.048 s the climb uses about 84 at most; Last_20X then tests what is left.
  stopAllSequences();
  SoundManager::instance->Winfx();
  Anim->setTrigger("JumpEnd");
  engine().tweens().move(*child, stairPoint(*Tiles_Parent, kTopStair, 0).position(), Downto_Tile).onComplete(*this, [this] {
    Bars.clear();
    tagged_.clear();
    scene().findGameObjectsWithTag("Bar", tagged_);
    for (GameObject* bar : tagged_) Bars.emplace_back(bar);
    Anim->setTrigger("Clapping");
    for (const Ref<GameObject>& bar : Bars)
      if (bar) bar->setActive(false);
    Last_20X();
    Pos_20X();
  });
}

void Player::Last_20X() {
  if (GoldTile_Value < 1) return;
  // The shower is 20 pieces whether 1 tile is left or 30, and the count is not reduced.
  for (int i = 0; i < 20; ++i) spawnFallingPiece();
}

// The offset is added to the child's angles at the moment of the call. A leg beyond LastPos adds
// zero, which lines the camera up with the child.
TweenRef Player::turnCameraToOffset(int k) {
  const size_t leg = static_cast<size_t>(k);
  const Vec3 e = child->eulerAngles() + (leg < LastPos.size() ? LastPos[leg] : Vec3(0.0f));
  return engine().tweens().rotate(cam->transform(), quatFromEuler(e), LastMove2xTime);
}

// Each turn of the fly-around starts as the one before ends; the fifth turns with the pull-back.
void Player::flyAroundLeg(int leg) {
  if (leg < static_cast<int>(kFlyAroundLegs) - 1) {
    turnCameraToOffset(leg).onComplete(*this, [this, leg] { flyAroundLeg(leg + 1); });
    return;
  }
  Tweens& tweens = engine().tweens();
  tweens.fieldOfView(*cam, 105.0f, LastMove2xTime);
  // The move to Last_Pos begun in Pos_20X lasts one leg, so it is over before this second camera
  // move starts. The gauge appears after five legs, 5 x LastMove2xTime in all.
  tweens.move(cam->transform(), Reverse_Pos->transform().position(), LastMove2xTime).onComplete(*this, [this] {
    Gauge_Meter->setActive(true);
  });
  turnCameraToOffset(leg);
}

void Player::Pos_20X() {
  if (LastPos.size() < kFlyAroundLegs)
    logLine("Player \"" + gameObject().name() + "\": LastPos has " + std::to_string(LastPos.size()) +
            " offsets, the x20 fly-around turns through 5; the missing ones count as (0, 0, 0)");
  SoundManager& sound = *SoundManager::instance;
  sound.BackGround_AudioSource->setEnabled(false);
  sound.Clapfx();
  engine().tweens().move(cam->transform(), Last_Pos->transform().position(), LastMove2xTime);
  flyAroundLeg(0);
}

// Fits the stack to the wealth band; wealth below 1 or from 80 up changes nothing. Wealth 45 gives
// band 2, cap 55 and floor 40: 60 tiles are cut to 55, and 35 become 43.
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
  // The gain is a flat 8 rather than the shortfall: 39 tiles against a floor of 40 become 47.
  if (GoldTile_Value < floor) {
    for (int i = GoldTile_Value + 1; i <= GoldTile_Value + 8; ++i)
      if (Transform* tile = stack.child(i)) tile->gameObject().setActive(true);
    GoldTile_Value += 8;
  }
}

}  // namespace bd
