#pragma once
// Turns SDL mouse and finger events into the game's touch input: the left mouse button stands in
// for the first finger; only the first finger down counts until it lifts. Positions and movement
// are in pixels of a 1080-pixel-wide screen (window points * 1080 / window width).
#include <SDL.h>

#include "platform/input/input.h"

namespace bd {

class TouchFeeder {
 public:
  explicit TouchFeeder(Input& input) : input_(&input) {}

  // The window's size in points, the unit of SDL's mouse events.
  void setWindowSize(int width, int height);
  // Feeds one event; returns whether it was a pointer event.
  bool handle(const SDL_Event& event);
  // Lifts the pointer if it is down (the window loses focus or goes to the background).
  void cancel();

 private:
  enum class Source { None, Mouse, Finger };
  void press(Source source, Vec2 windowPoint);
  void move(Vec2 windowPoint);
  void release();
  float scale() const { return 1080.0f / windowWidth_; }

  Input* input_;
  float windowWidth_ = 1080, windowHeight_ = 1920;
  Source down_ = Source::None;
  SDL_FingerID finger_ = 0;
  Vec2 last_{0};  // window points
};

}  // namespace bd
