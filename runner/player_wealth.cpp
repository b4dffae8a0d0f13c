// The runner's wealth: the value, the gold stack, the gauge, the five looks and the score texts.
#include <string>

#include "platform/animation/animation.h"
#include "platform/engine.h"
#include "platform/render/rendering.h"
#include "runner/player.h"
#include "runner/required.h"

namespace bd {

namespace {
constexpr float kScoreRise = 0.5f;
constexpr float kPieceLifetime = 1.5f;
}  // namespace

int Player::lookOfWealth(int wealth) {
  if (wealth <= 0 || wealth == 80) return -1;
  if (wealth < 20) return 0;
  if (wealth < 40) return 1;
  if (wealth < 60) return 2;
  if (wealth < 80) return 3;
  return 4;
}

const char* Player::runTriggerOfWealth(int wealth) {
  if (wealth < 0 || wealth == 80) return nullptr;
  if (wealth < 20) return "HoboRun";
  if (wealth < 40) return "PoorRun";
  if (wealth < 60) return "DecentRun";
  if (wealth < 80) return "RichRun";
  return "MilRun";
}

void Player::ShiftGauge(float delta) {
  if (!Power_Mat) missingContent(gameObject(), "gauge material in 'Power_Mat'");
  engine().setMaterialFloat(*Power_Mat, "_Fill", Power_Mat->getFloat("_Fill") + delta);
}

void Player::AddGoldTile(int gain) {
  if (GoldTile_Value >= kTileCap) return;
  GoldTile_Value += 1;
  Player_Changevalue += gain;
  requiredChild(*GoldBartiles_Parent, GoldTile_Value).setActive(true);
}

void Player::DropGoldTile() {
  if (GoldTile_Value <= 0) return;
  requiredChild(*GoldBartiles_Parent, GoldTile_Value).setActive(false);
  GoldTile_Value -= 1;
  spawnFallingPiece();
}

void Player::spawnFallingPiece() {
  // The piece falls from the stack's root and stays behind in the level as the runner moves on.
  const Template& pieceTemplate = requiredTemplate(particale_GoldBar, gameObject(), "particale_GoldBar");
  GameObject& piece = scene().instantiate(pieceTemplate, GoldBartiles_Parent->position(), identityQuat());
  piece.transform().setParent(transform().parent(), true);
  scene().destroy(piece, kPieceLifetime);
}

bool Player::LoseWealth() {
  if (Player_Changevalue <= 0) return false;
  Player_Changevalue -= 1;
  PlayerChange_fun();
  return true;
}

void Player::PlayerChange_fun() {
  const int look = lookOfWealth(Player_Changevalue);
  if (look < 0) return;
  Transform& looks = *Changeable_Playerparent;
  requiredChild(looks, look).setActive(true);
  for (int i = 0; i < 5; ++i)
    if (i != look) requiredChild(looks, i).setActive(false);
}

void Player::ReverseAnimation_ChangeablePlayer() {
  if (const char* trigger = runTriggerOfWealth(Player_Changevalue)) Anim->setTrigger(trigger);
}

void Player::showWealth() {
  if (Player_Changevalue == shownWealth_ || !Changeable_Playerparent) return;
  shownWealth_ = Player_Changevalue;
  const std::string shown = std::to_string(Player_Changevalue);
  // Every look's gauge carries the readout, so the one that takes over shows it at once.
  Transform& looks = *Changeable_Playerparent;
  for (int i = 0; i < looks.childCount(); ++i) {
    Transform* gauge = looks.child(i)->childCount() > 0 ? looks.child(i)->child(0) : nullptr;
    Transform* label = gauge ? gauge->find("Wealth") : nullptr;
    if (TextMesh* text = label ? label->gameObject().getComponent<TextMesh>() : nullptr) text->text = shown;
  }
}

void Player::PositiveTexPro(int val) { showScoreText(true, val); }
void Player::NegativeTexPro(int val) { showScoreText(false, val); }

void Player::showScoreText(bool positive, int val) {
  Ref<Transform>& live = positive ? PositiveText : NegativeText;
  const Template& kind = positive ? requiredTemplate(Positive, gameObject(), "Positive")
                                  : requiredTemplate(Negative, gameObject(), "Negative");
  const bool replaced = static_cast<bool>(live);
  if (replaced) scene().destroy(live->gameObject());
  value += val;
  GameObject& text = scene().instantiate(kind, Starttext->position(), identityQuat());
  // The text shows the running total of both kinds.
  text.forEachComponentInChildren<TextMesh>(true, [this](TextMesh& label) { label.text = std::to_string(value); });
  live = &text.transform();
  text.transform().setEulerAngles(Vec3(0, angle, 0));
  Transform* holder = (positive && replaced) ? &transform() : transform().child(0);
  text.transform().setParent(holder, true);
  const Handle risen = text.handle();
  TweenRef rise = engine().tweens().moveAxis(text.transform(), Axis::Y, Endtext->position().y, kScoreRise);
  // Captures this small are kept inside the callback, with no allocation of their own.
  if (positive)
    rise.onComplete(*this, [this, risen] { endScoreRise(risen, true); });
  else
    rise.onComplete(*this, [this, risen] { endScoreRise(risen, false); });
}

void Player::endScoreRise(Handle risen, bool positive) {
  // A text replaced or removed in the frame its rise ends is already on its way out: its rise
  // ends with it and must not reset the total or remove its successor. A live text that was not
  // replaced is the current one of its kind.
  Ref<Transform>& current = positive ? PositiveText : NegativeText;
  if (!current || current->gameObject().handle() != risen || current->gameObject().destroyPending()) return;
  value = 0;
  scene().destroy(current->gameObject());
}

void Player::Powerup_off() {
  Transform& looks = *Changeable_Playerparent;
  for (int i = 0; i < looks.childCount(); ++i) requiredChild(*looks.child(i), 0).setActive(false);
}

}  // namespace bd
