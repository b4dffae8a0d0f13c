// Rigid bodies: gravity, velocity, drag, constraints, mass, kinematic bodies that follow their
// transforms, switching at run time, teleports, joints, and the fixed 50 Hz step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics_fixtures.h"

namespace bd {
namespace {

// Builds small scenes of boxes, spheres and capsules, steps the physics world, and compares
// transforms and velocities with figures worked out by hand. Tests change a body, its transform or
// its joint, then step before reading the result back from the transform and the Rigidbody. Bodies
// supplies crates and turns seconds into a rounded number of steps, so 0.5 s at 0.02 s a step is
// 25; BodyMotion and TiledFloor add a table of cases to it. The last test drives a bare engine by
// frames instead and counts the fixed steps.
class Bodies : public testing::PhysicsWorldTest {
 protected:
  // A 1 m box with a body, high above anything.
  Rigidbody& crate(const std::string& name, const Vec3& at, bool gravity = true) {
    GameObject& o = object(name, at);
    box(o, Vec3(1));
    return body(o, false, gravity);
  }
  // Seconds of game time in fixed steps.
  void run(float seconds) { step(static_cast<int>(std::lround(seconds / engine.fixedDeltaTime))); }
};

struct MotionCase {
  const char* name;
  bool gravity;
  Vec3 velocity;
  float drag;
  Rigidbody::Constraints constraints;
  // A displacement, not a world position: the test subtracts the start, (0, 100, 0), before
  // comparing.
  Vec3 positionAfter1s;
  Vec3 velocityAfter1s;
};

class BodyMotion : public Bodies, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(BodyMotion, OneSecondLater) {
  const MotionCase& c = GetParam();
  Rigidbody& rb = crate("Crate", Vec3(0, 100, 0), c.gravity);
  rb.drag = c.drag;
  rb.constraints = c.constraints;
  rb.setVelocity(c.velocity);
  run(1.0f);
  const Vec3 moved = rb.transform().position() - Vec3(0, 100, 0);
  // Stepped at 50 Hz: a fall of g/2 t^2 comes out a step's worth longer.
  EXPECT_NEAR(glm::distance(moved, c.positionAfter1s), 0.0f, 0.15f) << moved.x << ", " << moved.y << ", " << moved.z;
  EXPECT_NEAR(glm::distance(rb.velocity(), c.velocityAfter1s), 0.0f, 0.1f);
}

// The fall expects 4.95 m, between the exact 4.905 m and the 9.81 * 0.02 * 0.02 * 1275 = 5.003 m
// that 50 steps give when speed is updated before position; the test's tolerance covers both.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyMotion,
    ::testing::Values(
        MotionCase{"FallsUnderGravity", true, Vec3(0), 0, Rigidbody::Constraints::None, Vec3(0, -4.95f, 0), Vec3(0, -9.81f, 0)},
        MotionCase{"KeepsASetVelocity", false, Vec3(2, 0, -1), 0, Rigidbody::Constraints::None, Vec3(2, 0, -1), Vec3(2, 0, -1)},
        // Drag 0.5 loses half the speed each second: 2 m/s becomes 1 m/s, covering 2 * 0.5 / ln 2.
        MotionCase{"SlowedByDrag", false, Vec3(2, 0, 0), 0.5f, Rigidbody::Constraints::None, Vec3(1.44f, 0, 0), Vec3(1, 0, 0)},
        MotionCase{"FrozenPositionStaysPut", true, Vec3(3, 0, 0), 0, Rigidbody::Constraints::FreezePosition, Vec3(0), Vec3(0)},
        MotionCase{"FrozenRotationStillMoves", false, Vec3(0, 0, 3), 0, Rigidbody::Constraints::FreezeRotation, Vec3(0, 0, 3),
                   Vec3(0, 0, 3)}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

// Boxes longer than a tile are built of tiles: a crate dropped anywhere over one lands on its top,
// at the corners and edges of the tiling as in the middle, however the tiles are laid out.
struct TiledFloorCase {
  const char* name;
  Vec3 size;
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the struct's raw bytes.
void PrintTo(const TiledFloorCase& c, std::ostream* os) { *os << c.name; }

class TiledFloor : public Bodies, public ::testing::WithParamInterface<TiledFloorCase> {};

TEST_P(TiledFloor, ACrateDroppedAnywhereRestsOnTop) {
  const Vec3 size = GetParam().size;
  // Centred half its height below zero, so the top is at y = 0 for any thickness: the 45 m deep
  // floor sits at -22.5. The shift of 3 and -2 keeps the floor off the world's origin.
  GameObject& floor = object("Floor", Vec3(3, -size.y / 2, -2));
  box(floor, size);
  // A crate is 0.5 m from centre to side, so 0.6 m leaves the outermost ones 0.1 m inside the rim.
  // On the 15 m floor half.x is 6.9, and the last crate reaches 7.4 of 7.5.
  const Vec3 half = size * 0.5f - Vec3(0.6f);
  std::vector<Rigidbody*> crates;
  for (float fx : {-1.0f, -0.37f, 0.0f, 0.61f, 1.0f})
    for (float fz : {-1.0f, 0.23f, 1.0f})
      crates.push_back(&crate("Crate", Vec3(3 + fx * half.x, 2, -2 + fz * half.z)));
  // The 1.5 m drop takes about 0.55 s; the rest of the time is for settling.
  run(2.0f);
  for (Rigidbody* c : crates) {
    const Vec3 at = c->transform().position();
    EXPECT_NEAR(at.y, 0.5f, 0.05f) << "crate at " << at.x << ", " << at.z;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TiledFloor,
                         ::testing::Values(TiledFloorCase{"OneTile", Vec3(15, 1, 12)}, TiledFloorCase{"ARowOfTiles", Vec3(450, 1, 6)},
                                           TiledFloorCase{"AnOddGridOfTiles", Vec3(130, 1, 90)},
                                           TiledFloorCase{"TilesInDepthToo", Vec3(70, 45, 50)}),
                         [](const ::testing::TestParamInfo<TiledFloorCase>& info) { return std::string(info.param.name); });

TEST_F(Bodies, FreezeAllStopsAMovingBodyAndReleasingItLetsItFallAgain) {
  Rigidbody& rb = crate("Runner", Vec3(0, 100, 0));
  rb.setVelocity(Vec3(0, 0, 5));
  run(0.5f);
  ASSERT_GT(rb.transform().position().z, 2.0f);

  rb.constraints = Rigidbody::Constraints::FreezeAll;
  // The freeze is given one step to take hold before the pose is noted, since the checks below
  // compare exactly.
  step();
  const Vec3 frozenAt = rb.transform().position();
  const Quat frozenTurn = rb.transform().rotation();
  rb.setVelocity(Vec3(4, 4, 4));  // ignored along frozen axes
  run(1.0f);
  EXPECT_EQ(rb.transform().position(), frozenAt);
  EXPECT_EQ(rb.transform().rotation(), frozenTurn);
  EXPECT_EQ(rb.velocity(), Vec3(0));

  rb.constraints = Rigidbody::Constraints::None;
  run(0.5f);
  // Neither the old 5 m/s nor the (4, 4, 4) set during the freeze may come back. Falling from rest
  // for 0.5 s covers about 1.2 m, while a kept 4 m/s upwards would leave the crate higher than it
  // started.
  const Vec3 moved = rb.transform().position() - frozenAt;
  EXPECT_LT(moved.y, -1.0f) << "gravity again";
  EXPECT_NEAR(moved.z, 0.0f, 0.01f) << "the speed it had before the freeze is gone";
}

TEST_F(Bodies, FreezeRotationKeepsABoxUprightWhenItLandsOnAnEdge) {
  ground();
  auto drop = [&](Rigidbody::Constraints constraints, float x) {
    Rigidbody& rb = crate("Crate", Vec3(x, 2, 0));
    // Turned before the first step, so the crate falls already tilted.
    rb.transform().setEulerAngles(Vec3(0, 0, 30));
    rb.constraints = constraints;
    return &rb;
  };
  Rigidbody* free = drop(Rigidbody::Constraints::None, -5);
  Rigidbody* upright = drop(Rigidbody::Constraints::FreezeRotation, 5);
  run(3.0f);
  // Lying flat on a face means a turn of at least 30 degrees from the starting tilt, so 20
  // separates tipping from wobbling.
  EXPECT_GT(angleBetween(free->transform().rotation(), quatFromEuler(Vec3(0, 0, 30))), 20.0f) << "it tipped over onto a face";
  EXPECT_LT(angleBetween(upright->transform().rotation(), quatFromEuler(Vec3(0, 0, 30))), 0.1f);
  // Half the height of a unit square tilted by 30 degrees: 0.5 * (0.866 + 0.5) = 0.683.
  EXPECT_NEAR(upright->transform().position().y, 0.5f * (std::cos(glm::radians(30.0f)) + std::sin(glm::radians(30.0f))), 0.05f)
      << "it rests on its edge";
}

TEST_F(Bodies, MassDecidesWhoPushesWhom) {
  // A ball rolls into one at rest, without gravity or bounce: both go on together, at the speed
  // the momentum gives them.
  auto ball = [&](const std::string& name, float x, float mass) -> Rigidbody& {
    GameObject& o = object(name, Vec3(x, 0, 0));
    o.addComponent<SphereCollider>().radius = 0.5f;
    Rigidbody& rb = body(o, false, false);
    rb.mass = mass;
    return rb;
  };
  struct Case {
    float moving, still;
  };
  for (const Case c : {Case{1, 10}, Case{10, 1}}) {
    Rigidbody& a = ball("Moving", 0, c.moving);
    Rigidbody& b = ball("Still", 3, c.still);
    a.setVelocity(Vec3(4, 0, 0));
    run(2.0f);
    // Momentum shared by both masses: 4 * 1 / 11 = 0.36 m/s when the light ball moves, 4 * 10 / 11
    // = 3.64 m/s when the heavy one does. The tolerance scales with it, or it would swamp the slow
    // case.
    const float shared = 4.0f * c.moving / (c.moving + c.still);
    EXPECT_NEAR(b.velocity().x, shared, 0.25f * shared) << "moving " << c.moving << " kg, still " << c.still << " kg";
    // The next pair starts at the same places, so this one is destroyed and a step run before the
    // new balls are made.
    scene.destroy(a.gameObject());
    scene.destroy(b.gameObject());
    step();
  }
}

TEST_F(Bodies, KinematicBodyFollowsItsTransformAndPushesWhatIsInItsWay) {
  GameObject& paddle = object("Paddle", Vec3(0, 1, 0));
  box(paddle, Vec3(1, 2, 4));
  Rigidbody& rb = body(paddle, true);  // gravity does not move it
  GameObject& ball = object("Ball", Vec3(3, 1, 0));
  ball.addComponent<SphereCollider>().radius = 0.5f;
  Rigidbody& ballRb = body(ball, false, false);
  for (int i = 1; i <= 50; ++i) {
    // 0.1 m in each 0.02 s step is 5 m/s. The paddle's face starts at 0.5 and meets the ball's
    // near side, at 2.5, on step 20.
    paddle.transform().setPosition(Vec3(0.1f * static_cast<float>(i), 1, 0));
    step();
    EXPECT_EQ(paddle.transform().position(), Vec3(0.1f * static_cast<float>(i), 1, 0)) << "step " << i;
  }
  EXPECT_NEAR(rb.velocity().x, 5.0f, 0.01f) << "a kinematic body's speed is how fast its transform moves";
  // The paddle's face ends at 5.5, which puts a touching ball's centre at 6; the bound allows for
  // some overlap.
  EXPECT_GT(ball.transform().position().x, 5.4f) << "pushed ahead of the paddle";
  EXPECT_GT(ballRb.velocity().x, 4.0f);
}

TEST_F(Bodies, SwitchingKinematicAndBackAtRunTime) {
  Rigidbody& rb = crate("Limb", Vec3(0, 100, 0));
  rb.isKinematic = true;
  run(0.5f);
  EXPECT_EQ(rb.transform().position(), Vec3(0, 100, 0)) << "held by its transform";

  rb.isKinematic = false;
  run(0.5f);
  const float fallen = 100.0f - rb.transform().position().y;
  EXPECT_GT(fallen, 1.0f) << "dynamic: it falls";

  rb.isKinematic = true;
  // Read before another step runs, so even a single step of leftover falling speed would show.
  const Vec3 caught = rb.transform().position();
  run(0.5f);
  EXPECT_EQ(rb.transform().position(), caught) << "kinematic again: no fall, no drift";
  rb.transform().setPosition(Vec3(5, 50, 0));
  step();
  EXPECT_EQ(rb.transform().position(), Vec3(5, 50, 0));
}

TEST_F(Bodies, AScriptThatMovesADynamicBodyTeleportsIt) {
  Rigidbody& rb = crate("Crate", Vec3(0, 100, 0), false);
  rb.setVelocity(Vec3(1, 0, 0));
  run(0.5f);
  rb.transform().setPosition(Vec3(-20, 30, 7));
  rb.transform().setEulerAngles(Vec3(0, 90, 0));
  step();
  // One step at 1 m/s adds 0.02 m to -20. The speed survives the teleport and still points along
  // world x, although the crate was turned by 90 degrees.
  EXPECT_NEAR(glm::distance(rb.transform().position(), Vec3(-19.98f, 30, 7)), 0.0f, 0.01f)
      << "from the new place, one step further at its speed";
  EXPECT_LT(angleBetween(rb.transform().rotation(), quatFromEuler(Vec3(0, 90, 0))), 0.1f);
}

TEST_F(Bodies, ABodyOnAChildOfAMovingBodyIsCarriedWhileKinematic) {
  // The runner carries its limbs until the crash sets them loose.
  Rigidbody& runner = crate("Runner", Vec3(0, 10, 0), false);
  GameObject& limb = object("Limb", Vec3(0, 12, 0), &runner.transform());
  box(limb, Vec3(0.2f));
  Rigidbody& limbRb = body(limb, true);
  for (int i = 1; i <= 10; ++i) {
    // The limb is never moved itself; its parent's transform carries it, 1 m a step, which is 50
    // m/s.
    runner.transform().setPosition(Vec3(0, 10, static_cast<float>(i)));
    step();
  }
  EXPECT_NEAR(glm::distance(limb.transform().position(), Vec3(0, 12, 10)), 0.0f, 1e-4f);
  limbRb.isKinematic = false;
  run(0.5f);
  EXPECT_LT(limb.transform().position().y, 11.0f) << "loose, it falls away from the runner";
  // From z = 10, half a second at 50 m/s leads to about 35; a limb let go at rest would stay near
  // 10.
  EXPECT_GT(limb.transform().position().z, 30.0f) << "flying on at the 50 m/s it was carried at";
  EXPECT_NEAR(runner.transform().position().y, 10.0f, 1e-4f) << "without pulling the runner along";
}

struct SwingCase {
  float swingLimit;
  // The upper bound sits a few degrees over the limit, as the joint may give a little. The lower
  // one shows that the limb really swings: the 75 degree case must pass 40, so in the other case
  // it is the limit of 20 that stops the same kick.
  float maxAngleAtMost;
  float maxAngleAtLeast;
};

TEST_F(Bodies, AJointHoldsALimbAtItsAnchorWithinItsSwingLimit) {
  // A limb hanging from a point in the world, kicked sideways.
  for (const SwingCase c : {SwingCase{20, 26, 10}, SwingCase{75, 80, 40}}) {
    GameObject& limb = object("Limb", Vec3(0, 5, 0));
    auto& capsule = limb.addComponent<CapsuleCollider>();
    capsule.radius = 0.1f;
    capsule.height = 1.0f;
    // The capsule spans from the object's origin down to 1 m below it, so the limb hangs from its
    // own origin. That is why the distance of its position from (0, 5, 0) measures how far the
    // joint has slipped.
    capsule.center = Vec3(0, -0.5f, 0);
    Rigidbody& rb = body(limb, false);
    auto& joint = limb.addComponent<CharacterJoint>();
    joint.axis = Vec3(0, -1, 0);
    joint.swingAxis = Vec3(0, 0, 1);
    joint.swing1Limit = joint.swing2Limit = c.swingLimit;
    // The joint is counted only after a step, and the kick comes once it is known to exist.
    step();
    ASSERT_EQ(physics.jointCount(), 1u);
    rb.setVelocity(Vec3(4, 0, 0));
    float widest = 0, farthest = 0;
    for (int i = 0; i < 100; ++i) {
      step();
      widest = std::max(widest, angleBetween(limb.transform().rotation(), identityQuat()));
      farthest = std::max(farthest, glm::distance(limb.transform().position(), Vec3(0, 5, 0)));
    }
    EXPECT_LE(widest, c.maxAngleAtMost) << "limit " << c.swingLimit;
    EXPECT_GE(widest, c.maxAngleAtLeast) << "limit " << c.swingLimit;
    EXPECT_LT(farthest, 0.05f) << "the joint stays on its anchor, limit " << c.swingLimit;
    // Removed so that the next case again finds exactly one joint.
    scene.destroy(limb);
    step();
  }
}

TEST_F(Bodies, AJointsLimitsCountFromThePoseItRestsInThoughGravityPullsElsewhere) {
  // An arm held out at 45 degrees from a kinematic shoulder: its joint allows 10 degrees of play.
  GameObject& shoulder = object("Shoulder", Vec3(0, 5, 0));
  box(shoulder, Vec3(0.2f));
  body(shoulder, true);
  GameObject& arm = object("Arm", Vec3(0, 5, 0), &shoulder.transform());
  arm.transform().setLocalEulerAngles(Vec3(0, 0, 45));
  auto& capsule = arm.addComponent<CapsuleCollider>();
  capsule.radius = 0.1f;
  capsule.center = Vec3(0, -0.5f, 0);
  capsule.height = 1.0f;
  body(arm, false);
  auto& joint = arm.addComponent<CharacterJoint>();
  joint.connectedBody = shoulder.getComponent<Rigidbody>();  // set after the joint was switched on
  joint.axis = Vec3(0, -1, 0);
  joint.swingAxis = Vec3(0, 0, 1);
  joint.twistLimit = joint.swing1Limit = joint.swing2Limit = 10;
  // Taken before any step, while the arm is still as it was placed. Hanging straight down would be
  // 45 degrees from here.
  const Quat rest = arm.transform().rotation();
  run(2.0f);
  // With 10 degrees of play, 13 allows for a little give in the joint, and 3 rules out an arm
  // locked rigidly in place.
  EXPECT_LT(angleBetween(arm.transform().rotation(), rest), 13.0f) << "held near its rest, not hanging straight down";
  EXPECT_GT(angleBetween(arm.transform().rotation(), rest), 3.0f) << "yet it sagged as far as its play allows";
  EXPECT_LT(glm::distance(arm.transform().position(), Vec3(0, 5, 0)), 0.02f);
}

// Counts the fixed steps the engine runs.
struct StepCounter : Module {
  int steps = 0;
  float lastDt = 0;
  void fixedStep(Engine&, float dt) override {
    ++steps;
    lastDt = dt;
  }
};

TEST(FixedStep, FiftyStepsASecondWhateverTheFrameRateAndAStalledFrameCatchesUpOnlyFive) {
  Engine engine;
  StepCounter& counter = engine.addModule<StepCounter>();
  // A frame of 16.7 ms is shorter than a step of 20 ms, so unused time has to carry over between
  // frames for one second to reach 50 steps.
  for (int i = 0; i < 60; ++i) engine.runFrame(1.0f / 60);
  EXPECT_EQ(counter.steps, 50);
  EXPECT_FLOAT_EQ(counter.lastDt, 0.02f);
  // At 33.3 ms a frame runs one step or two, again 50 in the second.
  for (int i = 0; i < 30; ++i) engine.runFrame(1.0f / 30);
  EXPECT_EQ(counter.steps, 100);

  counter.steps = 0;
  // One second is worth 50 steps, but a single frame runs no more than the engine's cap.
  engine.runFrame(1.0f);  // a hitch
  EXPECT_EQ(counter.steps, engine.maxFixedStepsPerFrame);
  counter.steps = 0;
  // Half a step's time is too little for a step by itself, so a step here could only come from
  // time kept from the hitch.
  engine.runFrame(0.01f);
  EXPECT_EQ(counter.steps, 0) << "the backlog of the hitch is dropped, not run later";
}

}  // namespace
}  // namespace bd
