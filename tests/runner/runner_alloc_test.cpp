// The runner's steady work allocates nothing: a running frame with the finger down (path point and
// rotation, steering and lean), and a tile gained or lost through the stack's pre-placed tiles.
#include <atomic>
#include <cstdlib>
#include <new>

#include "runner_fixture.h"

namespace {
// Counts only while a RunnerAllocations lives, so the other tests of this program are unaffected.
std::atomic<bool> gCountingRunner{false};
std::atomic<long> gRunnerAllocations{0};

class RunnerAllocations {
 public:
  RunnerAllocations() {
    gRunnerAllocations = 0;
    gCountingRunner = true;
  }
  ~RunnerAllocations() { gCountingRunner = false; }
  long count() const { return gRunnerAllocations; }
};
}  // namespace

void* operator new(std::size_t size) {
  if (gCountingRunner) ++gRunnerAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The counting operator new above takes its memory from malloc, so free is the matching release;
// the compiler cannot see that pairing through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace bd::testing {
namespace {

TEST(RunnerAllocation, RunningAndSteeringFramesAllocateNothing) {
  RunnerRig rig;
  rig.engine.trace().setSink(nullptr);
  rig.frames(1);
  rig.tap();
  rig.player->isTurn = true;
  rig.drag(5);  // the finger goes down; the first frames may grow lists
  rig.frames(5);
  long allocations = 0;
  {
    RunnerAllocations counter;
    for (int i = 0; i < 300; ++i) {
      rig.engine.input().feedMove(i % 40 < 20 ? 3.0f : -3.0f);
      rig.engine.input().dispatch();
      rig.player->onUpdate();
    }
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(rig.player->distanceTravelled, 20.0f);
  EXPECT_TRUE(rig.player->isRot);
}

TEST(RunnerAllocation, GainingATileAllocatesNothing) {
  RunnerRig rig({.tiles = 0, .wealth = 0});
  rig.engine.trace().setSink(nullptr);
  rig.frames(1);
  long allocations = 0;
  {
    RunnerAllocations counter;
    for (int i = 0; i < 145; ++i) {
      rig.player->ShiftGauge(-0.05f);
      rig.player->AddGoldTile(1);
    }
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(rig.player->GoldTile_Value, 145);
}

}  // namespace
}  // namespace bd::testing
