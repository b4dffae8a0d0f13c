// Holding the game's touches, as a full-screen overlay does: what the game's touch events and
// pointer flags still see, what the UI sees, and when the game gets its touches back.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/input/input.h"

namespace bd {
namespace {

// One dispatched frame, as the game and the UI saw it.
struct Seen {
  std::vector<float> downDx;
  int ups = 0;
  bool wentDown = false, wentUp = false;      // the game's flags
  bool uiWentDown = false, uiWentUp = false;  // the UI's
};

class InputHold : public ::testing::Test {
 protected:
  InputHold() {
    input.touchDown.add<&InputHold::onDown>(this);
    input.touchUp.add<&InputHold::onUp>(this);
  }
  void onDown(const Gesture& g) { current.downDx.push_back(g.dx); }
  void onUp(const Gesture&) { ++current.ups; }
  Seen frame() {
    current = Seen{};
    input.dispatch();
    current.wentDown = input.pointerWentDown();
    current.wentUp = input.pointerWentUp();
    current.uiWentDown = input.uiPointerWentDown();
    current.uiWentUp = input.uiPointerWentUp();
    return current;
  }
  // A whole touch: down, a move of dx, up; one frame each.
  std::vector<Seen> touch(float dx) {
    std::vector<Seen> seen;
    input.feedDown(Vec2(540, 960));
    seen.push_back(frame());
    input.feedMove(dx);
    seen.push_back(frame());
    input.feedUp();
    seen.push_back(frame());
    return seen;
  }
  static bool reachedGame(const std::vector<Seen>& seen) {
    for (const Seen& s : seen)
      if (!s.downDx.empty() || s.ups || s.wentDown || s.wentUp) return true;
    return false;
  }

  Input input;
  Seen current;
};

TEST_F(InputHold, AHeldTouchReachesOnlyTheUiAndTheNextFreeTouchReachesTheGame) {
  std::optional<TouchHold> hold(std::in_place, input);
  EXPECT_TRUE(input.gameTouchesHeld());
  const std::vector<Seen> held = touch(40);
  EXPECT_FALSE(reachedGame(held));
  EXPECT_TRUE(held[0].uiWentDown);
  EXPECT_TRUE(held[2].uiWentUp) << "the overlay's buttons still see the tap";

  hold.reset();  // destroyed: released
  EXPECT_FALSE(input.gameTouchesHeld());
  const std::vector<Seen> free = touch(40);
  EXPECT_TRUE(free[0].wentDown);
  EXPECT_EQ(free[1].downDx, std::vector<float>{40});
  EXPECT_TRUE(free[2].wentUp);
  EXPECT_EQ(free[2].ups, 1);
}

TEST_F(InputHold, ATouchThatWentDownUnderAHoldStaysFromTheGameUntilItLifts) {
  TouchHold hold(input);
  input.feedDown(Vec2(540, 960));
  frame();
  hold.release();
  input.feedMove(25);
  const Seen moved = frame();
  EXPECT_TRUE(moved.downDx.empty()) << "the finger still belongs to what held it";
  input.feedUp();
  const Seen lifted = frame();
  EXPECT_EQ(lifted.ups, 0);
  EXPECT_FALSE(lifted.wentUp);
  EXPECT_TRUE(lifted.uiWentUp);
  EXPECT_TRUE(reachedGame(touch(10)));
}

TEST_F(InputHold, AHoldTakenDuringTheGamesTouchEndsItWithATouchUpButNoRelease) {
  input.feedDown(Vec2(540, 960));
  EXPECT_EQ(frame().downDx.size(), 1u);
  TouchHold hold(input);
  input.feedMove(30);
  const Seen cancelled = frame();
  EXPECT_TRUE(cancelled.downDx.empty());
  EXPECT_EQ(cancelled.ups, 1) << "the game's drag is over";
  EXPECT_FALSE(cancelled.wentUp) << "but nothing was released: no tap";
  input.feedMove(30);
  EXPECT_FALSE(reachedGame({frame()}));
  input.feedUp();
  const Seen lifted = frame();
  EXPECT_FALSE(reachedGame({lifted}));
  EXPECT_TRUE(lifted.uiWentUp);
}

TEST_F(InputHold, TheGameGetsItsTouchesBackOnlyWhenEveryHoldIsGone) {
  TouchHold first(input);
  TouchHold second(input);
  TouchHold moved = std::move(second);
  EXPECT_FALSE(second.holding());
  second.release();  // a moved-from hold releases nothing
  first.release();
  first.release();  // a second release neither
  EXPECT_TRUE(input.gameTouchesHeld());
  EXPECT_FALSE(reachedGame(touch(5)));
  moved = TouchHold();  // assigning over a hold releases it
  EXPECT_FALSE(input.gameTouchesHeld());
  EXPECT_TRUE(reachedGame(touch(5)));
}

}  // namespace
}  // namespace bd
