/*
 * The feed methods only gather touch state; dispatch turns it into one frame's flags and events
 * and clears it for the next. Holds are counted, so several may overlap. Dispatch reads that count
 * only when a touch goes down, which is why ending a hold does not hand a running touch to the
 * game.
 */
#include "platform/input/input.h"

namespace bd {

TouchHold::TouchHold(Input& input) : input_(&input) { input.beginHold(); }

TouchHold& TouchHold::operator=(TouchHold&& other) noexcept {
  if (this != &other) {
    release();
    input_ = other.input_;
    other.input_ = nullptr;
  }
  return *this;
}

void TouchHold::release() {
  if (input_) input_->endHold();
  input_ = nullptr;
}

void Input::beginHold() {
  ++holds_;
  if (!gameTouch_ || !held_) return;
  gameTouch_ = false;
  cancelPending_ = true;
}

void Input::feedDown(Vec2 position) {
  pendingDown_ = true;
  held_ = true;
  position_ = position;
}

void Input::feedMove(float dx, Vec2 position) {
  if (!held_) return;
  pendingDx_ += dx;
  position_ = position;
}

void Input::feedUp() {
  if (!held_ && !pendingDown_) return;
  pendingUp_ = true;
}

void Input::dispatch() {
  wentDown_ = pendingDown_;
  wentUp_ = pendingUp_;
  if (wentDown_) gameTouch_ = holds_ == 0;
  gameWentDown_ = wentDown_ && gameTouch_;
  gameWentUp_ = wentUp_ && gameTouch_;
  const bool down = held_ && gameTouch_;
  const bool cancelled = cancelPending_;
  Gesture g{pendingDx_, position_};
  // Cleared before the events are raised, so whatever a handler feeds, or a hold it starts, waits
  // for the next dispatch.
  pendingDown_ = pendingUp_ = cancelPending_ = false;
  pendingDx_ = 0;
  // Follows the reading of held_ into down, so a tap fed down and up within one frame still raises
  // touchDown before touchUp.
  if (wentUp_) held_ = false;
  if (down) touchDown.raise(g);
  if (gameWentUp_ || cancelled) touchUp.raise(Gesture{0, position_});
}

}  // namespace bd
