// Repeating tweens set up in content: the swing of the multiplier needle.
#include <gtest/gtest.h>

#include "platform/bindings/headless/driver.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/animation/tween_loop.h"

namespace bd {
namespace {

// Runs TweenLoop components on a needle object and checks its transform and the number of live
// tweens as the engine is stepped. Adding the component starts nothing by itself: swing fills in
// the fields afterwards, and the loop begins when frames run. Tests may therefore still change the
// fields between swing and the first frame.
class TweenLoopTest : public ::testing::Test {
 protected:
  Engine engine;
  GameObject& needle = engine.scene().createObject("Needle");

  TweenLoop& swing(float duration, int count, LoopType type) {
    TweenLoop& loop = needle.addComponent<TweenLoop>();
    loop.property = TweenLoop::Property::LocalEuler;
    loop.from = Vec3(0, 0, 80);
    loop.to = Vec3(0, 0, -80);
    loop.duration = duration;
    loop.count = count;
    loop.loopType = type;
    return loop;
  }
  // The needle's turn about z in -180..180.
  float angle() {
    const float z = needle.transform().localEulerAngles().z;
    // An angle of -80 may be read back as 280; taking off 360 makes it comparable with the range
    // of the swing.
    return z > 180.0f ? z - 360.0f : z;
  }
};

TEST_F(TweenLoopTest, AnEndlessYoyoSwingsBackAndForthUntilPausedAndGoesOnWhenResumed) {
  swing(0.5f, -1, LoopType::Yoyo);
  runFrames(engine, 1);
  EXPECT_NEAR(angle(), 80.0f, 1e-3f) << "it starts at `from`";
  runSeconds(engine, 0.5f);
  EXPECT_NEAR(angle(), -80.0f, 2.0f);
  runSeconds(engine, 0.5f);
  EXPECT_NEAR(angle(), 80.0f, 2.0f);
  // Together with the second already run this is 11.25 s, or 22.5 legs of 0.5 s, so the needle is
  // halfway between 80 and -80.
  runSeconds(engine, 10.25f);
  EXPECT_NEAR(angle(), 0.0f, 8.0f) << "still swinging after twenty legs";

  engine.tweens().pauseAll();
  const float stopped = angle();
  runSeconds(engine, 1.0f);
  EXPECT_FLOAT_EQ(angle(), stopped);
  engine.tweens().playAll();
  runSeconds(engine, 0.1f);
  EXPECT_NE(angle(), stopped);
}

TEST_F(TweenLoopTest, ACountedRestartLoopEndsOnItsTarget) {
  TweenLoop& loop = swing(0.2f, 2, LoopType::Restart);
  loop.property = TweenLoop::Property::LocalPosition;
  loop.from = Vec3(0, 0, 0);
  loop.to = Vec3(0, 100, 0);
  // The first run ends at 0.2 s, so this is the middle of the second.
  runSeconds(engine, 0.3f);
  EXPECT_LT(needle.transform().localPosition().y, 100.0f) << "the second run started again from `from`";
  // At 0.5 s both runs, 0.4 s together, are over; the finished tween must leave the needle on its
  // target and drop out of the count.
  runSeconds(engine, 0.2f);
  EXPECT_NEAR(needle.transform().localPosition().y, 100.0f, 1e-3f);
  EXPECT_EQ(engine.tweens().count(), 0u);
}

TEST_F(TweenLoopTest, ResumingAfterTheObjectIsGoneIsHarmless) {
  swing(0.5f, -1, LoopType::Yoyo);
  runSeconds(engine, 0.2f);
  engine.tweens().pauseAll();
  // The order matters: the object goes while its tween is paused, and a frame passes before
  // playAll, so the tween is resumed with its target already gone.
  engine.scene().destroy(needle);
  runFrames(engine, 1);
  engine.tweens().playAll();
  runFrames(engine, 2);
  EXPECT_EQ(engine.tweens().count(), 0u);
}

TEST_F(TweenLoopTest, ALoopOfNoLengthIsReportedAndNotStarted) {
  LogCapture log;
  swing(0.0f, -1, LoopType::Yoyo);
  runFrames(engine, 2);
  EXPECT_TRUE(log.contains("TweenLoop on \"Needle\": duration must be above 0 s"));
  EXPECT_EQ(engine.tweens().count(), 0u);
}

}  // namespace
}  // namespace bd
