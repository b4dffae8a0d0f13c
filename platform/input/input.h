#pragma once
// Touch input: a touch-down event raised every frame while the first finger (or the left mouse
// button) is down, carrying its horizontal movement since the previous delivery; a touch-up event
// once at release; and whether the primary pointer went down or up in this frame. Movement and
// positions are in pixels of a 1080-pixel-wide screen, so steering feels the same at every size.
// A full-screen overlay can hold the game's touches (TouchHold) while the UI still sees them all.
#include "platform/core/event.h"
#include "platform/core/math.h"

namespace bd {

struct Gesture {
  float dx = 0;       // horizontal movement since the previous delivery
  Vec2 position{0};   // where the finger is, canvas pixels from the top left
};

class Input;

// While a full-screen overlay (a rewarded video) covers the game it holds the game's touches: a
// touch that goes down under the hold never reaches the game's touch events or pointer flags, even
// after the hold ends, and a touch the game already had ends for it with a touch-up event (no
// went-up flag: the finger did not lift). The hold ends when released, moved from or destroyed.
class TouchHold {
 public:
  TouchHold() = default;
  explicit TouchHold(Input& input);
  TouchHold(TouchHold&& other) noexcept : input_(other.input_) { other.input_ = nullptr; }
  TouchHold& operator=(TouchHold&& other) noexcept;
  TouchHold(const TouchHold&) = delete;
  TouchHold& operator=(const TouchHold&) = delete;
  ~TouchHold() { release(); }

  void release();
  bool holding() const { return input_ != nullptr; }

 private:
  Input* input_ = nullptr;
};

class Input {
 public:
  Event<const Gesture&> touchDown;
  Event<const Gesture&> touchUp;

  // The game's flags: only for touches that went down while nothing held them.
  bool pointerWentDown() const { return gameWentDown_; }
  bool pointerWentUp() const { return gameWentUp_; }
  // Where the finger is and whether one is down, held or not.
  bool pointerHeld() const { return held_; }
  Vec2 pointerPosition() const { return position_; }
  // The flags as the UI sees them: every touch, held or not, so an overlay's own buttons press.
  bool uiPointerWentDown() const { return wentDown_; }
  bool uiPointerWentUp() const { return wentUp_; }
  bool gameTouchesHeld() const { return holds_ > 0; }

  // Fed by a binding (window events, a scenario) before the frame runs.
  void feedDown(Vec2 position);
  void feedMove(float dx, Vec2 position);
  void feedMove(float dx) { feedMove(dx, position_ + Vec2(dx, 0)); }
  void feedUp();

  // Frame step 1: raise this frame's events and set this frame's flags.
  void dispatch();

 private:
  friend class TouchHold;
  void beginHold();
  void endHold() { --holds_; }

  bool held_ = false;
  bool pendingDown_ = false, pendingUp_ = false;
  bool wentDown_ = false, wentUp_ = false;
  bool gameTouch_ = false;     // the current (or just lifted) touch went down while nothing held it
  bool gameWentDown_ = false, gameWentUp_ = false;
  bool cancelPending_ = false;  // a hold took the game's touch: it gets its touch-up next dispatch
  int holds_ = 0;
  float pendingDx_ = 0;
  Vec2 position_{0};
};

}  // namespace bd
