/*
 * Collects touches fed between frames and hands them out once per dispatch, with moves summed into
 * one gesture.
 */
#include "platform/input.h"

namespace bd {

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
  // Read before the release clears held_, so a press and release within one frame still raises
  // touchDown.
  const bool down = held_;
  Gesture g{pendingDx_, position_};
  pendingDown_ = pendingUp_ = false;
  pendingDx_ = 0;
  if (wentUp_) held_ = false;
  if (down) touchDown.raise(g);
  if (wentUp_) touchUp.raise(Gesture{0, position_});
}

}  // namespace bd
