#include "runner/player.h"

#include <algorithm>

#include "flow/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/animation/burst.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/rendering.h"
#include "runner/changeable_player.h"
#include "runner/enter.h"
#include "runner/rag_doll.h"
#include "runner/required.h"
#include "screens/ui_manager.h"

namespace bd {

BD_REGISTER(Player)

namespace {
// The bursts the runner spawns: the most alive at once (four sparkles, two hit bursts, the falling
// tiles and a change of look) and the most pieces one of them flies.
constexpr int kBurstsAtOnce = 32;
constexpr int kBurstPieces = 32;
}  // namespace

void Player::describe(Describer<Player>& d) {
  d.field("Step_angle", &Player::Step_angle)
      .field("angle", &Player::angle)
      .field("Anim", &Player::Anim)
      .field("fog", &Player::fog)
      .field("fogColor", &Player::fogColor)
      .field("speed", &Player::speed)
      .state("isFinish", &Player::isFinish)
      .field("leftRightMax", &Player::leftRightMax)
      .field("leftRightMin", &Player::leftRightMin)
      .state("FirstAnimation", &Player::FirstAnimation)
      .state("rb", &Player::rb)
      .field("child", &Player::child)
      .state("onnd", &Player::onnd)
      .state("cam", &Player::cam)
      .state("Check_HurdelsRotation", &Player::Check_HurdelsRotation)
      .state("isMove", &Player::isMove)
      .state("gameManager", &Player::gameManager)
      .state("ragDoll", &Player::ragDoll)
      .state("uIManager", &Player::uIManager)
      .field("levelPath", &Player::levelPath)
      .field("endOfPathMode", &Player::endOfPathMode, {"Loop", "Reverse", "Stop"})
      .state("distanceTravelled", &Player::distanceTravelled)
      .state("isTurn", &Player::isTurn)
      .state("isRot", &Player::isRot);
  d.field("value", &Player::value)
      .field("Positive", &Player::Positive)
      .field("Negative", &Player::Negative)
      .field("Starttext", &Player::Starttext)
      .field("Endtext", &Player::Endtext)
      .field("PositiveText", &Player::PositiveText)
      .field("NegativeText", &Player::NegativeText)
      .field("GoldBartiles_Parent", &Player::GoldBartiles_Parent)
      .field("particale_GoldBar", &Player::particale_GoldBar)
      .field("Changeable_Playerparent", &Player::Changeable_Playerparent)
      .field("Power_Mat", &Player::Power_Mat)
      .field("GoldTile_Value", &Player::GoldTile_Value)
      .field("Player_Changevalue", &Player::Player_Changevalue)
      .state("X2", &Player::X2)
      .state("X3", &Player::X3)
      .state("X4", &Player::X4)
      .state("X5", &Player::X5)
      .state("Bars", &Player::Bars);
  d.field("Money_Particale", &Player::Money_Particale).field("hurdleParticale", &Player::hurdleParticale);
  d.field("Path_2x", &Player::Path_2x)
      .field("Path_3x", &Player::Path_3x)
      .field("Path_4x", &Player::Path_4x)
      .field("Path_5x", &Player::Path_5x)
      .field("Path4x_2", &Player::Path4x_2)
      .state("b", &Player::b)
      .state("Pool", &Player::Pool)
      .state("Pool_Next", &Player::Pool_Next)
      .field("x20Pool", &Player::x20Pool)
      .field("Last_AnimGirls", &Player::Last_AnimGirls)
      .field("Gauge_Meter", &Player::Gauge_Meter);
  d.field("Tiles_Parent", &Player::Tiles_Parent)
      .field("Stepobject", &Player::Stepobject)
      .field("StepsParent", &Player::StepsParent)
      .field("BarParent", &Player::BarParent)
      .state("Endstair", &Player::Endstair)
      .state("stairsNo", &Player::stairsNo)
      .state("Partner", &Player::Partner)
      .state("Downto_Tile", &Player::Downto_Tile)
      .state("LastMove2xTime", &Player::LastMove2xTime)
      .field("Last_Pos", &Player::Last_Pos)
      .field("Reverse_Pos", &Player::Reverse_Pos)
      .field("LastPos", &Player::LastPos);
  d.op("OnPathChanged", &Player::OnPathChanged)
      .op("DropGoldTile", &Player::DropGoldTile)
      .op("PlayerChange_fun", &Player::PlayerChange_fun)
      .op("ReverseAnimation_ChangeablePlayer", &Player::ReverseAnimation_ChangeablePlayer)
      .op("Powerup_off", &Player::Powerup_off)
      .op("MoveOn_stairs", &Player::MoveOn_stairs)
      .op("stairsDown", &Player::stairsDown)
      .op("FinsidhLine_TIlesDecrease", &Player::FinsidhLine_TIlesDecrease)
      .op("Path_2xfun", &Player::Path_2xfun)
      .op("Path_3xfun", &Player::Path_3xfun)
      .op("Path_4xfun", &Player::Path_4xfun)
      .op("Path_5xfun", &Player::Path_5xfun);
}

// What the runner spawns as a level is played comes from pools filled with the level's build,
// each as large as the most of its kind seen alive at once on a level (a pool grows if one needs more).
void Player::onCreate() {
  Scene& s = scene();
  overlaps_.reserve(16);
  s.reserveInstances(Positive, 2);
  s.reserveInstances(Negative, 2);
  s.reserveInstances(Money_Particale, 4, kBurstPieces);
  s.reserveInstances(hurdleParticale, 2, kBurstPieces);
  // The finish line drops twenty tiles at once.
  s.reserveInstances(particale_GoldBar, 24, kBurstPieces);
  s.reserveInstances(Stepobject, 12);
  // Each look's burst, shown when the runner changes to it (the looks wait inactive until then).
  if (Changeable_Playerparent)
    for (Transform* look : Changeable_Playerparent->children())
      if (auto* change = look->gameObject().getComponent<Changeable_Player>()) s.reserveInstances(change->Particle, 1, kBurstPieces);
  // The bursts' pieces: four sparkles, two hit bursts, the falling tiles and a change of look.
  Burst::reservePieces(s, 128, kBurstsAtOnce, kBurstPieces);
  // Room for what gets parented in play: the staircase's steps, and the score texts on the body.
  if (StepsParent) StepsParent->transform().reserveChildren(static_cast<size_t>(kTileCap));
  transform().reserveChildren(transform().children().size() + 8);
  if (Transform* holder = transform().child(0)) holder->reserveChildren(holder->children().size() + 8);
  // The sparkles and falling tiles stay behind in the level, beside the runner.
  if (Transform* level = transform().parent()) level->reserveChildren(level->children().size() + 32);
  // The bars the runner claps at on the top stair, found as it lands there.
  Bars.reserve(16);
  tagged_.reserve(16);
  if (levelPath) levelPath->changed.reserveFor(1);
  // The looks' ragdolls join the physics world in play: their bodies and joints with their look,
  // their colliders at a crash.
  if (auto* physics = engine().module<PhysicsWorld>(); physics && Changeable_Playerparent)
    physics->prepare(Changeable_Playerparent->gameObject());
}

void Player::onStart() {
  RenderSettings& render = engine().renderSettings();
  render.fog = fog;
  if (fog) render.fogColor = fogColor;
  cam = engine().mainCamera();
  rb = gameObject().getComponent<Rigidbody>();
  if (cam) cam->transform().setParent(&transform(), true);
  gameManager = scene().findObjectOfType<GameManager>();
  ragDoll = scene().findObjectOfType<RagDoll>();
  uIManager = scene().findObjectOfType<UIManager>();
  if (levelPath) {
    levelPath->changed.add<&Player::OnPathChanged>(this);
    pathListened_ = levelPath;
  }
}

void Player::onEnable() { subscribeTouches(); }
void Player::onDisable() { unsubscribeTouches(); }

void Player::onDestroy() {
  unsubscribeTouches();
  // The path usually goes with the level, but one that outlives the runner must not call back into it.
  if (pathListened_) pathListened_->changed.remove<&Player::OnPathChanged>(this);
}

void Player::subscribeTouches() {
  engine().input().touchDown.add<&Player::On_Drag>(this);
  engine().input().touchUp.add<&Player::On_dragEnd>(this);
}

void Player::unsubscribeTouches() {
  engine().input().touchDown.remove<&Player::On_Drag>(this);
  engine().input().touchUp.remove<&Player::On_dragEnd>(this);
}

void Player::onUpdate() {
  if (onnd && rb) rb->setVelocity(transform().forward() * 3.0f);
  forgetLeftVolumes();
  showWealth();
  if (!gameManager->IsStart || isFinish) return;
  firstReleaseRule();
  if (!isMove || !levelPath) return;
  moveAlongPath();
}

void Player::firstReleaseRule() {
  if (engine().input().pointerWentUp() && FirstAnimation) {
    ReverseAnimation_ChangeablePlayer();
    FirstAnimation = false;
  }
}

void Player::moveAlongPath() {
  distanceTravelled += speed * engine().clock().deltaTime();
  transform().setPosition(levelPath->pointAtDistance(distanceTravelled, endOfPathMode));
  if (isTurn) {
    static const Quat kUpright = quatFromEuler(Vec3(0, 0, -270));
    transform().setRotation(levelPath->rotationAtDistance(distanceTravelled, endOfPathMode) * kUpright);
  }
}

void Player::OnPathChanged() {
  // After the finish line the runner follows no path any more.
  if (levelPath) distanceTravelled = levelPath->closestDistanceToPoint(transform().position());
}

void Player::On_Drag(const Gesture& gesture) {
  if (isFinish || !isMove) return;
  const float dx = gesture.dx;
  float x = child->localPosition().x + dx * 0.015f;
  if (x <= leftRightMin)
    x = leftRightMin;
  else if (x >= leftRightMax)
    x = leftRightMax;
  child->setLocalPosition(Vec3(x, 0, 0));
  if (x > -3.0f && x < 3.0f) {
    isRot = true;
    const float lean = std::clamp(dx * 10.0f, -30.0f, 30.0f);
    const float t = std::min(1.0f, engine().clock().deltaTime() * 3.0f);
    child->setLocalRotation(quatNlerp(child->localRotation(), quatFromEuler(Vec3(0, lean, 0)), t));
  } else if (isRot) {
    isRot = false;
    engine().tweens().rotateLocal(*child, identityQuat(), 0.2f);
  }
}

void Player::On_dragEnd(const Gesture&) {
  if (isMove) engine().tweens().rotateLocal(*child, identityQuat(), 0.2f);
}

void Player::enterTurnMarker(GameObject& marker) {
  const Enter& m = requiredComponent<Enter>(marker, "Enter");
  logLine("0");
  Check_HurdelsRotation = m.No;
  Step_angle = m.Rotation;
  angle = m.Rotation;
  isTurn = true;
}

}  // namespace bd
