/*
 * Tracks one pointer at a time: handle() sorts events by source, and press, move and release pass
 * them to the Input while down_ records who holds the pointer. A second finger, or the mouse
 * during a finger's touch, is dropped until the holder lifts. Finger positions arrive as fractions
 * of the window, so they depend on the size last given to setWindowSize.
 */
#include "platform/bindings/sdl/sdl_touch.h"

#include <algorithm>

namespace bd {

void TouchFeeder::setWindowSize(int width, int height) {
  // At least 1, since scale() divides by the width.
  windowWidth_ = static_cast<float>(std::max(width, 1));
  windowHeight_ = static_cast<float>(std::max(height, 1));
}

bool TouchFeeder::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;  // the finger events carry it
      if (e.button.button == SDL_BUTTON_LEFT && down_ == Source::None) press(Source::Mouse, Vec2(e.button.x, e.button.y));
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID && down_ == Source::Mouse) move(Vec2(e.motion.x, e.motion.y));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && down_ == Source::Mouse) release();
      return true;
    case SDL_FINGERDOWN:
      if (down_ == Source::None) {
        finger_ = e.tfinger.fingerId;
        press(Source::Finger, Vec2(e.tfinger.x * windowWidth_, e.tfinger.y * windowHeight_));
      }
      return true;
    case SDL_FINGERMOTION:
      if (down_ == Source::Finger && e.tfinger.fingerId == finger_) move(Vec2(e.tfinger.x * windowWidth_, e.tfinger.y * windowHeight_));
      return true;
    case SDL_FINGERUP:
      if (down_ == Source::Finger && e.tfinger.fingerId == finger_) release();
      return true;
    default:
      return false;
  }
}

void TouchFeeder::cancel() {
  // The holder's own lift, arriving later, finds down_ at None and feeds no second feedUp.
  if (down_ != Source::None) release();
}

void TouchFeeder::press(Source source, Vec2 windowPoint) {
  down_ = source;
  last_ = windowPoint;
  input_->feedDown(windowPoint * scale());
}

void TouchFeeder::move(Vec2 windowPoint) {
  // Measured before last_ is overwritten; in a 540-point window scale() is 2, so 10 points to the
  // right feed 20.
  const float dx = (windowPoint.x - last_.x) * scale();
  last_ = windowPoint;
  input_->feedMove(dx, windowPoint * scale());
}

void TouchFeeder::release() {
  down_ = Source::None;
  input_->feedUp();
}

}  // namespace bd
