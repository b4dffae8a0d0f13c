// The frame's small facilities: clock, touch input, events, random numbers, the log and the trace.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <stdexcept>

#include "platform/core/core_fixtures.h"
#include "platform/core/log.h"

namespace bd {
namespace {

// Time, input and object destruction are checked by running whole engine frames, as their effects
// show only once a frame has run; events and random numbers answer at once and mostly need no
// engine. Plain handlers are subscribed by member function and address, so they must outlive the
// raises that reach them, while a destroyed Behaviour is dropped by the event itself. The expected
// counts add up over a test, so an extra frame or raise changes the checks after it.
TEST(ClockTest, ScaledTimeAndFrameSettings) {
  Engine engine;
  Clock& clock = engine.clock();
  EXPECT_EQ(clock.timeScale(), 1.0f);
  runFrames(engine, 60);
  EXPECT_NEAR(clock.time(), 1.0, 1e-5);
  EXPECT_FLOAT_EQ(clock.deltaTime(), 1.0f / 60);
  clock.setTimeScale(0.5f);
  runFrames(engine, 60);
  // 60 frames at half speed add 0.5 to the first second; only the unscaled delta stays 1/60.
  EXPECT_NEAR(clock.time(), 1.5, 1e-5);
  EXPECT_FLOAT_EQ(clock.deltaTime(), 0.5f / 60);
  EXPECT_FLOAT_EQ(clock.unscaledDeltaTime(), 1.0f / 60);
  clock.setTimeScale(-1);
  EXPECT_EQ(clock.timeScale(), 0.0f);
  clock.setTargetFrameRate(60);
  EXPECT_EQ(clock.targetFrameRate(), 60);
  // The time scale is 0 by now, so these seconds are unscaled: 0.5 * 60 = 30 frames. Even the
  // shortest span runs one frame.
  EXPECT_EQ(runSeconds(engine, 0.5f), 30);
  EXPECT_EQ(runSeconds(engine, 0.001f), 1);
  // 60 + 60 + 30 + 1: frames count on while scaled time stands still.
  EXPECT_EQ(clock.frameCount(), 151);
}

TEST(InputTest, TouchDownEveryFrameWhileHeldAndUpOnce) {
  struct Finger {
    std::vector<float> downs;
    int ups = 0;
    void down(const Gesture& g) { downs.push_back(g.dx); }
    void up(const Gesture&) { ++ups; }
  } finger;
  Engine engine;
  Input& input = engine.input();
  input.touchDown.add<&Finger::down>(&finger);
  input.touchUp.add<&Finger::up>(&finger);

  // Were this kept, the first delivery would be 50 and not 0.
  input.feedMove(50);  // no finger yet: ignored
  input.feedDown({540, 900});
  runFrames(engine, 1);
  EXPECT_TRUE(input.pointerWentDown());
  // Both moves fall before one frame and arrive as a single 12 - 2 = 10.
  input.feedMove(12);
  input.feedMove(-2);
  runFrames(engine, 1);
  EXPECT_FALSE(input.pointerWentDown()) << "only in the frame it happened";
  // A finger held still is delivered too, with 0.
  runFrames(engine, 1);
  input.feedUp();
  runFrames(engine, 1);
  EXPECT_TRUE(input.pointerWentUp());
  runFrames(engine, 2);
  EXPECT_FALSE(input.pointerWentUp());
  EXPECT_FALSE(input.pointerHeld());
  // Movement is summed up to each delivery; the release frame still delivers.
  EXPECT_EQ(finger.downs, (std::vector<float>{0, 10, 0, 0}));
  EXPECT_EQ(finger.ups, 1);
}

TEST(EventTest, HandlersMayRemoveThemselvesAndOthersWhileRaised) {
  struct Counter {
    Event<int>* event = nullptr;
    Counter* other = nullptr;
    int sum = 0;
    void selfRemoving(int v) {
      sum += v;
      event->remove<&Counter::selfRemoving>(this);
    }
    void removesOther(int v) {
      sum += v;
      event->remove<&Counter::plain>(other);
    }
    void plain(int v) { sum += v; }
  };
  Event<int> event;
  Counter a, b, c;
  a.event = b.event = &event;
  b.other = &c;
  event.add<&Counter::selfRemoving>(&a);
  event.add<&Counter::removesOther>(&b);
  event.add<&Counter::plain>(&c);
  event.add<&Counter::plain>(&c);  // adding twice subscribes once
  // In this raise a adds 1 and leaves, then b adds 1 and removes c before its turn. The next
  // reaches b alone, 1 + 10 = 11, and its repeated removal of c must do no harm.
  event.raise(1);
  event.raise(10);
  EXPECT_EQ(a.sum, 1);
  EXPECT_EQ(b.sum, 11);
  EXPECT_EQ(c.sum, 0) << "removed before its turn";
  EXPECT_EQ(event.size(), 1u);
}

TEST(EventTest, AHandlerAddedWhileRaisedIsFirstCalledAtTheNextRaise) {
  struct Late {
    int calls = 0;
    void on(int) { ++calls; }
  };
  struct Adder {
    Event<int>* event = nullptr;
    Late* late = nullptr;
    void on(int) { event->add<&Late::on>(late); }
  };
  Event<int> event;
  Late late;
  Adder adder{&event, &late};
  event.add<&Adder::on>(&adder);
  event.raise(1);
  EXPECT_EQ(late.calls, 0) << "not in the raise that added it";
  // The adder runs again here and adds late a second time; the duplicate is ignored, so the size
  // stays 2.
  event.raise(2);
  EXPECT_EQ(late.calls, 1);
  EXPECT_EQ(event.size(), 2u);
}

TEST(EventTest, ASubscriberDestroyedWithoutUnsubscribingIsSkippedAndDropped) {
  struct Listener : Behaviour {
    int* calls = nullptr;
    void on(int) { ++*calls; }
  };
  Engine engine;
  Event<int> event;
  // The counts live outside the listeners so that they can still be read once one is destroyed.
  int goneCalls = 0, keptCalls = 0;
  GameObject& gone = engine.scene().createObject("Gone");
  gone.addComponent<Listener>().calls = &goneCalls;
  Listener& kept = engine.scene().createObject("Kept").addComponent<Listener>();
  kept.calls = &keptCalls;
  event.add<&Listener::on>(gone.getComponent<Listener>());
  event.add<&Listener::on>(&kept);
  engine.scene().destroy(gone);
  runFrames(engine, 1);
  // The dead subscriber is already left out of the size before any raise has passed over it.
  EXPECT_EQ(event.size(), 1u);
  event.raise(1);
  EXPECT_EQ(goneCalls, 0);
  EXPECT_EQ(keptCalls, 1);
  EXPECT_EQ(event.size(), 1u);
}

TEST(EventTest, ThrowingHandlerLeavesTheEventUsable) {
  struct Handler {
    bool fail = false;
    int calls = 0;
    void on() {
      ++calls;
      if (fail) throw std::runtime_error("broken handler");
    }
  };
  Event<> event;
  Handler bad, good;
  bad.fail = true;
  event.add<&Handler::on>(&bad);
  event.add<&Handler::on>(&good);
  // The exception reaches the caller and ends the raise before good's turn, so good's one call
  // comes from the second raise. The removal in between must take effect at once, not wait as if a
  // raise were still running.
  EXPECT_THROW(event.raise(), std::runtime_error);
  event.remove<&Handler::on>(&bad);
  EXPECT_EQ(event.size(), 1u);
  event.raise();
  EXPECT_EQ(bad.calls, 1);
  EXPECT_EQ(good.calls, 1);
}

TEST(RandomTest, IntegerRangesExcludeTheTopAndFloatRangesStayInside) {
  Random random(42);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = random.range(150, 250);
    ASSERT_GE(v, 150);
    ASSERT_LT(v, 250);
    // Over 2000 draws both 0 and 1 are all but certain to turn up, and a 2 would show that the top
    // is included.
    seen.insert(random.range(0, 2));
    const float f = random.range(-1.5f, 2.5f);
    ASSERT_GE(f, -1.5f);
    ASSERT_LE(f, 2.5f);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
  // An empty range gives back its bound, even at INT_MAX, where one more would overflow.
  EXPECT_EQ(random.range(5, 5), 5);
  EXPECT_EQ(random.range(INT_MAX, INT_MAX), INT_MAX);
  EXPECT_EQ(random.range(3.0f, 3.0f), 3.0f);

  Random a(7), b(7);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000000), b.range(0, 1000000)) << "seeded draws repeat";
}

TEST(LogTest, CapturedLinesAlsoReachTheTrace) {
  Engine engine;
  std::vector<TraceEvent> events;
  engine.trace().setSink([&](const TraceEvent& e) { events.push_back(e); });
  // Moves the frame count to 3, which the log event must carry.
  runFrames(engine, 3);
  {
    LogCapture log;
    logLine("tile stack empty");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"tile stack empty"}));
  }
  // A new capture starts empty and holds only its own line, while the trace receives the lines of
  // both.
  LogCapture after;
  logLine("second");
  EXPECT_EQ(after.lines().size(), 1u);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, "log");
  EXPECT_EQ(events[0].frame, 3);
  EXPECT_EQ(std::get<std::string>(events[0].fields[0].second.value), "tile stack empty");
}

}  // namespace
}  // namespace bd
