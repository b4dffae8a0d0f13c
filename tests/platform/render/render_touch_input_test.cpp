// The window's touch facility: SDL mouse and finger events in, the game's touch input out, with
// movement in pixels of a 1080-wide screen whatever the window's size.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bindings/sdl/sdl_touch.h"
#include "platform/engine.h"

namespace bd {
namespace {

SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;  // SDL gives fingers in 0..1 of the window
  e.tfinger.y = y;
  return e;
}

// Runs frames of an engine and keeps what its touch events delivered.
class RenderTouchInput : public ::testing::Test {
 protected:
  struct Frame {
    std::vector<float> downDx;  // one entry per touch-down event
    int ups = 0;
    bool wentDown = false, wentUp = false;
    Vec2 position{0};
  };

  RenderTouchInput() {
    touch.setWindowSize(540, 960);  // half the reference width: every window pixel is two
    engine.input().touchDown.add<&RenderTouchInput::onDown>(this);
    engine.input().touchUp.add<&RenderTouchInput::onUp>(this);
  }
  void onDown(const Gesture& g) { current.downDx.push_back(g.dx); }
  void onUp(const Gesture&) { ++current.ups; }

  Frame frame(std::vector<SDL_Event> events = {}) {
    for (const SDL_Event& e : events) EXPECT_TRUE(touch.handle(e));
    current = Frame{};
    engine.runFrame(1.0f / 60);
    current.wentDown = engine.input().pointerWentDown();
    current.wentUp = engine.input().pointerWentUp();
    current.position = engine.input().pointerPosition();
    return current;
  }

  Engine engine;
  TouchFeeder touch{engine.input()};
  Frame current;
};

TEST_F(RenderTouchInput, MouseDragIsDeliveredEveryFrameScaledAndReleasedOnce) {
  Frame f = frame({mouseButton(SDL_MOUSEBUTTONDOWN, 100, 400)});
  EXPECT_TRUE(f.wentDown);
  EXPECT_EQ(f.downDx, std::vector<float>{0});
  EXPECT_EQ(f.position, Vec2(200, 800));

  f = frame({mouseMotion(110, 400), mouseMotion(125, 410)});
  EXPECT_FALSE(f.wentDown);
  EXPECT_EQ(f.downDx, std::vector<float>{50}) << "two moves in a frame add up, in 1080-wide pixels";
  EXPECT_EQ(f.position, Vec2(250, 820));

  f = frame();  // held still: still a touch-down, with no movement
  EXPECT_EQ(f.downDx, std::vector<float>{0});
  EXPECT_EQ(f.ups, 0);

  f = frame({mouseMotion(115, 410), mouseButton(SDL_MOUSEBUTTONUP, 115, 410)});
  EXPECT_TRUE(f.wentUp);
  EXPECT_EQ(f.downDx, std::vector<float>{-20});
  EXPECT_EQ(f.ups, 1);

  f = frame({mouseMotion(300, 300)});  // hovering after the release is not a drag
  EXPECT_TRUE(f.downDx.empty());
  EXPECT_EQ(f.ups, 0);
  EXPECT_FALSE(f.wentUp);
}

TEST_F(RenderTouchInput, MovementIsTheSameShareOfTheScreenAtEveryWindowSize) {
  struct Case {
    int width, height, fromX, toX;
    float dx;
  };
  // A drag across a tenth of the window's width is 108 reference pixels in every window.
  const Case cases[] = {{540, 960, 100, 154, 108}, {1080, 1920, 100, 208, 108}, {270, 480, 0, 27, 108}, {2160, 3840, 500, 716, 108}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    touch.setWindowSize(c.width, c.height);
    frame({mouseButton(SDL_MOUSEBUTTONDOWN, c.fromX, 10)});
    EXPECT_EQ(frame({mouseMotion(c.toX, 10)}).downDx, std::vector<float>{c.dx});
    EXPECT_EQ(frame({mouseButton(SDL_MOUSEBUTTONUP, c.toX, 10)}).ups, 1);
  }
}

TEST_F(RenderTouchInput, OnlyTheFirstFingerSteersAndItsCopyAsAMouseIsIgnored) {
  Frame f = frame({finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
  EXPECT_TRUE(f.wentDown);
  EXPECT_EQ(f.position, Vec2(540, 960));

  f = frame({finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), finger(SDL_FINGERMOTION, 8, 0.2f, 0.1f), finger(SDL_FINGERMOTION, 7, 0.6f, 0.5f),
             mouseMotion(324, 480, SDL_TOUCH_MOUSEID)});
  EXPECT_FALSE(f.wentDown) << "a second finger is no new press";
  EXPECT_EQ(f.downDx, std::vector<float>{108}) << "only the first finger's movement counts, once";

  f = frame({finger(SDL_FINGERUP, 8, 0.2f, 0.1f)});
  EXPECT_EQ(f.ups, 0) << "lifting the second finger releases nothing";
  EXPECT_EQ(f.downDx.size(), 1u);

  f = frame({finger(SDL_FINGERUP, 7, 0.6f, 0.5f), mouseButton(SDL_MOUSEBUTTONUP, 324, 480, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
  EXPECT_EQ(f.ups, 1);
  EXPECT_TRUE(f.wentUp);
}

TEST_F(RenderTouchInput, OtherButtonsDoNotPressAndCancelReleasesAHeldPointerOnce) {
  Frame f = frame({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT)});
  EXPECT_FALSE(f.wentDown);
  EXPECT_TRUE(f.downDx.empty());

  frame({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10)});
  touch.cancel();  // the window lost focus with the button held
  touch.cancel();
  f = frame({mouseButton(SDL_MOUSEBUTTONUP, 10, 10)});
  EXPECT_EQ(f.ups, 1);
  EXPECT_EQ(frame().ups, 0);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  EXPECT_FALSE(touch.handle(key));
}

}  // namespace
}  // namespace bd
