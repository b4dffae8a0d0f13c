/*
 * Runs one frame of a bare engine and checks that the clock counted it.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"

TEST(EngineSmoke, RunsAnEmptyFrame) {
  bd::Engine e;
  e.runFrame(1.0f / 60);
  EXPECT_EQ(e.clock().frameCount(), 1);
}
