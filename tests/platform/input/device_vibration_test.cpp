// Vibration requests: traced, handed to the module, ignored below a millisecond.
#include <gtest/gtest.h>

#include "platform/bindings/headless/vibration_recorder.h"
#include "platform/bindings/sdl/haptic_vibration.h"
#include "platform/core/log.h"
#include "platform/input/vibration.h"

namespace bd {
namespace {

// Sends millisecond requests through vibrate() and checks that the engine's trace and the headless
// module record the same ones in the same order; then asks the SDL vibrator, used without an
// engine, for two pulses on a machine that has no haptic device.
TEST(Vibration, RequestsReachTheModuleAndTheTrace) {
  std::vector<int64_t> traced;
  Engine engine;
  engine.trace().setSink([&](const TraceEvent& e) {
    if (e.kind == "vibrate") traced.push_back(std::get<int64_t>(e.fields.at(0).second.value));
  });
  auto& vibrator = engine.addModule<HeadlessVibration>();
  // 1 << 40 does not fit in 32 bits, so a narrowed duration would show up.
  for (int64_t ms : {int64_t{1}, int64_t{0}, int64_t{-5}, int64_t{40}, int64_t{1} << 40}) vibrate(engine, ms);
  const std::vector<int64_t> expected{1, 40, int64_t{1} << 40};
  EXPECT_EQ(vibrator.requests(), expected);
  EXPECT_EQ(traced, expected);
}

TEST(Vibration, WithoutAVibratorNothingHappensAndOneLineSaysSo) {
  LogCapture log;
  SdlHapticVibration vibrator;
  if (vibrator.available()) GTEST_SKIP() << "this machine has a haptic device";
  vibrator.vibrate(1);
  vibrator.vibrate(500);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("vibration"));
}

}  // namespace
}  // namespace bd
