#pragma once
// Touch input: a touch-down event raised every frame while the first finger (or the left mouse
// button) is down, carrying its horizontal movement since the previous delivery; a touch-up event
// once at release; and whether the primary pointer went down or up in this frame. Movement and
// positions are in pixels of a 1080-pixel-wide screen, so steering feels the same at every size.
#include "platform/event.h"
#include "platform/math.h"

namespace bd {

struct Gesture {
  float dx = 0;       // horizontal movement since the previous delivery
  Vec2 position{0};   // where the finger is, canvas pixels from the top left
};

class Input {
 public:
  Event<const Gesture&> touchDown;
  Event<const Gesture&> touchUp;

  bool pointerWentDown() const { return wentDown_; }
  bool pointerWentUp() const { return wentUp_; }
  bool pointerHeld() const { return held_; }
  Vec2 pointerPosition() const { return position_; }

  // Fed by a binding (window events, a scenario) before the frame runs.
  void feedDown(Vec2 position);
  void feedMove(float dx, Vec2 position);
  void feedMove(float dx) { feedMove(dx, position_ + Vec2(dx, 0)); }
  void feedUp();

  // Frame step 1: raise this frame's events and set this frame's flags.
  void dispatch();

 private:
  bool held_ = false;
  bool pendingDown_ = false, pendingUp_ = false;
  bool wentDown_ = false, wentUp_ = false;
  float pendingDx_ = 0;
  Vec2 position_{0};
};

}  // namespace bd
