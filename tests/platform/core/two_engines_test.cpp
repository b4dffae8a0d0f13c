// Two engines in one process: each keeps its own clock for its timed sequences and its own trace
// of material writes, whatever another engine does beside it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace bd::testing {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Notes the frame in which its wait ended; -1 means it has not resumed yet.
class Waiter : public Behaviour {
 public:
  Sequence waitHalfASecond() {
    co_await wait(0.5f);
    resumedAt = engine().clock().frameCount();
  }
  int64_t resumedAt = -1;
};

// The sink keeps a pointer to this object, so the object must stay where it was built. That is why
// the tests hold it as a local or behind a unique_ptr and never move it.
struct TracedEngine {
  Engine engine;
  std::vector<std::string> materialWrites;
  TracedEngine() {
    engine.trace().setSink([this](const TraceEvent& e) {
      if (e.kind == "material") materialWrites.push_back(std::get<std::string>(e.fields[0].second.value));
    });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(kFrame);
  }
};

TEST(TwoEnginesTest, ASecondEngineComingAndGoingLeavesTheFirstOnesClockAndTraceAlone) {
  TracedEngine a;
  Waiter& waiter = a.engine.scene().createObject("Waiter").addComponent<Waiter>();
  a.frames(60);
  // The second engine is built, run and destroyed while the first is alive, so anything shared
  // between them that it changed or cleared would show up in the checks below.
  auto b = std::make_unique<TracedEngine>();
  b->frames(5);
  b.reset();

  waiter.startSequence(waiter.waitHalfASecond());
  a.frames(40);
  // The wait starts after frame 60 and takes 30 frames at 1/60 s, so it ends in frame 90.
  EXPECT_EQ(waiter.resumedAt, 90) << "half a second of the first engine's frames after frame 60";

  Material gauge;
  a.engine.setMaterialFloat(gauge, "_Fill", 0.5f);
  EXPECT_EQ(gauge.getFloat("_Fill"), 0.5f);
  EXPECT_EQ(a.materialWrites, std::vector<std::string>{"_Fill"});
}

TEST(TwoEnginesTest, EachEngineTracesOnlyItsOwnMaterialWritesAndWaitsOnItsOwnClock) {
  TracedEngine a, b;
  Waiter& slow = a.engine.scene().createObject("Slow").addComponent<Waiter>();
  Waiter& fast = b.engine.scene().createObject("Fast").addComponent<Waiter>();
  // Puts the second clock 100 frames ahead, so a wait measured on the wrong clock cannot land on
  // the expected frame: 0 + 30 against 100 + 30.
  b.frames(100);
  slow.startSequence(slow.waitHalfASecond());
  fast.startSequence(fast.waitHalfASecond());
  // One material is written through both engines, so the trace has to follow the engine that made
  // the call and not the material.
  Material shared;
  a.engine.setMaterialFloat(shared, "_A", 1.0f);
  b.engine.setMaterialFloat(shared, "_B", 2.0f);
  a.frames(30);
  b.frames(30);
  EXPECT_EQ(slow.resumedAt, 30);
  EXPECT_EQ(fast.resumedAt, 130);
  EXPECT_EQ(a.materialWrites, std::vector<std::string>{"_A"});
  EXPECT_EQ(b.materialWrites, std::vector<std::string>{"_B"});
}

}  // namespace
}  // namespace bd::testing
