#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/log.h"

int main(int argc, char** argv) {
  // No sound card and no display needed: silent audio and an off-screen GL context, unless the
  // caller chose other drivers.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  bd::setLogToStderr(false);  // tests read the log through LogCapture
  return RUN_ALL_TESTS();
}
