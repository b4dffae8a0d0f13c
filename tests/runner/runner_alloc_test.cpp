// The runner's steady work allocates nothing: a running frame with the finger down (path point and
// rotation, steering and lean), and a tile gained or lost through the stack's pre-placed tiles.
#include "runner_fixture.h"
#include "support/allocation_counter.h"


namespace bd::testing {
namespace {

TEST(RunnerAllocation, RunningAndSteeringFramesAllocateNothing) {
  if (!allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  RunnerRig rig;
  rig.engine.trace().setSink(nullptr);
  rig.frames(1);
  rig.tap();
  rig.player->isTurn = true;
  rig.drag(5);  // the finger goes down; the first frames may grow lists
  rig.frames(5);
  long allocations = 0;
  {
    AllocationCounter counter;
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
  if (!allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  RunnerRig rig({.tiles = 0, .wealth = 0});
  rig.engine.trace().setSink(nullptr);
  rig.frames(1);
  long allocations = 0;
  {
    AllocationCounter counter;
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
