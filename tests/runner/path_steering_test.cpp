// The runner on the track: the tap that starts it, path following at its speed, drag steering with
// its bounds and lean, the turn markers and the first release that starts the run animation.
#include <cmath>

#include "runner_fixture.h"

namespace bd::testing {
namespace {

// One step of the rig's clock. A drag also runs one such step, which the lean and bend tests rely
// on when they count frames.
constexpr float kFrame = 1.0f / 60.0f;

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Angle between two rotations, degrees.
float angleBetween(const Quat& a, const Quat& b) {
  // A quaternion and its negative are the same rotation, hence the absolute value. The clamp keeps
  // a dot product rounded above 1 from turning into NaN in acos.
  const float d = std::min(1.0f, std::fabs(glm::dot(a, b)));
  // acos yields half the angle. Near zero the result is coarse: one float step below 1 already
  // reads as about 0.04 degrees, so the 0.01 limits used below require a dot product that rounds
  // to 1.
  return glm::degrees(2.0f * std::acos(d));
}

TEST(RunnerPath, WaitsForTheTapThenRunsAtItsSpeed) {
  RunnerRig rig;
  rig.frames(30);
  EXPECT_EQ(rig.player->distanceTravelled, 0.0f);
  expectNear(rig.player->transform().position(), rig.path->pointAtDistance(0, EndOfPathMode::Stop));

  rig.tap();
  EXPECT_TRUE(rig.ui->InGameScreen->activeSelf());
  EXPECT_FALSE(rig.ui->StartScreen->activeSelf());
  rig.frames(1);
  // The speed is 5 units per second, so one frame after the tap gives 5/60 and the 59 that follow
  // complete 5 units.
  EXPECT_NEAR(rig.player->distanceTravelled, 5.0f / 60.0f, 1e-5f);
  rig.frames(59);
  EXPECT_NEAR(rig.player->distanceTravelled, 5.0f, 1e-3f);
  expectNear(rig.player->transform().position(), rig.path->pointAtDistance(rig.player->distanceTravelled, EndOfPathMode::Stop));
}

TEST(RunnerPath, FirstFrameSetsFogTakesTheCameraAndFindsItsHelpers) {
  RunnerRig rig;
  rig.player->fog = true;
  rig.player->fogColor = Color{0.2f, 0.3f, 0.4f, 1};
  // Taken before the first frame, because the camera is attached to the runner during it and must
  // keep its world position.
  const Vec3 cameraAt = rig.mainCamera->transform().position();
  rig.frames(1);
  EXPECT_TRUE(rig.engine.renderSettings().fog);
  EXPECT_FLOAT_EQ(rig.engine.renderSettings().fogColor.g, 0.3f);
  EXPECT_EQ(rig.mainCamera->transform().parent(), &rig.player->transform());
  expectNear(rig.mainCamera->transform().position(), cameraAt);
  EXPECT_EQ(rig.player->gameManager.get(), rig.gameManager);
  EXPECT_EQ(rig.player->uIManager.get(), rig.ui);
  EXPECT_EQ(rig.player->ragDoll.get(), rig.ragDoll);
  EXPECT_EQ(rig.player->rb.get(), rig.rb);

  // The camera follows the runner but not its sideways body.
  rig.tap();
  // Moves the body 1.5 units aside. The camera hangs on the runner and not on the body, so its
  // offsets must not change.
  rig.drag(100);
  rig.frames(30);
  EXPECT_NEAR(rig.mainCamera->transform().position().z - rig.player->transform().position().z, cameraAt.z, 1e-3f);
  EXPECT_NEAR(rig.mainCamera->transform().position().x - rig.player->transform().position().x, cameraAt.x, 1e-3f);
}

TEST(RunnerPath, FogOffWhenTheLevelHasNone) {
  RunnerRig rig;
  // Set to true beforehand, so the test proves that the runner writes false and does not merely
  // leave the setting alone.
  rig.engine.renderSettings().fog = true;
  rig.player->fog = false;
  rig.frames(1);
  EXPECT_FALSE(rig.engine.renderSettings().fog);
}

TEST(RunnerPath, HeldOrFinishedRunnerStandsStillAndResumesWhereItStopped) {
  RunnerRig rig;
  rig.tap();
  rig.frames(12);
  const float stoppedAt = rig.player->distanceTravelled;
  rig.player->isMove = false;
  rig.frames(20);
  EXPECT_EQ(rig.player->distanceTravelled, stoppedAt);
  rig.drag(100);
  EXPECT_EQ(rig.body->localPosition().x, 0.0f) << "no steering while held";

  rig.player->isMove = true;
  // The distance is the whole state of the path following: after setting it to 20, the next frame
  // places the runner at 20 + 5/60, wherever it stood before.
  rig.player->distanceTravelled = 20;
  rig.frames(1);
  expectNear(rig.player->transform().position(), rig.path->pointAtDistance(20 + 5 * kFrame, EndOfPathMode::Stop));

  // isMove is still true here, so the finish flag alone must stop both the advance and the
  // steering.
  rig.player->isFinish = true;
  const float finishedAt = rig.player->distanceTravelled;
  rig.drag(100);
  rig.frames(10);
  EXPECT_EQ(rig.player->distanceTravelled, finishedAt);
  EXPECT_EQ(rig.body->localPosition().x, 0.0f);
}

TEST(RunnerPath, WithoutAPathItNeverAdvancesButSteers) {
  RunnerRig rig;
  rig.player->levelPath = nullptr;
  rig.tap();
  const Vec3 at = rig.player->transform().position();
  rig.drag(50);
  rig.frames(10);
  EXPECT_EQ(rig.player->distanceTravelled, 0.0f);
  expectNear(rig.player->transform().position(), at);
  // 50 pixels at 0.015 units each; steering works on the body's local position and needs no path.
  EXPECT_NEAR(rig.body->localPosition().x, 0.75f, 1e-5f);
}

TEST(RunnerPath, DrivenBodyMovesForwardEvenBeforeTheTap) {
  RunnerRig rig;
  rig.player->transform().setEulerAngles(Vec3(0, 90, 0));
  // With this flag the rigidbody is driven at 3 units per second along the runner's forward axis.
  // A yaw of 90 turns +z into +x, and the finish flag set below does not stop it.
  rig.player->onnd = true;
  rig.frames(1);
  expectNear(rig.rb->velocity(), Vec3(3, 0, 0));
  rig.player->isFinish = true;
  rig.player->transform().setEulerAngles(Vec3(0, 0, 0));
  rig.frames(1);
  expectNear(rig.rb->velocity(), Vec3(0, 0, 3));
}

TEST(RunnerPath, PathChangeMovesTheDistanceToTheClosestPoint) {
  RunnerRig rig;
  rig.frames(1);
  rig.player->transform().setPosition(Vec3(0.3f, 0, 12));
  // Rebuilding notifies the runner, which looks up the path point closest to where it stands.
  // Being 0.3 off to the side does not matter; the distance becomes about 12.
  rig.path->rebuild();
  EXPECT_NEAR(rig.player->distanceTravelled, 12.0f, 0.1f);

  // After the finish line the runner follows no path: a change leaves the distance alone.
  rig.player->levelPath = nullptr;
  rig.player->transform().setPosition(Vec3(0, 0, 30));
  rig.path->rebuild();
  EXPECT_NEAR(rig.player->distanceTravelled, 12.0f, 0.1f);

  // A path that outlives its runner no longer calls it.
  rig.scene.destroy(rig.player->gameObject());
  // The destruction completes during this frame and must drop the path's listener with it. Without
  // that, the rebuild below would call into a dead object.
  rig.frames(1);
  rig.path->rebuild();
  SUCCEED();
}

struct SteerCase {
  const char* name;
  float startX;
  float dx;
  float expectedX;
};

class RunnerSteer : public ::testing::TestWithParam<SteerCase> {};

TEST_P(RunnerSteer, SlidesWithinTheBounds) {
  const SteerCase& c = GetParam();
  RunnerRig rig;
  // Starts with y and z off zero to show that steering rewrites the whole local position, even for
  // a drag of 0 pixels.
  rig.body->setLocalPosition(Vec3(c.startX, 0.4f, 0.7f));
  rig.drag(c.dx);
  // The sum is clamped after adding: 2.0 + 100 * 0.015 = 3.5 ends at 2.5, and -2.4 - 15 ends at
  // -2.5.
  EXPECT_NEAR(rig.body->localPosition().x, c.expectedX, 1e-5f);
  EXPECT_EQ(rig.body->localPosition().y, 0.0f);
  EXPECT_EQ(rig.body->localPosition().z, 0.0f);
}

// Bounds -2.5 and 2.5; a pixel moves the body 0.015 units.
INSTANTIATE_TEST_SUITE_P(Table, RunnerSteer,
                         ::testing::Values(SteerCase{"Right100", 0, 100, 1.5f}, SteerCase{"Left100", 0, -100, -1.5f},
                                           SteerCase{"ExactlyMax", 1.0f, 100, 2.5f}, SteerCase{"BeyondMax", 2.0f, 100, 2.5f},
                                           SteerCase{"ExactlyMin", -1.0f, -100, -2.5f},
                                           SteerCase{"BeyondMin", -2.4f, -1000, -2.5f}, SteerCase{"Still", 0.5f, 0, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerSteer, SteersBeforeTheTapWithoutAdvancing) {
  RunnerRig rig;
  rig.drag(40);
  rig.drag(40);
  EXPECT_NEAR(rig.body->localPosition().x, 1.2f, 1e-5f);
  EXPECT_EQ(rig.player->distanceTravelled, 0.0f);
}

TEST(RunnerSteer, LeansTowardsTheDragByLerp) {
  struct Case {
    float dx;
    float lean;
  };
  // The target is 10 degrees per pixel, held within 30 either way: 1 gives 10, -2 gives -20, and
  // 100 or -1000 reach the limit.
  for (const Case c : {Case{100, 30}, Case{-2, -20}, Case{1, 10}, Case{-1000, -30}}) {
    RunnerRig rig;
    rig.drag(c.dx);
    // One drag covers kFrame * 3 = 0.05 of the way to the target, so a target of 30 shows only
    // about 1.5 degrees after the first frame.
    const Quat expected = quatNlerp(identityQuat(), quatFromEuler(Vec3(0, c.lean, 0)), kFrame * 3);
    EXPECT_LT(angleBetween(rig.body->localRotation(), expected), 0.1f) << "dx " << c.dx;
    EXPECT_TRUE(rig.player->isRot);
  }
  // Held long enough, the lean settles on its target.
  RunnerRig rig;
  rig.player->leftRightMin = -4;
  rig.player->leftRightMax = 4;
  // Leaning works strictly between -3 and 3. From -2.9, 190 drags of 2 pixels travel 5.7 units and
  // end at 2.8, so the body stays inside throughout, which the wider bounds allow.
  rig.body->setLocalPosition(Vec3(-2.9f, 0, 0));
  for (int i = 0; i < 190; ++i) rig.drag(2);
  ASSERT_LT(rig.body->localPosition().x, 3.0f);
  EXPECT_LT(angleBetween(rig.body->localRotation(), quatFromEuler(Vec3(0, 20, 0))), 0.5f);
}

TEST(RunnerSteer, StraightensOnceWhenLeavingTheLeanWindow) {
  RunnerRig rig;
  rig.player->leftRightMin = -4;
  // The right bound sits exactly on the edge of the lean window, so the clamp can park the body on
  // 3.0: 2.85 + 0.3 is cut back to it.
  rig.player->leftRightMax = 3;
  rig.body->setLocalPosition(Vec3(2.7f, 0, 0));
  rig.drag(10);  // 2.85: inside, leans
  EXPECT_TRUE(rig.player->isRot);
  const size_t tweensBefore = rig.engine.tweens().count();
  rig.drag(20);  // pinned at exactly 3.0: outside (the window is strict)
  EXPECT_EQ(rig.body->localPosition().x, 3.0f);
  EXPECT_FALSE(rig.player->isRot);
  EXPECT_EQ(rig.engine.tweens().count(), tweensBefore + 1);
  rig.drag(10);  // beyond: no lean, no second tween
  rig.drag(10);
  // At most, not exactly: the straightening tween may finish while these drags run, but a second
  // one must not be added.
  EXPECT_LE(rig.engine.tweens().count(), tweensBefore + 1);
  // Longer than the fifth of a second the straightening takes, so the body is upright before the
  // next drag tries to tilt it.
  rig.seconds(0.25f);
  EXPECT_LT(angleBetween(rig.body->localRotation(), identityQuat()), 0.01f);
  rig.drag(30);
  EXPECT_LT(angleBetween(rig.body->localRotation(), identityQuat()), 0.01f) << "no lean at or beyond 3";

  // Back inside the window it leans again.
  rig.drag(-100);
  // 3.0 - 1.5 = 1.5 lies inside the window again, which sets the flag anew and so allows another
  // straightening later.
  EXPECT_TRUE(rig.player->isRot);
  EXPECT_GT(angleBetween(rig.body->localRotation(), identityQuat()), 0.1f);
}

TEST(RunnerSteer, ReleaseStraightensOverAFifthOfASecondOnlyWhileMoving) {
  RunnerRig rig;
  // Twenty frames close roughly two thirds of the gap to 30 degrees, well over the 5 needed to
  // make the straightening visible.
  for (int i = 0; i < 20; ++i) rig.drag(3);
  ASSERT_GT(angleBetween(rig.body->localRotation(), identityQuat()), 5.0f);
  rig.release();
  EXPECT_TRUE(rig.player->isRot) << "the release leaves the lean flag";
  rig.seconds(0.2f);
  EXPECT_LT(angleBetween(rig.body->localRotation(), identityQuat()), 0.01f);

  for (int i = 0; i < 20; ++i) rig.drag(3);
  const Quat leaning = rig.body->localRotation();
  // A held runner ignores the release, so the lean stays as it was even after more time than the
  // tween would need.
  rig.player->isMove = false;
  rig.release();
  rig.seconds(0.3f);
  EXPECT_LT(angleBetween(rig.body->localRotation(), leaning), 0.01f);
}

TEST(RunnerSteer, TouchesReachOnlyAnEnabledRunner) {
  RunnerRig rig;
  rig.player->setEnabled(false);
  rig.drag(50);
  EXPECT_EQ(rig.body->localPosition().x, 0.0f);
  rig.player->setEnabled(true);
  rig.drag(50);
  EXPECT_NEAR(rig.body->localPosition().x, 0.75f, 1e-5f);

  // Counts are compared before and after, since other objects may listen too; the runner must
  // remove exactly one listener of each kind.
  const size_t downListeners = rig.engine.input().touchDown.size();
  const size_t upListeners = rig.engine.input().touchUp.size();
  rig.scene.destroy(rig.player->gameObject());
  rig.frames(1);
  EXPECT_EQ(rig.engine.input().touchDown.size(), downListeners - 1);
  EXPECT_EQ(rig.engine.input().touchUp.size(), upListeners - 1);
  // Touches after the destruction must reach nothing that is gone; getting through these two calls
  // is the check.
  rig.drag(50);
  rig.release();
}

TEST(RunnerTurn, MarkerCopiesItsFieldsAndTurnsUntilLeft) {
  RunnerRig rig;
  rig.tap();
  rig.frames(1);
  Collider& m = rig.marker(1, 90);
  const size_t logsBefore = rig.log.lines().size();
  rig.enter(m);
  EXPECT_EQ(rig.player->Check_HurdelsRotation, 1);
  EXPECT_EQ(rig.player->Step_angle, 90.0f);
  EXPECT_EQ(rig.player->angle, 90.0f);
  EXPECT_TRUE(rig.player->isTurn);
  const std::vector<std::string> lines(rig.log.lines().begin() + static_cast<long>(logsBefore), rig.log.lines().end());
  EXPECT_EQ(lines, (std::vector<std::string>{"0", "0"})) << "the marker's line, then the dispatch's closing line";

  rig.player->distanceTravelled = 44;
  rig.frames(1);
  // Read after the frame, because the frame itself moved the runner on from 44 and the expected
  // rotation belongs to the new distance.
  const float d = rig.player->distanceTravelled;
  // A roll of -270 equals one of +90. The path's own rotation needs it to bring the up axis back
  // to +y, as the next check confirms.
  const Quat turned = rig.path->rotationAtDistance(d, EndOfPathMode::Stop) * quatFromEuler(Vec3(0, 0, -270));
  EXPECT_LT(angleBetween(rig.player->transform().rotation(), turned), 0.01f);
  EXPECT_NEAR(rig.player->transform().up().y, 1.0f, 1e-3f) << "upright";

  rig.leave(m);
  EXPECT_FALSE(rig.player->isTurn);
  const Quat kept = rig.player->transform().rotation();
  rig.frames(60);
  EXPECT_LT(angleBetween(rig.player->transform().rotation(), kept), 0.01f) << "outside markers the heading is kept";
}

TEST(RunnerTurn, LeavingAnyOfTwoOverlappingMarkersEndsTheTurn) {
  RunnerRig rig;
  Collider& first = rig.marker(0, 0);
  Collider& second = rig.marker(1, 90);
  rig.enter(first);
  rig.enter(second);
  EXPECT_EQ(rig.player->Check_HurdelsRotation, 1);
  // The turn is a plain flag and not a count of markers, so leaving the first one clears it
  // although the second is still overlapped.
  rig.leave(first);
  EXPECT_FALSE(rig.player->isTurn);
  // Leaving another kind of volume does nothing.
  rig.leave(second);
  // Sets the flag again, so that leaving the gold bar has something it could wrongly clear.
  rig.enter(second);
  Collider& bar = rig.volume("GoldBar");
  rig.enter(bar);
  rig.leave(bar);
  EXPECT_TRUE(rig.player->isTurn);
}

TEST(RunnerTurn, MarkerWithoutItsRecordIsReportedByName) {
  RunnerRig rig;
  rig.frames(1);
  Collider& bare = rig.volume("Enter");
  // The tag alone is not enough: without the marker's record the entry throws, and it does so
  // before the turn flag is set.
  EXPECT_THROW(rig.enter(bare), MissingReference);
  EXPECT_FALSE(rig.player->isTurn);
}

TEST(RunnerFirstRelease, FiresTheRunAnimationOnceAfterTheTap) {
  RunnerRig rig({.tiles = 25, .wealth = 25});
  rig.drag(10);
  rig.release();
  EXPECT_TRUE(rig.triggers().empty()) << "releases before the tap do not count";
  // The early release must not use up the flag, or the run animation would never start after the
  // tap.
  EXPECT_TRUE(rig.player->FirstAnimation);

  rig.tap();
  rig.drag(10);
  rig.release();
  EXPECT_EQ(rig.triggers(), std::vector<std::string>{"PoorRun"});
  EXPECT_FALSE(rig.player->FirstAnimation);
  EXPECT_EQ(rig.anim->currentState(), "PoorRun");
  rig.drag(10);
  rig.release();
  EXPECT_EQ(rig.triggers().size(), 1u);
}

TEST(RunnerFirstRelease, NotAfterTheFinish) {
  RunnerRig rig;
  rig.tap();
  rig.player->isFinish = true;
  rig.drag(10);
  rig.release();
  EXPECT_TRUE(rig.triggers().empty());
  // The finish blocks the trigger but leaves the flag unspent.
  EXPECT_TRUE(rig.player->FirstAnimation);
}

// Real contacts: the runner's colliders run through turn markers placed at the bend of the track.
TEST(RunnerTurn, RunsThroughTwoBendsOnRealTriggers) {
  // With physics on, the simulation finds the contacts itself; no enter or leave is called by hand
  // in this test.
  RunnerRig rig({.physics = true,
                 .path = {{0, 0, 0}, {0, 0, 30}, {10, 0, 40}, {30, 0, 40}, {40, 0, 50}, {40, 0, 80}}});
  // First bend: from +z to +x; second: back to +z.
  Collider& firstBend = rig.marker(1, 90, Vec3(5, 1, 35), Vec3(12, 4, 12));
  Collider& secondBend = rig.marker(0, 0, Vec3(38, 1, 50), Vec3(12, 4, 20));
  (void)firstBend;
  (void)secondBend;
  rig.tap();
  bool turnedInFirst = false, turnedInSecond = false;
  // The limit of 1800 frames is 30 s. The straight segments add up to about 108 units, some 22 s
  // at 5 units per second, so a stuck runner ends the loop instead of hanging it.
  for (int frame = 0; frame < 60 * 30 && rig.player->distanceTravelled < rig.path->length() - 1; ++frame) {
    const float d = rig.player->distanceTravelled;
    if (frame < 40) {
      rig.drag(4);
    } else if (frame < 80) {
      rig.drag(-6);
    } else {
      rig.frames(1);
    }
    // Assigned on each matching frame, so the last one in this stretch decides, while the second
    // bend's flag stays set once it was seen. The distances keep them apart: the corners begin
    // near 30 and 64 units.
    if (rig.player->isTurn && d > 25 && d < 50) turnedInFirst = rig.player->Check_HurdelsRotation == 1;
    if (rig.player->isTurn && d > 50 && rig.player->Check_HurdelsRotation == 0) turnedInSecond = true;
  }
  EXPECT_TRUE(turnedInFirst);
  EXPECT_TRUE(turnedInSecond);
  EXPECT_FALSE(rig.player->isTurn) << "left the last marker";
  EXPECT_GT(rig.player->distanceTravelled, rig.path->length() - 1.5f);
  // 40 frames of +4 px, 40 of -6 px: 2.4 right, then 3.6 left.
  EXPECT_NEAR(rig.body->localPosition().x, 0.015f * (40 * 4 - 40 * 6), 1e-4f);
  EXPECT_NEAR(rig.player->transform().forward().z, 1.0f, 0.02f) << "heading of the last stretch";
  EXPECT_EQ(rig.player->Step_angle, 0.0f);
}

}  // namespace
}  // namespace bd::testing
