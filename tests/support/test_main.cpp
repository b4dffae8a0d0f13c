#include <gtest/gtest.h>

#include "platform/log.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  bd::setLogToStderr(false);  // tests read the log through LogCapture
  return RUN_ALL_TESTS();
}
