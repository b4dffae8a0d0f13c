#include "platform/bindings/headless/driver.h"

#include <cmath>

#include "platform/engine.h"

namespace bd {

void runFrames(Engine& engine, int n) {
  for (int i = 0; i < n; ++i) engine.runFrame(kHeadlessFrameSeconds);
}

int runSeconds(Engine& engine, float seconds) {
  if (!(seconds > 0)) return 0;
  // The small allowance keeps whole multiples of a frame (0.5 s = 30 frames) from rounding up.
  const int frames = static_cast<int>(std::ceil(seconds * 60.0f - 1e-3f));
  runFrames(engine, frames);
  return frames;
}

}  // namespace bd
